// SPDX-License-Identifier: MIT
#pragma once
// Records of the ray work of a render: what a volume-data handle holds for the ray being
// shaded, the light record of a shadow ray, and the illumination of a surface point.

#include "host_types.h"

// Bits of a ray's ray-bit word.
enum : Int32 {
    RAYBIT_REFLECTION = 1 << 4,
    RAYBIT_TRANSPARENCY = 1 << 5,
    RAYBIT_REFRACTION = 1 << 6,
};

struct HostRay {
    Vector p;  // start
    Vector v;  // unit direction
};

// The light end of a shadow ray.
struct RayLightRecord {
    Vector endPoint;  // where the shadow segment ends (on the light)
};

// The ray a volumetric or shadow call shades, with what the call reads and writes.
struct VolumeRay {
    Vector ambient;                      // ambient light colour (read)
    Vector colour;                       // volume colour (written by the volumetric call)
    Vector transparency{1.0, 1.0, 1.0};  // volume transparency (written by both calls)
    HostRay ray;
    Float distance = 0.0;  // along the ray to the surface it hit
    Int32 rayBits = 0;
    const RayLightRecord* light = nullptr;  // shadow rays only
};

// The illumination of a surface point, in the host's field order.
struct IlluminationRecord {
    Vector point;
    Vector normal1, normal2, normal3;
    Vector rayDirection;
    Float angle = 0.0;
    Int32 switches[3] = {0, 0, 0};
    Int32 shadow = 0;  // non-zero: lights test shadows for this point
    Int32 rayBits = 0;
    Int32 further[2] = {0, 0};
    void* references[3] = {nullptr, nullptr, nullptr};
};
