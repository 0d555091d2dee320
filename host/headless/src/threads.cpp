// SPDX-License-Identifier: MIT
// Thread ids, the lock on an Int32 word, and core messages queued for the main thread.

#include "threads.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "host_state.h"

namespace headless {
namespace {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

Int32 CurrentThreadId() {
    static std::atomic<Int32> next{1};
    thread_local const Int32 id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

// The word is 0 when free, 1 when held, 2 when held with threads asleep on it, so that an
// unlock without waiters makes no system call. A short spin first covers the common case
// of a holder that is about to let go.
void LockWord(Int32* word) {
    std::atomic_ref<Int32> w(*word);
    for (int spin = 0; spin < 100; ++spin) {
        Int32 expected = 0;
        if (w.load(std::memory_order_relaxed) == 0 &&
            w.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            return;
        CpuRelax();
    }
    Int32 c = 0;
    if (w.compare_exchange_strong(c, 1, std::memory_order_acquire)) return;
    if (c != 2) c = w.exchange(2, std::memory_order_acquire);
    while (c != 0) {
        w.wait(2, std::memory_order_relaxed);
        c = w.exchange(2, std::memory_order_acquire);
    }
}

void UnlockWord(Int32* word) {
    std::atomic_ref<Int32> w(*word);
    if (w.exchange(0, std::memory_order_release) == 2) w.notify_one();
}

void QueueMainThreadEvent(Int32 id) {
    HostState& s = Current();
    std::lock_guard<std::mutex> hold(s.mainEventsMutex);
    s.mainEvents.push_back(id);
}

std::vector<Int32> TakeMainThreadEvents(HostState& s) {
    std::vector<Int32> events;
    std::lock_guard<std::mutex> hold(s.mainEventsMutex);
    events.swap(s.mainEvents);
    return events;
}

HostThreadApi ThreadApi() {
    return {
        .currentId = CurrentThreadId,
        .lock = LockWord,
        .unlock = UnlockWord,
        .mainThreadEvent = QueueMainThreadEvent,
    };
}

}  // namespace headless
