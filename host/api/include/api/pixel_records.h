// SPDX-License-Identifier: MIT
#pragma once
// Records of a render that video posts and shaders read: the render's camera (record 2),
// what the renderer found for one pixel's ray, the per-pixel call's record and the
// sample a shader is asked for.

#include "ray_records.h"

class BaseObject;
class VolumeData;

// Record numbers of a render's records.
enum : Int32 {
    RENDERRECORD_PARAMETERS = 0,  // RenderParameters
    RENDERRECORD_CAMERA = 2,      // RenderCameraRecord
};

// Record 2 of a render: the camera it looks through.
struct RenderCameraRecord {
    Matrix matrix;                 // the camera's global matrix
    BaseObject* camera = nullptr;  // the scene's camera object, or null for the default view
};

// What the renderer found for the ray of the pixel being finished.
struct PixelHit {
    const HostRay* ray = nullptr;  // the pixel's eye ray; null when the pixel had none
    Vector point;                  // where the ray hit the surface, in world space
    Vector normal;                 // the shading normal there
    Float distance = 1e308;        // along the ray; 1e308 when nothing was hit
};

// The per-pixel call's record: the render thread's volume data and the pixel's colour.
struct PixelPost {
    VolumeData* vd = nullptr;
    Float32 colour[3] = {0.0f, 0.0f, 0.0f};  // the shaded colour, linear, unclamped
};

// A shader's sample: the surface point being shaded.
struct ChannelData {
    Vector p;  // texture coordinates
    Vector n;  // surface normal
    VolumeData* vd = nullptr;
};
