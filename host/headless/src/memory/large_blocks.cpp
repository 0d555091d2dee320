// SPDX-License-Identifier: MIT
#include "memory/large_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace headless::memory {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a block goes to the process's allocator: rounding it up to huge pages would
// waste too much of it.
constexpr std::size_t kLargeFrom = std::size_t{4} << 20;
// Freed blocks kept for reuse: at most this many bytes, and a request takes a kept block
// only when it uses at least half of it.
constexpr std::size_t kMostKept = std::size_t{512} << 20;
constexpr std::size_t kMostKeptBlocks = 16;

std::size_t Mapped(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

struct Kept {
    void* p;
    std::size_t mapped;
};

struct Cache {
    std::mutex mutex;
    std::vector<Kept> blocks;
    std::size_t bytes = 0;
};

Cache& TheCache() {
    static Cache* cache = new Cache;  // never destroyed: blocks may come back after exit
    return *cache;
}

// A fresh mapping of mapped bytes at a huge-page boundary (the kernel gives zeroed pages).
void* MapAligned(std::size_t mapped) {
    void* raw = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    std::size_t tail = kHugePage - (aligned - start);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, mapped, MADV_HUGEPAGE);  // advice only: plain pages when refused
    return p;
}

void* TakeKept(std::size_t mapped) {
    Cache& c = TheCache();
    std::lock_guard lock(c.mutex);
    auto best = c.blocks.end();
    for (auto it = c.blocks.begin(); it != c.blocks.end(); ++it)
        if (it->mapped >= mapped && it->mapped / 2 <= mapped &&
            (best == c.blocks.end() || it->mapped < best->mapped))
            best = it;
    if (best == c.blocks.end()) return nullptr;
    void* p = best->p;
    c.bytes -= best->mapped;
    c.blocks.erase(best);
    return p;
}

}  // namespace

bool IsLarge([[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    return false;  // the sanitizer keeps watching every block's bounds
#else
    return bytes >= kLargeFrom;
#endif
}

void* TakeLarge(std::size_t bytes, bool clear) {
    const std::size_t mapped = Mapped(bytes);
    if (void* p = TakeKept(mapped)) {
        if (clear) std::memset(p, 0, bytes);
        return p;
    }
    return MapAligned(mapped);
}

void GiveBackLarge(void* p, std::size_t bytes) {
    if (!p) return;
    const std::size_t mapped = Mapped(bytes);
    Cache& c = TheCache();
    {
        std::lock_guard lock(c.mutex);
        if (c.bytes + mapped <= kMostKept && c.blocks.size() < kMostKeptBlocks) {
            c.blocks.push_back({p, mapped});
            c.bytes += mapped;
            return;
        }
    }
    munmap(p, mapped);
}

ByteBuffer::ByteBuffer(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    data_ = static_cast<std::uint8_t*>(IsLarge(bytes) ? TakeLarge(bytes, false)
                                                      : ::operator new(bytes, std::nothrow));
}

ByteBuffer::~ByteBuffer() {
    if (!data_) return;
    if (IsLarge(size_))
        GiveBackLarge(data_, size_);
    else
        ::operator delete(data_);
}

}  // namespace headless::memory
