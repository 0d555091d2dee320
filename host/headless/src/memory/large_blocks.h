// SPDX-License-Identifier: MIT
#pragma once
// Large blocks of the host allocator. A block of point data is written once from end to
// end right after it is made, so taking it from the kernel 4 KiB page by page (a fault per
// page) costs more than filling it. Large blocks come straight from the kernel, 2 MiB
// aligned and marked for transparent huge pages, and freed ones are kept for the next
// request they fit, up to a bound, as host applications' allocators do.

#include <cstddef>
#include <cstdint>

namespace headless::memory {

// Whether a request of this many bytes is served as a large block.
bool IsLarge(std::size_t bytes);
// A block of at least bytes (IsLarge(bytes)), cleared when asked; null when the kernel
// refuses.
void* TakeLarge(std::size_t bytes, bool clear);
// Returns a block TakeLarge gave for the same bytes.
void GiveBackLarge(void* p, std::size_t bytes);

// Memory for a run of bytes the host fills itself (a scene file read whole): a large
// block when the size is large, plain memory otherwise; not cleared.
class ByteBuffer {
  public:
    explicit ByteBuffer(std::size_t bytes);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    bool Ok() const { return data_ != nullptr || size_ == 0; }
    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace headless::memory
