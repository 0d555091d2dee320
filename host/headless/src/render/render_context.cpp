// SPDX-License-Identifier: MIT
// The table's calls on a running render, which video posts make from the stage and render
// threads: its records, its eye rays and the surface hit of the per-pixel call.

#include "headless/render_context.h"

#include "render/render_job.h"

namespace headless {
namespace {

void* RenderContextRecord(Render* render, Int32 which) {
    auto* c = reinterpret_cast<RenderContext*>(render);
    if (!c) return nullptr;
    if (which == RENDERRECORD_PARAMETERS) return &c->parameters;
    if (which == RENDERRECORD_CAMERA && c->hasCamera) return &c->camera;
    return nullptr;
}

Bool RenderContextRay(Render* render, Float x, Float y, HostRay* out) {
    auto* c = reinterpret_cast<RenderContext*>(render);
    if (!c || !out || !c->ray) return false;
    *out = c->ray(x, y);
    return true;
}

const PixelHit* PixelSurfaceHit(VolumeData* vd) {
    auto* v = reinterpret_cast<PixelVolume*>(vd);
    return v && v->inPixelCall ? &v->hit : nullptr;
}

}  // namespace

HostRenderContextApi RenderContextApi() {
    return {
        .record = RenderContextRecord,
        .ray = RenderContextRay,
        .surfaceHit = PixelSurfaceHit,
    };
}

}  // namespace headless
