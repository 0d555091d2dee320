// SPDX-License-Identifier: MIT
#pragma once
// The voxel effect's search grid: a root GridNode over the scene box carrying the cell
// table, and one GridNode per occupied cell carrying the indices of the spheres that
// touch it. Built at render open, read by the ray calls, freed at render close.

#include "object/autobuffer.h"
#include "point_records.h"
#include "sdk/memory.h"

struct VoxelSphere;

// Indices (positions in the hook's sphere list) of the spheres touching one cell.
using CellList = AutoBuffer<Int32>;

// A sphere as the ray walk reads it: its centre (box minimum + radius) and radius.
struct GridBall {
    Float centre[3];
    Float radius;
};

// The cell lists as the ray walk reads them, made once the lists are complete. The walk
// tests hundreds of spheres per ray, so they sit in one array in the order the table's
// cells first list them (neighbours in space are neighbours in memory), and every cell
// node's list is one run of positions into it, in the list's order.
struct GridWalk {
    Int32 nodes = 0;            // nodes in use, the root included
    Int32* runs = nullptr;      // nodes + 1: node m's run is members[runs[m], runs[m+1])
    Int32* members = nullptr;   // positions in balls
    GridBall* balls = nullptr;  // one per listed sphere
    Int32* sphere = nullptr;    // per ball: its position in the hook's sphere list
};

struct GridHeader {
    Vector size;     // the root's extent per axis
    Vector cell;     // size / n: one cell's edges
    Vector inverse;  // n / size; 0 on an axis of zero extent (one cell)
    Int32 nx = 0, ny = 0, nz = 0;
    // (nx+1)(ny+1)(nz+1) entries addressed (z * ny + y) * nx + x: the node-array position
    // of the cell's GridNode, or -1 for a cell without one.
    Int32* index = nullptr;
    GridWalk walk;  // made by BuildGrid after the lists; empty until then
};

struct GridContent {
    GridHeader* header = nullptr;  // root only
    CellList* cells = nullptr;     // cell nodes, once a sphere was entered
};

// One element of the hook's node array. The array destroys removed elements, which
// releases their content.
struct GridNode {
    BoundingBox bounds;
    GridContent* content = nullptr;

    GridNode() = default;
    GridNode(const GridNode&) = delete;
    GridNode& operator=(const GridNode&) = delete;
    ~GridNode();
};

using GridNodeArray = GeDynamicArray<GridNode>;

struct GridCounts {
    Int32 nx = 2, ny = 2, nz = 2;
};

// Cells per axis: the scene's half extent in scene units, at least 2 and at most
// 256 / e, e being the mean sphere radius held to [1, 48]. An axis of zero extent (or one
// whose inverse cell size would not be finite) gets a single cell.
GridCounts GridCountsFor(const BoundingBox& sceneBox, const BoundingBox& radiusBox);

// Builds the grid of n spheres into nodes: node 0 the root over sceneBox, then one node
// per touched cell, and then the walk's copy of the lists. Returns 0, or 1 when an
// allocation fails (the partial grid stays in nodes for the caller's reset). Spheres whose
// bounds are not finite are left out.
Int32 BuildGrid(GridNodeArray& nodes, const VoxelSphere* spheres, Int32 n,
                const BoundingBox& sceneBox, const BoundingBox& radiusBox);

// Node operations the build is made of, exposed for tests.
Bool InitRootNode(GridNode& node, const Vector& a, const Vector& b, GridCounts counts);
Bool InitCellNode(GridNode& node, const Vector& a, const Vector& b);
Bool AllocCellIndex(GridHeader& header);
void CellBounds(const GridNode& root, Int32 x, Int32 y, Int32 z, Vector* min, Vector* max);
Bool InsertSphere(const GridNode& root, const VoxelSphere& sphere, Int32 i, GridNodeArray& nodes,
                  Int32& counter);
Bool AppendToCell(GridContent& content, Int32 i);
// Makes the root header's walk copy from the finished cell lists of the first used nodes;
// false when refused.
Bool BuildGridWalk(GridNode& root, const GridNodeArray& nodes, Int32 used,
                   const VoxelSphere* spheres, Int32 n);
void FreeGridWalk(GridWalk& walk);
void FreeGridContent(GridContent*& content);
void ClearGridNodes(GridNodeArray& nodes);

// A coordinate in cells truncated to an index in [0, n] (NaN gives 0): the table holds
// entries up to n on every axis.
inline Int32 CellCoordinate(Float cells, Int32 n) {
    if (!(cells > 0.0)) return 0;
    if (cells >= static_cast<Float>(n)) return n;
    return static_cast<Int32>(cells);
}

// The table entry of cell (x, y, z): rows of nx entries, planes of nx * ny.
inline Int64 CellEntry(const GridHeader& h, Int32 x, Int32 y, Int32 z) {
    return (static_cast<Int64>(z) * h.ny + y) * h.nx + x;
}
