// SPDX-License-Identifier: MIT
#pragma once
// Shading one ray through the voxel spheres: the hits front to back, each taking its share
// of the light that still passes, lit by the scene's lights when its material asks.

#include "object/voxel/voxel_trace.h"

class VolumeData;
struct VoxelMaterial;

// What the ray calls read of a built grid.
struct VoxelScene {
    const GridNodeArray* nodes = nullptr;
    const VoxelSphere* spheres = nullptr;
    const VoxelMaterial* materials = nullptr;
    Int32 materialCount = 0;

    // False before a build and after the render close: nothing to trace.
    Bool HasGrid() const;
};

// The hit buffers of the render threads, a camera and a shadow buffer per thread index.
struct HitBufferSet {
    HitBuffer* primary = nullptr;
    HitBuffer* shadow = nullptr;
    Int32 count = 0;  // thread indices outside [0, count) use the nearest end
};

// Opacity of a hit at squared distance ratio f (held to [0, 1]) from the centre line,
// for falloff base b and transparency t: (1 - t) b^(-log2(1 - f)); 0 for NaN, and infinite
// at the rim (f = 1) for a base above 1.
Float VoxelOpacity(Float f, Float b, Float t);
// The opacity a hit takes after the surface fade (in [0, 1]): opacity x fade held to
// [0, 1], 0 wherever the fade is 0.
Float FadedOpacity(Float opacity, Float fade);

// Traces ray through the scene for the volume data's ray: colour sum (primary trace only)
// and the transmission left, held to [0, 1].
void TraceVoxels(const VoxelScene& scene, const HitBufferSet& buffers, VolumeData* vd,
                 const VoxelRay& ray, Int32 shadow, Vector* colour, Float* transmission);

// The builder's two ray calls on a volume data.
void VoxelVolumetricCall(const VoxelScene& scene, const HitBufferSet& buffers, VolumeData* vd);
void VoxelShadowCall(const VoxelScene& scene, const HitBufferSet& buffers, VolumeData* vd);
