// SPDX-License-Identifier: MIT
#pragma once
// One sphere of the voxel effect in world space: its box, radius, material slot and colour.
// The centre is not stored; it is the box minimum plus the radius.

#include "api/host_types.h"

struct VoxelSphere {
    Float min[3];
    Float max[3];
    Float radius;
    UInt16 material;  // index of the frame's slot in the hook's material slots
    Float32 unused;   // 1.0, read by nothing
    Float32 colour[3];
};

// Sets the sphere's box around the centre and its radius; nothing else changes.
inline void SetSphereBounds(VoxelSphere& s, Float cx, Float cy, Float cz, Float r) {
    s.min[0] = cx - r;
    s.min[1] = cy - r;
    s.min[2] = cz - r;
    s.max[0] = cx + r;
    s.max[1] = cy + r;
    s.max[2] = cz + r;
    s.radius = r;
}

// A sphere around centre with its slot and colour.
inline VoxelSphere MakeSphere(const Vector& centre, Float radius, UInt16 slot = 0,
                              const Vector& colour = Vector(1.0)) {
    VoxelSphere s{};
    SetSphereBounds(s, centre.x, centre.y, centre.z, radius);
    s.material = slot;
    s.unused = 1.0f;
    s.colour[0] = static_cast<Float32>(colour.x);
    s.colour[1] = static_cast<Float32>(colour.y);
    s.colour[2] = static_cast<Float32>(colour.z);
    return s;
}
