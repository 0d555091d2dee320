// SPDX-License-Identifier: MIT
#pragma once
// A running render as a video post sees it: its records by number, the eye ray through a
// screen point, and what the renderer found for the pixel being finished.

#include "api/pixel_records.h"
#include "host_access.h"

class Render {
  public:
    Render() = delete;
    // RENDERRECORD_PARAMETERS gives RenderParameters, RENDERRECORD_CAMERA gives a
    // RenderCameraRecord; null when the render has none.
    void* GetRecord(Int32 which) { return Host().renderContext.record(this, which); }
    // Fills out's origin and direction; false when the render has no camera.
    Bool GetRay(Float x, Float y, HostRay* out) {
        return Host().renderContext.ray(this, x, y, out);
    }
};

// The hit of the pixel whose per-pixel call runs on vd's thread; null when there is none.
inline const PixelHit* GetSurfaceHit(VolumeData* vd) {
    return vd ? Host().renderContext.surfaceHit(vd) : nullptr;
}
