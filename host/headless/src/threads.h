// SPDX-License-Identifier: MIT
#pragma once
// Table entries for threads: ids, the lock word and events for the main thread.

#include <vector>

#include "api/host_table.h"

namespace headless {

struct HostState;

Int32 CurrentThreadId();
void LockWord(Int32* word);
void UnlockWord(Int32* word);
void QueueMainThreadEvent(Int32 id);
// The queued main-thread events, oldest first; the queue is left empty.
std::vector<Int32> TakeMainThreadEvents(HostState& s);

// The table's thread calls: the entries above.
HostThreadApi ThreadApi();

}  // namespace headless
