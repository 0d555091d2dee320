// SPDX-License-Identifier: MIT
#pragma once
// Spheres and grids made in code for the voxel grid, traversal and accumulation tests.

#include <vector>

#include "object/voxel/voxel_grid.h"
#include "object/voxel/voxel_sphere.h"

// The scene and radius boxes that gathering these spheres would leave.
struct SphereBoxes {
    BoundingBox scene;
    BoundingBox radii;
};

inline SphereBoxes BoxesOf(const std::vector<VoxelSphere>& spheres) {
    SphereBoxes b;
    for (const VoxelSphere& s : spheres) {
        b.scene.Extend(Vector(s.min[0], s.min[1], s.min[2]));
        b.scene.Extend(Vector(s.max[0], s.max[1], s.max[2]));
        b.radii.Extend(Vector(s.radius));
    }
    return b;
}

inline Int32 BuildGridOf(GridNodeArray& nodes, const std::vector<VoxelSphere>& spheres) {
    const SphereBoxes b = BoxesOf(spheres);
    return BuildGrid(nodes, spheres.data(), static_cast<Int32>(spheres.size()), b.scene, b.radii);
}
