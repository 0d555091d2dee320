// SPDX-License-Identifier: MIT
// The voxel grid: cell counts from the scene and the radii, the cell table's addressing,
// first-touch node order, flat and one-point clouds, and refused allocations.

#include "object/voxel/voxel_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "module_host.h"
#include "voxel_test_support.h"

namespace {

using VoxelGridTest = ModuleHostTest;

// Returns the smallest box that holds both given points.
BoundingBox Box(const Vector& a, const Vector& b) {
    BoundingBox box;
    box.Extend(a);
    box.Extend(b);
    return box;
}

struct CountCase {
    Vector half;  // the scene's half extents
    Float rMin, rMax;
    Int32 nx, ny, nz;
};

// Each case's scene box runs from the origin to twice the half extents. Its radius box spans rMin
// to rMax on every axis, so the mean radius e is (rMin + rMax) / 2. The expected counts fit the
// truncated half extent, at least 2 and capped at 256 / e with e held to 1..48. For example, radii
// 3 to 5 give e = 4, a cap of 64, and 64 cells for the half extent of 300.
TEST(VoxelGridCounts, FollowHalfExtentsCappedByTheMeanRadius) {
    const CountCase cases[] = {
        {{0.5, 300, 3}, 3, 5, 2, 64, 3},                // e = 4, cap 64
        {{1.9, 2.0, 2.99}, 1, 1, 2, 2, 2},              // below 3 gives 2
        {{3.0, 3.5, 255.9}, 1, 1, 3, 3, 255},           // truncated
        {{1000, 1000, 1000}, 0.1, 0.5, 256, 256, 256},  // e = 0.3 becomes 1
        {{1000, 10, 1000}, 100, 200, 5, 5, 5},          // e above 48 becomes 48: cap 5
        {{1e30, 7, 2}, 1, 1, 256, 7, 2},                // far beyond Int32 still caps
    };
    for (const CountCase& c : cases) {
        const BoundingBox scene = Box(Vector(), c.half * 2.0);
        const BoundingBox radii = Box(Vector(c.rMin), Vector(c.rMax));
        const GridCounts n = GridCountsFor(scene, radii);
        EXPECT_EQ(n.nx, c.nx) << c.half.x;
        EXPECT_EQ(n.ny, c.ny) << c.half.y;
        EXPECT_EQ(n.nz, c.nz) << c.half.z;
    }
}

TEST(VoxelGridCounts, EmptyBoxesGiveTwoCellsAndFlatAxesOne) {
    GridCounts n = GridCountsFor(BoundingBox(), BoundingBox());
    EXPECT_EQ(n.nx, 2);
    EXPECT_EQ(n.ny, 2);
    EXPECT_EQ(n.nz, 2);
    // The y extent is zero, so that axis gets one cell. A radius of 0 is raised to 1, leaving the
    // half extents of 50 uncapped.
    n = GridCountsFor(Box(Vector(-50, 4, -50), Vector(50, 4, 50)), Box(Vector(), Vector()));
    EXPECT_EQ(n.nx, 50);
    EXPECT_EQ(n.ny, 1);
    EXPECT_EQ(n.nz, 50);
}

// A cell is addressed as (z * 5 + y) * 5 + x. The sphere at (3, 3, 3) spans 2.5 to 3.5 and touches
// only cell (1, 1, 1), index 31. The second sphere spans x from 3.5 to 4.5 and touches index 31
// and index 32. Nodes are numbered as cells are first touched, so node 1 holds both spheres and
// node 2 holds only the second.
TEST_F(VoxelGridTest, SpheresEnterEveryCellTheirBoxTouchesInFirstTouchOrder) {
    // Root over [0, 10], 5 cells per axis: cell edge 2, inverse 0.5.
    std::vector<VoxelSphere> s = {MakeSphere({3, 3, 3}, 0.5), MakeSphere({4, 3, 3}, 0.5)};
    GridNodeArray nodes(4);
    ASSERT_EQ(
        BuildGrid(nodes, s.data(), 2, Box(Vector(), Vector(10)), Box(Vector(0.5), Vector(0.5))), 0);
    ASSERT_EQ(nodes.GetCount(), 6 * 6 * 6);
    const GridHeader& h = *nodes[0].content->header;
    EXPECT_EQ(h.nx, 5);
    EXPECT_DOUBLE_EQ(h.cell.x, 2.0);
    EXPECT_DOUBLE_EQ(h.inverse.y, 0.5);
    // The root node carries the header but no list, cell nodes carry a list but no header, and the
    // slots past the last used node have no content.
    EXPECT_EQ(nodes[0].content->cells, nullptr);
    EXPECT_EQ(h.index[31], 1);
    EXPECT_EQ(h.index[32], 2);
    Int32 used = 0;
    // Only the two touched entries point at nodes; every other entry is -1.
    for (Int32 k = 0; k < 216; ++k) used += h.index[k] != -1;
    EXPECT_EQ(used, 2);
    const CellList& first = *nodes[1].content->cells;
    ASSERT_EQ(first.Count(), 2);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 1);
    ASSERT_EQ(nodes[2].content->cells->Count(), 1);
    EXPECT_EQ(nodes[2].content->header, nullptr);
    EXPECT_EQ(nodes[3].content, nullptr);
    EXPECT_EQ(nodes[1].bounds.min, Vector(2, 2, 2));
    EXPECT_EQ(nodes[2].bounds.max, Vector(6, 4, 4));
}

// The box spans x from 9 to 10, and the maximum face at 10 maps to x cell 5, one past the last.
// With a row stride of 5 that index is the first entry of the next row, which gets node 2.
TEST_F(VoxelGridTest, ASphereOnTheMaximumFaceReachesTheNextRowsFirstEntry) {
    std::vector<VoxelSphere> s = {MakeSphere({9.5, 3, 3}, 0.5)};
    GridNodeArray nodes(4);
    ASSERT_EQ(
        BuildGrid(nodes, s.data(), 1, Box(Vector(), Vector(10)), Box(Vector(0.5), Vector(0.5))), 0);
    const GridHeader& h = *nodes[0].content->header;
    EXPECT_EQ(h.index[(1 * 5 + 1) * 5 + 4], 1);  // cell (4, 1, 1)
    EXPECT_EQ(h.index[(1 * 5 + 2) * 5 + 0], 2);  // x = 5: the entry of cell (0, 2, 1)
}

// Twenty small spheres share one cell while a far sphere widens the scene. A list starting at
// eight ends with capacity 32 for its 20 entries. Every index in the (nx + 1)(ny + 1)(nz + 1)
// table must be -1 or a valid node.
TEST_F(VoxelGridTest, ListsGrowFromEightAndEveryIndexStaysInTheTable) {
    std::vector<VoxelSphere> s;
    for (Int32 i = 0; i < 20; ++i) s.push_back(MakeSphere({1 + 0.01 * i, 1, 1}, 0.2));
    s.push_back(MakeSphere({40, 3, 3}, 1.5));
    GridNodeArray nodes(4);
    ASSERT_EQ(BuildGridOf(nodes, s), 0);
    const GridHeader& h = *nodes[0].content->header;
    const Int32 entries = (h.nx + 1) * (h.ny + 1) * (h.nz + 1);
    for (Int32 k = 0; k < entries; ++k) {
        ASSERT_GE(h.index[k], -1);
        ASSERT_LT(h.index[k], nodes.GetCount());
    }
    EXPECT_EQ(nodes[1].content->cells->Count(), 20);
    EXPECT_EQ(nodes[1].content->cells->Capacity(), 32);
}

// All spheres lie in the plane y = 2 with radius 0, so the y extent is zero. That axis gets one
// cell with an inverse of 0 instead of a division by zero. Each sphere must still enter some list.
TEST_F(VoxelGridTest, FlatAndOnePointCloudsStayInsideTheTable) {
    // Spheres of radius 0 in the plane y = 2, and a single one.
    std::vector<VoxelSphere> flat;
    for (Int32 i = 0; i < 50; ++i) flat.push_back(MakeSphere({i * 1.5, 2, (i % 7) * 3.0}, 0.0));
    std::vector<VoxelSphere> one = {MakeSphere({5, 6, 7}, 0.0)};
    for (const auto* cloud : {&flat, &one}) {
        GridNodeArray nodes(4);
        ASSERT_EQ(BuildGridOf(nodes, *cloud), 0);
        const GridHeader& h = *nodes[0].content->header;
        EXPECT_EQ(h.ny, 1);
        EXPECT_EQ(h.inverse.y, 0.0);
        EXPECT_TRUE(std::isfinite(h.inverse.x) && std::isfinite(h.inverse.z));
        std::set<Int32> entered;
        // The walk stops at the first node without content, which ends the used part of the array.
        for (Int32 m = 1; m < nodes.GetCount() && nodes[m].content; ++m)
            for (Int64 k = 0; k < nodes[m].content->cells->Count(); ++k)
                entered.insert((*nodes[m].content->cells)[k]);
        EXPECT_EQ(entered.size(), cloud->size());
    }
}

// Spheres whose bounds are not finite are skipped. The root's bounds come only from (1, 1, 1) and
// (4, 5, 6), each grown by radius 1, which gives (0, 0, 0) to (5, 6, 7).
TEST_F(VoxelGridTest, SpheresWithBoundsThatAreNotFiniteAreLeftOut) {
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    const Float inf = std::numeric_limits<Float>::infinity();
    std::vector<VoxelSphere> s = {MakeSphere({nan, 0, 0}, 1), MakeSphere({1, 1, 1}, 1),
                                  MakeSphere({inf, 0, 0}, 1), MakeSphere({4, 5, 6}, 1)};
    GridNodeArray nodes(4);
    ASSERT_EQ(BuildGridOf(nodes, s), 0);  // the scene box starts at NaN here
    EXPECT_EQ(nodes[0].bounds.min, Vector(0, 0, 0));
    EXPECT_EQ(nodes[0].bounds.max, Vector(5, 6, 7));
    std::set<Int32> entered;
    for (Int32 m = 1; m < nodes.GetCount() && nodes[m].content; ++m)
        for (Int64 k = 0; k < nodes[m].content->cells->Count(); ++k)
            entered.insert((*nodes[m].content->cells)[k]);
    EXPECT_EQ(entered, (std::set<Int32>{1, 3}));
}

// Each tagged allocation is refused in turn. The build must then return 1, and clearing must leave
// none of the tagged blocks alive. Refusing the node array itself through the limit also leaves
// the array empty.
TEST_F(VoxelGridTest, ARefusedAllocationFailsTheBuildAndClearingFreesThePartialGrid) {
    std::vector<VoxelSphere> s;
    for (Int32 i = 0; i < 40; ++i) s.push_back(MakeSphere({i * 0.7, i * 0.3, 1}, 0.5));
    // The cell index, header, lists and contents, then the walk copy's runs, members, its
    // scratch places, balls and sphere positions.
    const int lines[] = {250, 282, 291, 322, 1400, 1401, 1402, 1403, 1404};
    for (int line : lines) {
        host->Memory().Reset();
        host->Memory().FailTag("laz_renderer", line);
        GridNodeArray nodes(4);
        EXPECT_EQ(BuildGridOf(nodes, s), 1) << line;
        ClearGridNodes(nodes);
        for (int l : lines) EXPECT_TRUE(host->Memory().Live("laz_renderer", l).empty()) << l;
    }
    host->Memory().Reset();
    host->Memory().FailTag("autobuffer", 48);
    GridNodeArray nodes(4);
    EXPECT_EQ(BuildGridOf(nodes, s), 1);
    host->Memory().Reset();
    host->Memory().SetLimit(1000);  // the node array itself
    EXPECT_EQ(BuildGridOf(nodes, s), 1);
    EXPECT_EQ(nodes.GetCount(), 0);
}

// The first sphere enters one list. The second, at (8, 8, 8), touches eight cells at the table's
// end. A second build keeps the same live counts, so the earlier grid is released before the new
// one is allocated, and clearing frees everything.
TEST_F(VoxelGridTest, ARebuildReleasesTheEarlierGridFirst) {
    std::vector<VoxelSphere> s = {MakeSphere({1, 1, 1}, 0.5), MakeSphere({8, 8, 8}, 0.5)};
    GridNodeArray nodes(4);
    ASSERT_EQ(BuildGridOf(nodes, s), 0);
    const size_t lists = host->Memory().Live("laz_renderer", 291).size();
    EXPECT_EQ(lists, 1u + 8u);  // the second sphere reaches the table's last entries
    ASSERT_EQ(BuildGridOf(nodes, s), 0);
    EXPECT_EQ(host->Memory().Live("laz_renderer", 282).size(), 1u);
    EXPECT_EQ(host->Memory().Live("laz_renderer", 291).size(), lists);
    ClearGridNodes(nodes);
    EXPECT_EQ(nodes.GetCount(), 0);
    for (int line : {322, 250, 1400, 1401, 1402, 1403, 1404})
        EXPECT_TRUE(host->Memory().Live("laz_renderer", line).empty()) << line;
}

}  // namespace
