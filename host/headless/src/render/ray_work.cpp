// SPDX-License-Identifier: MIT
// The ray work of a render: runs between the render stage's open and close.

#include "render/render_job.h"

namespace headless {

// No ray caster yet: the stages run around an empty ray pass.
Int32 RunRayWork(RenderJob&) {
    return RENDERRESULT_OK;
}

}  // namespace headless
