// SPDX-License-Identifier: MIT
#pragma once
// Buffered, seekable reading of a file through one buffer of a chosen size, or of bytes already
// in memory (fuzzer and tests). Every read is bounded by the real size of the input.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "detail/fault.h"
#include "lasread/las_types.h"

namespace lasread::detail {

class FileStream {
  public:
    // Null when the file cannot be opened or is no regular file (`why` then says which). Opening
    // never blocks: a FIFO or a device is refused by its type, unopened.
    static std::unique_ptr<FileStream> OpenFile(const char* path, std::size_t bufferSize,
                                                Fault* why = nullptr);
    // Borrows `data`, which must outlive the stream.
    static std::unique_ptr<FileStream> OpenMemory(const U8* data, std::size_t size);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    U64 Size() const { return size_; }
    U64 Tell() const { return base_ + pos_; }
    bool Seek(U64 offset);
    // Exactly n bytes, or false at the end of the input.
    bool Read(void* dst, std::size_t n);
    // n contiguous bytes at the current position, valid until the next call; null at the end.
    const U8* Take(std::size_t n) {
        if (end_ - pos_ >= n) {
            const U8* p = data_ + pos_;
            pos_ += n;
            return p;
        }
        return TakeSlow(n);
    }
    // Between 1 and `max` bytes at the current position without copying; empty at the end.
    std::span<const U8> TakeSome(std::size_t max);
    // Between 1 and `maxCount` whole records of `length` bytes, as many as are buffered; empty
    // when not even one is left.
    std::span<const U8> TakeRecords(std::size_t length, U64 maxCount);

  private:
    FileStream() = default;
    const U8* TakeSlow(std::size_t n);
    // Keeps the unread bytes, reads more; true when at least `need` bytes are buffered.
    bool Fill(std::size_t need);

    std::FILE* file_ = nullptr;  // null for memory input
    std::vector<U8> buffer_;
    const U8* data_ = nullptr;  // buffer_.data() or the borrowed memory
    std::size_t pos_ = 0, end_ = 0;
    U64 base_ = 0;  // input offset of data_[0]
    U64 size_ = 0;
};

}  // namespace lasread::detail
