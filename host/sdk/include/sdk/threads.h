// SPDX-License-Identifier: MIT
#pragma once
// Threads as the host knows them: the calling thread's id, a lock on an Int32 word, and
// core messages handed to the host's main thread.

#include "host_access.h"

inline Int32 GeGetCurrentThreadId() {
    return Host().thread.currentId();
}
// Waits until the word is free and takes it; the word must start at 0.
inline void GeLockWord(Int32* word) {
    Host().thread.lock(word);
}
inline void GeUnlockWord(Int32* word) {
    Host().thread.unlock(word);
}
// Every message plug-in gets core message id on the host's main thread, soon.
inline void SpecialEventAdd(Int32 id) {
    Host().thread.mainThreadEvent(id);
}
