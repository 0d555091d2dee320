// SPDX-License-Identifier: MIT
#pragma once
// Runs the host command a record button queued: the next change event arms a 100 ms timer,
// and the timer message runs the command.

#include "sdk/plugins.h"

constexpr Int32 ID_TIMER_MESSAGE = 1037771;

// The host command waiting to run (12163 or 12099), or 0. Module-wide, never saved.
extern Int32 PendingCommand;

class TimerMessage : public MessageData {
  public:
    Int32 GetTimer() override { return interval_; }
    Bool CoreMessage(Int32 id, const BaseContainer& msg) override;

  private:
    Int32 interval_ = 0;  // milliseconds; 0: no timer
};

// Makes the single instance and hands it to the host, which owns it from then on.
Bool RegisterTimerMessage();
