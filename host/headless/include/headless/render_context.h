// SPDX-License-Identifier: MIT
#pragma once
// What the Render and VolumeData handles of a running render point at, as far as its
// records, eye rays and per-pixel hits go. The renderer fills them; tests may make their own.

#include <functional>

#include "api/pixel_records.h"
#include "api/render_records.h"

class Render;

namespace headless {

struct RenderContext {
    RenderParameters parameters;
    RenderCameraRecord camera;
    bool hasCamera = false;
    // The eye ray through a screen point; empty when the render has no camera.
    std::function<HostRay(Float x, Float y)> ray;
};

// One render thread's volume data, as its per-pixel call reads it.
struct PixelVolume {
    PixelHit hit;
    bool inPixelCall = false;  // the hit is answered only during the per-pixel call
};

inline Render* AsRenderHandle(RenderContext* c) {
    return reinterpret_cast<Render*>(c);
}
inline VolumeData* AsPixelVolumeHandle(PixelVolume* v) {
    return reinterpret_cast<VolumeData*>(v);
}

}  // namespace headless
