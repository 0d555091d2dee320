// SPDX-License-Identifier: MIT
#include "object/voxel/voxel_hook.h"

#include <new>

VoxelHook::VoxelHook() = default;

// Materials are released first, their shader clones and gradient preparations included; the grid
// nodes free their content as they are destroyed.
VoxelHook::~VoxelHook() {
    ReleaseMaterials(materials);
    spare.FreeArray();
    spheres.Release();
    ClearGridNodes(gridNodes);
}

NodeData* AllocVoxelHook() {
    void* memory = HostAllocClear(sizeof(VoxelHook), "laz_renderer", 619);
    if (!memory) return nullptr;
    return new (memory) VoxelHook;
}

Int64 AppendSphere(AutoBuffer<VoxelSphere>& list, const VoxelSphere& sphere) {
    return list.Append(sphere) ? list.Count() : -1;
}

Bool AddSphere(VoxelHook& hook, const VoxelSphere& sphere) {
    if (AppendSphere(hook.spheres, sphere) < 0) return false;
    hook.sceneBox.Extend(Vector(sphere.min[0], sphere.min[1], sphere.min[2]));
    hook.sceneBox.Extend(Vector(sphere.max[0], sphere.max[1], sphere.max[2]));
    // Radii 2 and 6 make the box (2, 2, 2) to (6, 6, 6), whose centre GridCountsFor reads as 4.
    hook.radiusBox.Extend(Vector(sphere.radius));
    return true;
}
