// SPDX-License-Identifier: MIT
#include "render/render_commands.h"

#include "host_state.h"

namespace headless {

void RunRenderCommand(HostState& s, Int32 id) {
    // The picture-viewer command becomes kind 4 and batch render becomes 101; any other id, or a
    // missing host or active document, returns without rendering.
    Int32 kind = id == COMMAND_RENDER_TO_PICTURE_VIEWER ? 4 : id == COMMAND_BATCH_RENDER ? 101 : 0;
    if (kind == 0 || !s.self || !s.active) return;
    RenderOptions options = s.commandRender;
    options.renderKind = kind;
    s.commandRenders.push_back(
        RenderDocument(*s.self, reinterpret_cast<BaseDocument*>(s.active), options));
}

}  // namespace headless
