// SPDX-License-Identifier: MIT
#pragma once
// The voxel effect's search grid: nodes held by the hook, built at render open by the
// builder pass and freed at render close.

#include "point_records.h"
#include "sdk/memory.h"

struct GridContent;

struct GridNode {
    BoundingBox bounds;              // corners only; the grid never sets or reads valid
    GridContent* content = nullptr;  // null while the node is not in use
};

// Frees every node's content and the array's storage.
void ClearGridNodes(GeDynamicArray<GridNode>& nodes);
