// SPDX-License-Identifier: MIT
#pragma once
// Host commands that render the active document.

#include "api/host_types.h"

namespace headless {

struct HostState;

enum : Int32 {
    COMMAND_RENDER_TO_PICTURE_VIEWER = 12163,  // a single-frame render, kind 4
    COMMAND_BATCH_RENDER = 12099,              // a batch render, kind 101
};

// Runs the render a command id stands for and keeps its outcome; other ids do nothing.
void RunRenderCommand(HostState& s, Int32 id);

}  // namespace headless
