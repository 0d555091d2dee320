// SPDX-License-Identifier: MIT
#include "object/timer_message.h"

#include <new>

#include "object/point_object_ids.h"
#include "object/recorded_batches.h"
#include "sdk/memory.h"

Int32 PendingCommand = 0;

namespace {
constexpr Int32 kTimerFired = 112008;
constexpr Int32 kTimerMs = 100;
}  // namespace

// A change event while a command waits arms the 100 ms timer. When it fires, the command runs
// once, and both the command and the interval return to 0, which stops the timer until another
// command is queued.
Bool TimerMessage::CoreMessage(Int32 id, const BaseContainer&) {
    if (id == kTimerFired) {
        CallCommand(PendingCommand, 0);
        PendingCommand = 0;
        interval_ = 0;
    } else if (id == EVMSG_CHANGE && PendingCommand != 0) {
        interval_ = kTimerMs;
    } else if (id == MSG_POINTS_RECORDED) {
        ApplyRecordedBatches();  // the main-thread event a recorded batch asked for
    }
    return true;
}

Bool RegisterTimerMessage() {
    // Returns false without registering anything when the host refuses the memory.
    void* memory = HostAllocClear(sizeof(TimerMessage), "rerenderobject", 73);
    if (!memory) return false;
    return RegisterMessagePlugin(ID_TIMER_MESSAGE, String(), 0, new (memory) TimerMessage);
}
