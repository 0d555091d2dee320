// SPDX-License-Identifier: MIT
#pragma once
// The voxel effect's per-document store, the node data of its scene hook: the spheres of
// the frame, the grid nodes, the material slots, the scene box and the radius box. The
// video post fills it at frame open; the builder builds the grid at render open, the ray
// calls read it and render close empties all but the radius box.

#include "object/autobuffer.h"
#include "object/voxel/voxel_grid.h"
#include "object/voxel/voxel_material.h"
#include "object/voxel/voxel_sphere.h"
#include "point_records.h"
#include "sdk/render.h"

struct VoxelHook : public SceneHookData {
    VoxelHook();
    ~VoxelHook() override;
    VoxelHook(const VoxelHook&) = delete;
    VoxelHook& operator=(const VoxelHook&) = delete;

    GeDynamicArray<GridNode> gridNodes{4};
    AutoBuffer<VoxelSphere> spheres{67108864};
    GeDynamicArray<Int32> spare{4};  // filled by nothing; emptied at render close
    GeDynamicArray<VoxelMaterial> materials{64};
    BoundingBox sceneBox;   // of every gathered sphere's box
    BoundingBox radiusBox;  // of (r, r, r) for every gathered radius; survives render close
};

NodeData* AllocVoxelHook();

// Appends a sphere and widens both boxes; false when the list cannot grow.
Bool AddSphere(VoxelHook& hook, const VoxelSphere& sphere);
// The list's append: the new count, or -1 when the enlargement is refused.
Int64 AppendSphere(AutoBuffer<VoxelSphere>& list, const VoxelSphere& sphere);
// Lets the next enlargement make room for k more spheres.
inline void PresizeSpheres(AutoBuffer<VoxelSphere>& list, Int64 k) {
    list.SetGrowth(list.Capacity() + k + 1);
}
