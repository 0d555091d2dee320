// SPDX-License-Identifier: MIT
// The function table handed to the module. Each part is filled by name where its facility
// lives; here the parts are only put together, in the table's order.

#include "alias_trans.h"
#include "conversions.h"
#include "draw/draw_state.h"
#include "feedback.h"
#include "generator.h"
#include "geometry.h"
#include "host_state.h"
#include "libraries/custom_data.h"
#include "libraries/libraries.h"
#include "memory/memory.h"
#include "modeling.h"
#include "node.h"
#include "prefs/prefs_host.h"
#include "registry.h"
#include "render/ray_work.h"
#include "render/render_job.h"
#include "scene/stream.h"
#include "threads.h"

namespace headless {

void FillTable(HostTable* table) {
    *table = {
        .apiVersion = kHostApiVersion,
        .memory = MemoryApi(),                // memory/memory.cpp
        .container = ContainerApi(),          // container.cpp
        .text = TextApi(),                    // conversions.cpp
        .node = NodeApi(),                    // node.cpp
        .document = DocumentApi(),            // document.cpp
        .stream = StreamApi(),                // scene/stream.cpp
        .feedback = FeedbackApi(),            // feedback.cpp
        .plugin = PluginApi(),                // registry.cpp
        .draw = DrawApi(),                    // draw/view.cpp
        .render = RenderApi(),                // conversions.cpp: the colour transform
        .prefs = PrefsApi(),                  // prefs/prefs_host.cpp
        .view = ViewApi(),                    // draw/view.cpp
        .glBuffer = GlBufferApi(),            // draw/gl_buffers.cpp
        .glProgram = GlProgramApi(),          // draw/gl_programs.cpp
        .library = LibraryApi(),              // libraries/libraries.cpp
        .renderStage = RenderStageApi(),      // render/render_stages.cpp
        .customData = CustomDataApi(),        // libraries/custom_data.cpp
        .clone = CloneApi(),                  // alias_trans.cpp
        .modeling = ModelingApi(),            // modeling.cpp
        .geometry = GeometryApi(),            // geometry.cpp
        .generator = GeneratorApi(),          // generator.cpp
        .rays = RayApi(),                     // render/ray_work.cpp
        .thread = ThreadApi(),                // threads.cpp
        .renderContext = RenderContextApi(),  // render/render_context.cpp
    };
}

}  // namespace headless
