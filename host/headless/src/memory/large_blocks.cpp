// SPDX-License-Identifier: MIT
#include "memory/large_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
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

// Fresh blocks from this size on have their pages faulted in ahead of their first user.
constexpr std::size_t kPopulateFrom = std::size_t{16} << 20;
constexpr unsigned kPopulators = 2;

std::size_t Mapped(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

struct Kept {
    void* p;
    std::size_t mapped;
};

// A fresh block's pages faulted in by helper threads, one huge page at a time from its
// start, while its first user (a loader or a copy filling it front to back) begins on it.
// Asked for a run of pages at once (MADV_POPULATE_WRITE), the kernel hands them out many
// times faster than when the user's own writes fault them in one by one; the contents stay
// as they are, so the user may write beside the helpers.
struct Population {
    std::uint8_t* base = nullptr;
    std::size_t pieces = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<unsigned> running{0};
    std::mutex mutex;
    std::condition_variable finished;
};

struct Cache {
    std::mutex mutex;
    std::vector<Kept> blocks;
    std::size_t bytes = 0;
    std::vector<std::shared_ptr<Population>> populating;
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

void Populate(const std::shared_ptr<Population>& pop) {
    for (std::size_t k; (k = pop->next.fetch_add(1)) < pop->pieces;)
        if (madvise(pop->base + k * kHugePage, kHugePage, MADV_POPULATE_WRITE) != 0)
            pop->next = pop->pieces;  // an older kernel, or no memory: the user faults them in
    std::lock_guard lock(pop->mutex);
    if (--pop->running == 0) pop->finished.notify_all();
}

// The helpers are detached: a block its user never gives back must not hold up the exit.
void StartPopulation(void* p, std::size_t mapped) {
    if (mapped < kPopulateFrom) return;
    auto pop = std::make_shared<Population>();
    pop->base = static_cast<std::uint8_t*>(p);
    pop->pieces = mapped / kHugePage;
    pop->running = kPopulators;
    Cache& c = TheCache();
    {
        std::lock_guard lock(c.mutex);
        std::erase_if(c.populating, [](const auto& q) { return q->running == 0; });
        c.populating.push_back(pop);
    }
    for (unsigned t = 0; t < kPopulators; ++t) {
        try {
            std::thread(Populate, pop).detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(pop->mutex);
            --pop->running;
        }
    }
}

// Stops the helpers still at work on the block at p and waits for them.
void EndPopulation(void* p) {
    Cache& c = TheCache();
    std::shared_ptr<Population> pop;
    {
        std::lock_guard lock(c.mutex);
        auto it = std::find_if(c.populating.begin(), c.populating.end(),
                               [p](const auto& q) { return q->base == p; });
        if (it == c.populating.end()) return;
        pop = std::move(*it);
        c.populating.erase(it);
    }
    pop->next = pop->pieces;
    std::unique_lock lock(pop->mutex);
    pop->finished.wait(lock, [&] { return pop->running == 0; });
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
    void* p = MapAligned(mapped);
    if (p) StartPopulation(p, mapped);
    return p;
}

void GiveBackLarge(void* p, std::size_t bytes) {
    if (!p) return;
    EndPopulation(p);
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
