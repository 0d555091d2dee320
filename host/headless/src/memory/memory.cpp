// SPDX-License-Identifier: MIT
// Host allocations sit on the process's own operator new and delete, so blocks that the
// module's standard library allocates and the module releases (or the other way round)
// always meet the matching call. Every tagged block is tracked for the test controls.

#include "memory/memory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>

#include "headless/memory_control.h"
#include "memory/large_blocks.h"

namespace headless {
namespace {

// What a tracked block asked for. Put and Release need bytes, the size requested, to send the
// block back by the same path that Get used to make it.
struct Block {
    std::int64_t bytes;
    const char* file;  // interned
    int line;
};

struct State {
    std::mutex mutex;
    std::unordered_map<void*, Block> live;
    std::set<std::string> names;  // interned file names
    // Counts down on each counted request; the request that brings it to 0 is refused, and the
    // rule is then off. Example: 3 refuses the third counted request.
    std::int64_t failNth = 0;     // 0: off
    bool failNthGlobal = false;   // the module's global new counts towards failNth
    // Every request made with one of these (file, line) tags is refused.
    std::set<std::pair<std::string, int>> failTags;
    // Requests for more than this many bytes are refused; 0 means no limit.
    std::int64_t limit = 0;
    bool refuseZero = false;
    std::int64_t refused = 0;  // by a rule or for want of memory
};

State& S() {
    static State* state = new State;  // never destroyed: modules may release after exit
    return *state;
}

bool IsGlobal(const char* file) {
    return file && std::strcmp(file, "global") == 0;
}

// Decides under the lock whether this request is refused.
bool Refuse(State& s, std::int64_t bytes, const char* file, int line) {
    bool refuse = bytes < 0 || (bytes == 0 && s.refuseZero) || (s.limit > 0 && bytes > s.limit);
    // Requests tagged "global" count towards failNth only when failNthGlobal is set.
    if ((s.failNthGlobal || !IsGlobal(file)) && s.failNth > 0 && --s.failNth == 0) refuse = true;
    if (!s.failTags.empty() && s.failTags.count({file ? file : "", line})) refuse = true;
    if (refuse) ++s.refused;
    return refuse;
}

// A std::set keeps its strings in place, so the returned pointer stays valid for every Block that
// holds it; a null file is stored as an empty name.
const char* Intern(State& s, const char* file) {
    return s.names.insert(file ? file : "").first->c_str();
}

// Large blocks come from the kernel already cleared; others from operator new.
void* Get(size_t size, bool clear) {
    if (memory::IsLarge(size)) return memory::TakeLarge(size, clear);
    void* p = ::operator new(size, std::nothrow);
    if (p && clear) std::memset(p, 0, size);
    return p;
}

void Put(void* p, size_t size) {
    if (memory::IsLarge(size))
        memory::GiveBackLarge(p, size);
    else
        ::operator delete(p);
}

size_t SizeOf(std::int64_t bytes) {
    // A zero-byte request gets one byte, so it still has its own address to track; negative sizes
    // were refused before this.
    return bytes > 0 ? static_cast<size_t>(bytes) : 1;
}

}  // namespace

namespace memory {

void* Alloc(std::int64_t bytes, bool clear, const char* file, int line) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // The lock is dropped while the memory is taken, so other threads are not held up by a
        // slow mapping.
        if (Refuse(s, bytes, file, line)) return nullptr;
    }
    void* p = Get(SizeOf(bytes), clear);
    std::lock_guard lock(s.mutex);
    // Memory the system refuses counts in refused, just as a rule's refusal does.
    if (!p) return ++s.refused, nullptr;
    s.live[p] = Block{bytes, Intern(s, file), line};
    return p;
}

void* Realloc(void* p, std::int64_t bytes, const char* file, int line) {
    if (!p) return Alloc(bytes, false, file, line);
    State& s = S();
    std::int64_t old = 0;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.live.find(p);
        if (it == s.live.end()) return nullptr;  // not ours: refuse rather than guess
        old = it->second.bytes;
        // On any refusal, the old block stays live and unchanged.
        if (Refuse(s, bytes, file, line)) return nullptr;
    }
    void* q = Get(SizeOf(bytes), false);
    if (!q) {
        std::lock_guard lock(s.mutex);
        return ++s.refused, nullptr;
    }
    // Copies the smaller of the two sizes, so a grown block's new tail is not cleared.
    std::memcpy(q, p, static_cast<size_t>(old < bytes ? old : bytes));
    {
        std::lock_guard lock(s.mutex);
        s.live.erase(p);
        s.live[q] = Block{bytes, Intern(s, file), line};
    }
    // The old size picks the same path, large block or operator delete, that made p.
    Put(p, SizeOf(old));
    return q;
}

void Release(void* p) {
    if (!p) return;
    State& s = S();
    std::int64_t bytes = 0;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.live.find(p);
        if (it != s.live.end()) {
            // A pointer that is not tracked keeps bytes at 0 and is sent back as a one-byte plain
            // block.
            bytes = it->second.bytes;
            s.live.erase(it);
        }
    }
    Put(p, SizeOf(bytes));
}

bool UnderAddressLimit() {
    rlimit limit{};
    // True only when the process has a finite limit on its address space.
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void ShareArenasUnderAddressLimit() {
    // Under such a limit, a single malloc arena keeps glibc from reserving address space for a
    // separate arena per thread.
    if (UnderAddressLimit()) mallopt(M_ARENA_MAX, 1);
}

}  // namespace memory

HostMemoryApi MemoryApi() {
    return {.alloc = memory::Alloc, .realloc = memory::Realloc, .release = memory::Release};
}

void MemoryControl::FailNth(std::int64_t n, bool countGlobal) {
    std::lock_guard lock(S().mutex);
    // A count of 0 turns the rule off.
    S().failNth = n;
    S().failNthGlobal = countGlobal;
}

void MemoryControl::FailTag(const std::string& file, int line) {
    std::lock_guard lock(S().mutex);
    S().failTags.insert({file, line});
}

void MemoryControl::SetLimit(std::int64_t bytes) {
    std::lock_guard lock(S().mutex);
    S().limit = bytes;
}

void MemoryControl::RefuseZeroBytes(bool refuse) {
    std::lock_guard lock(S().mutex);
    S().refuseZero = refuse;
}

// Clears every rule and the refused count, but not the list of live blocks.
void MemoryControl::Reset() {
    std::lock_guard lock(S().mutex);
    S().failNth = 0;
    S().failNthGlobal = false;
    S().failTags.clear();
    S().limit = 0;
    S().refuseZero = false;
    S().refused = 0;
}

std::vector<LiveAllocation> MemoryControl::Live() const {
    std::lock_guard lock(S().mutex);
    std::vector<LiveAllocation> out;
    for (const auto& [p, b] : S().live) out.push_back({b.file, b.line, b.bytes});
    return out;
}

std::vector<LiveAllocation> MemoryControl::Live(const std::string& file, int line) const {
    std::vector<LiveAllocation> out;
    // Filters a snapshot taken by Live(), which holds the lock only while it copies.
    for (auto& a : Live())
        if (a.file == file && a.line == line) out.push_back(a);
    return out;
}

std::int64_t MemoryControl::RefusedCount() const {
    std::lock_guard lock(S().mutex);
    return S().refused;
}

std::int64_t MemoryControl::LiveBytes() const {
    std::lock_guard lock(S().mutex);
    std::int64_t sum = 0;
    // The sum is of the sizes that were requested, not of the rounded sizes that large blocks
    // take.
    for (const auto& [p, b] : S().live) sum += b.bytes;
    return sum;
}

}  // namespace headless
