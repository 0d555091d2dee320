// SPDX-License-Identifier: MIT
// Ray traversal: the segment record, the box clip, the cell walk's order and ties, the
// sphere intersection against closed forms, and the grid's hits against a brute-force
// test of every sphere and against its own cell lists on random rays.

#include "object/voxel/voxel_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "module_host.h"
#include "object/voxel/voxel_material.h"
#include "object/voxel/voxel_walk.h"
#include "voxel_test_support.h"

namespace {

using VoxelTraceTest = ModuleHostTest;
using Cell = std::tuple<Int32, Int32, Int32>;

// The box is grown from an empty box by each corner, so the two corners may be given in either
// order.
BoundingBox Box(const Vector& a, const Vector& b) {
    BoundingBox box;
    box.Extend(a);
    box.Extend(b);
    return box;
}

// The default limit lies far beyond any segment in these tests, so only the box clips.
RayClip Clip(const VoxelRay& ray, const BoundingBox& box, Float limit = 1e300) {
    RayClip clip;
    clip.limit = limit;
    ClipRayToBox(ray, box, clip);
    return clip;
}

// From (1,2,3) to (4,2,−1) the delta is (3,0,−4) and its length is 5, so the unit direction is
// (0.6,0,−0.8). The zero y delta gives an infinite inverse and a step of 0, while the signs of the
// other deltas give steps of ±1.
TEST(VoxelRay, HoldsDeltaInverseDirectionAndSigns) {
    VoxelRay r;
    MakeVoxelRay(r, Vector(1, 2, 3), Vector(4, 2, -1));
    EXPECT_EQ(r.delta, Vector(3, 0, -4));
    EXPECT_DOUBLE_EQ(r.direction.x, 0.6);
    EXPECT_DOUBLE_EQ(r.direction.z, -0.8);
    EXPECT_TRUE(std::isinf(r.inverseDelta.y));
    EXPECT_DOUBLE_EQ(r.directionLength2, 1.0);
    EXPECT_EQ(r.stepX, 1);
    EXPECT_EQ(r.stepY, 0);
    EXPECT_EQ(r.stepZ, -1);
    // A zero-length segment gets a zero direction and a squared length of 0 rather than NaN.
    MakeVoxelRay(r, Vector(1, 1, 1), Vector(1, 1, 1));
    EXPECT_EQ(r.direction, Vector());
    EXPECT_EQ(r.directionLength2, 0.0);
}

// tIn and tOut are fractions of the segment a→b. In the first case x runs from −1 to 5, a span of
// 6, so the segment enters at x = 0 (1/6) and leaves at x = 4 (5/6). Points on a face count as
// inside, and a segment that starts or ends inside gets 0 or 1.
TEST(VoxelRay, ClipsBySlabsInFractionsOfTheSegment) {
    const BoundingBox box = Box(Vector(0), Vector(4));
    struct Case {
        Vector a, b;
        Int32 hit;
        Float tIn, tOut;
    };
    const Case cases[] = {
        {{-1, 0.5, 0.5}, {5, 0.5, 0.5}, 1, 1.0 / 6, 5.0 / 6},
        {{0, 0.5, 0.5}, {0, 3, 0.5}, 1, 0, 1},   // parallel, on the x face
        {{4, 0.5, 0.5}, {4, 3, 0.5}, 1, 0, 1},   // on the far face
        {{1, 1, 1}, {9, 1, 1}, 1, 0, 3.0 / 8},   // starts inside
        {{-4, 1, 1}, {2, 1, 1}, 1, 4.0 / 6, 1},  // ends inside
        {{1, 1, 5}, {3, 3, 6}, 0, 0, 0},         // misses on the z slab
        {{1, 5, 1}, {3, 6, 3}, 0, 0, 0},         // and on y
        {{-0.1, 1, 1}, {-0.1, 3, 1}, 0, 0, 0},   // parallel, outside
        {{-3, 1, 1}, {-1, 1, 1}, 0, 0, 0},       // box beyond the end
        {{2, 2, 2}, {2, 2, 2}, 1, 0, 1},         // zero length inside
    };
    for (const Case& c : cases) {
        VoxelRay r;
        MakeVoxelRay(r, c.a, c.b);
        const RayClip clip = Clip(r, box);
        EXPECT_EQ(clip.hit, c.hit) << c.a.x << " " << c.a.y << " " << c.a.z;
        // Fractions are only defined for hits, so they are compared only then.
        if (!c.hit) continue;
        EXPECT_NEAR(clip.tIn, c.tIn, 1e-12);
        EXPECT_NEAR(clip.tOut, c.tOut, 1e-12);
    }
}

// A grid of unit cells over [0, 4] with nothing in it, for following the walk.
class VoxelWalkTest : public VoxelTraceTest {
  protected:
    void SetUp() override {
        VoxelTraceTest::SetUp();
        GridCounts c;
        c.nx = c.ny = c.nz = 4;
        ASSERT_TRUE(nodes.SetCount(125));
        ASSERT_TRUE(InitRootNode(nodes[0], Vector(0), Vector(4), c));
    }
    void TearDown() override {
        storage.reset();  // while the host that holds its memory lives
        VoxelTraceTest::TearDown();
    }
    // Clips the segment to the root's bounds and lists every cell the walk visits, in order. A
    // miss gives an empty list, and returning true from the callback continues the walk.
    std::vector<Cell> Walk(const Vector& a, const Vector& b) {
        VoxelRay r;
        MakeVoxelRay(r, a, b);
        const RayClip clip = Clip(r, nodes[0].bounds);
        std::vector<Cell> cells;
        if (clip.hit)
            WalkGridCells(nodes[0], r, clip, [&](Int32 x, Int32 y, Int32 z) {
                cells.emplace_back(x, y, z);
                return true;
            });
        return cells;
    }
    // nodes refers into storage, so it must not be used after TearDown resets storage.
    std::optional<GridNodeArray> storage{std::in_place, 4};
    GridNodeArray& nodes = *storage;
};

TEST_F(VoxelWalkTest, YStepsFirstAtATieWithXAndZAtAThreeWayTie) {
    // Here x and y boundaries are crossed at the same t each time, and y steps first. In the
    // three-way tie below, z steps first, then y, then x.
    EXPECT_EQ(Walk({0.5, 0.5, 0.5}, {2.5, 2.5, 0.5}),
              (std::vector<Cell>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}}));
    EXPECT_EQ(Walk({0.5, 0.5, 0.5}, {2.5, 2.5, 2.5}),
              (std::vector<Cell>{
                  {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}}));
}

TEST_F(VoxelWalkTest, PassesOverTheExitCellOutsideTheGrid) {
    // The segment runs past the grid at both ends, but only cells 0 to 3 are visited, in either
    // direction; no cell outside the grid is passed to the callback.
    EXPECT_EQ(Walk({-1, 0.5, 0.5}, {5, 0.5, 0.5}),
              (std::vector<Cell>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(Walk({3.5, 0.5, 0.5}, {-2, 0.5, 0.5}),
              (std::vector<Cell>{{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
}

TEST_F(VoxelWalkTest, ASegmentInsideOneCellVisitsItAlone) {
    EXPECT_EQ(Walk({1.2, 2.2, 3.2}, {1.8, 2.9, 3.1}), (std::vector<Cell>{{1, 2, 3}}));
    // A zero-length segment still visits the cell that holds it.
    EXPECT_EQ(Walk({1.5, 1.5, 1.5}, {1.5, 1.5, 1.5}), (std::vector<Cell>{{1, 1, 1}}));
}

// A plain double dot product, used for the closed form independently of the code under test.
Float Dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TEST(VoxelIntersect, MatchesTheClosedFormInSinglePrecision) {
    // A fixed seed makes the 5000 random spheres and segments the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<Float> u(-10.0, 10.0);
    std::uniform_real_distribution<Float> radius(0.05, 3.0);
    Int32 hits = 0;
    for (Int32 i = 0; i < 5000; ++i) {
        const Vector c(u(rng), u(rng), u(rng));
        const Float r = radius(rng);
        VoxelRay ray;
        MakeVoxelRay(ray, Vector(u(rng), u(rng), u(rng)), Vector(u(rng), u(rng), u(rng)));
        const VoxelSphere s = MakeSphere(c, r);
        // |start + t dir - c|^2 = r^2 for a unit direction.
        const Vector l = c - ray.start;
        // p is the centre offset projected on the unit direction and d2 is the squared distance
        // from the centre to the line. A hit has the roots p ± √(r² − d2).
        const Float p = Dot(l, ray.direction);
        const Float d2 = Dot(l, l) - p * p;
        VoxelHit hit;
        const bool got = IntersectSphere(s, ray, hit);
        // Within this band around d2 = r², single precision may decide either way, so neither
        // result is asserted there.
        const Float slack = 1e-5 * (Dot(l, l) + r * r);
        if (d2 < r * r - slack) {
            ASSERT_TRUE(got) << i;
            const Float h = std::sqrt(r * r - d2);
            // The tolerance grows with the distance along the ray and with the square root of the
            // slack, where rounding in the square root counts most.
            const Float tol = 1e-5 * (std::fabs(p) + r) + 1e-2 * std::sqrt(slack);
            EXPECT_NEAR(hit.tNear, p - h, tol) << i;
            EXPECT_NEAR(hit.tFar, p + h, tol) << i;
            EXPECT_NEAR(hit.centre.x, c.x, 1e-12);
            ++hits;
        } else if (d2 > r * r + slack) {
            EXPECT_FALSE(got) << i;
        }
    }
    // Guards against a seed that would test almost no hits.
    EXPECT_GT(hits, 100);
}

TEST(VoxelIntersect, TouchingBehindAndSinglePrecisionValues) {
    VoxelRay ray;
    // The segment runs along +x with length 10. Its direction is a unit vector, so t is a distance
    // from the start.
    MakeVoxelRay(ray, Vector(0, 0, 0), Vector(10, 0, 0));
    VoxelHit hit;
    ASSERT_TRUE(IntersectSphere(MakeSphere({5, 1, 0}, 1), ray, hit));  // touches: d2 = r^2
    EXPECT_EQ(hit.tNear, hit.tFar);
    // A touching sphere at d2 = r² gives one double root at t = 5.
    EXPECT_EQ(hit.tNear, 5.0);
    ASSERT_TRUE(IntersectSphere(MakeSphere({-4, 0, 0}, 1), ray, hit));  // behind the start
    // A sphere behind the start is still reported, with negative tNear −5 and tFar −3; callers
    // filter by range.
    EXPECT_EQ(hit.tNear, -5.0);
    EXPECT_EQ(hit.tFar, -3.0);
    EXPECT_FALSE(IntersectSphere(MakeSphere({5, 1.001, 0}, 1), ray, hit));
    MakeVoxelRay(ray, Vector(0, 0, 0), Vector(1, 1, 0));
    ASSERT_TRUE(IntersectSphere(MakeSphere({1, 0, 0}, 1), ray, hit));
    const Float32 f = static_cast<Float32>(ray.direction.x);
    // With direction x = f = 1/√2 and the sphere at (1,0,0), r = 1: p = f, d2 = 1 − f² and tNear =
    // f − √(1 − d2). The expected value repeats each single-precision rounding, so the result must
    // match exactly.
    EXPECT_EQ(hit.tNear, static_cast<Float>(f - static_cast<Float32>(std::sqrt(
                                                    1.0 - static_cast<Float32>(1.0 - f * f)))));
}

// n spheres with centres in [0, side] on x and z and [0, side x flat] on y, radii in
// [r0, r1].
std::vector<VoxelSphere> RandomCloud(std::mt19937& rng, Int32 n, Float side, Float flat, Float r0,
                                     Float r1) {
    std::uniform_real_distribution<Float> u(0.0, side);
    std::uniform_real_distribution<Float> radius(r0, r1);
    std::vector<VoxelSphere> spheres;
    for (Int32 i = 0; i < n; ++i)
        spheres.push_back(MakeSphere(Vector(u(rng), u(rng) * flat, u(rng)), radius(rng)));
    return spheres;
}

// A segment between two random points of [lo, hi] on every axis.
VoxelRay RandomSegment(std::mt19937& rng, Float lo, Float hi) {
    std::uniform_real_distribution<Float> end(lo, hi);
    VoxelRay ray;
    MakeVoxelRay(ray, Vector(end(rng), end(rng), end(rng)), Vector(end(rng), end(rng), end(rng)));
    return ray;
}

// Every sphere of a random cloud against random segments: the grid finds exactly the
// spheres that a test of all spheres finds along the segment (and no sphere it would not).
TEST_F(VoxelTraceTest, GridHitsMatchABruteForceTestOfEverySphere) {
    std::mt19937 rng(11);
    // 3000 spheres spread over 60 on x and z and 30 on y, with radii from 0.2 to 2.5. The segments
    // below reach 15 beyond the cloud on every side.
    const std::vector<VoxelSphere> spheres = RandomCloud(rng, 3000, 60.0, 0.5, 0.2, 2.5);
    GridNodeArray nodes(4);
    // BuildGridOf returns 0 when the grid was built.
    ASSERT_EQ(BuildGridOf(nodes, spheres), 0);
    auto buffer = std::make_unique<HitBuffer>();
    InitHitBuffer(*buffer);
    Int32 compared = 0;
    for (Int32 i = 0; i < 400; ++i) {
        const VoxelRay ray = RandomSegment(rng, -15.0, 75.0);
        const Float length = std::sqrt(Dot(ray.delta, ray.delta));
        // Every third ray gets a limit of half its length, in the same distance units as tNear.
        const Float limit = i % 3 == 0 ? length * 0.5 : 1e300;
        RayClip clip = Clip(ray, nodes[0].bounds, limit);
        std::map<Int32, Float> grid;
        if (clip.hit) {
            ResetHits(*buffer);
            TraverseGrid(nodes[0], ray, clip, *buffer);
            // Staying below the maximum proves that no hit was dropped for lack of room.
            ASSERT_LT(buffer->count, kMaxVoxelHits);
            for (Int32 k = 0; k < buffer->count; ++k)
                grid[buffer->hits[k].sphere] = buffer->hits[k].tNear;
        }
        for (Int32 j = 0; j < static_cast<Int32>(spheres.size()); ++j) {
            VoxelHit hit;
            const bool line = IntersectSphere(spheres[j], ray, hit) && hit.tNear <= limit;
            auto found = grid.find(j);
            if (found != grid.end()) {
                // Every grid hit must be a real hit within the limit, with exactly the brute-force
                // tNear.
                ASSERT_TRUE(line) << "ray " << i << " sphere " << j;
                EXPECT_EQ(found->second, hit.tNear);
            } else if (line && hit.tFar > 1e-3 && hit.tNear < length - 1e-3) {
                ADD_FAILURE() << "ray " << i << " missed sphere " << j;
            }
            compared += line;
        }
    }
    EXPECT_GT(compared, 1000);
}

// The walk's copy of the grid is a layout for speed: a ray finds the same hits, in the same
// order and with the same values, as walking the cell lists of the nodes themselves.
TEST_F(VoxelTraceTest, TheWalkCopyGivesTheHitsOfTheCellListsInTheirOrder) {
    std::mt19937 rng(5);
    const std::vector<VoxelSphere> spheres = RandomCloud(rng, 6000, 30.0, 0.3, 0.1, 3.0);
    GridNodeArray nodes(4);
    ASSERT_EQ(BuildGridOf(nodes, spheres), 0);
    // The header's index maps each cell entry to a node whose content holds that cell's sphere
    // list, or to −1 for an empty cell.
    const GridHeader& h = *nodes[0].content->header;
    auto buffer = std::make_unique<HitBuffer>();
    InitHitBuffer(*buffer);
    size_t walked = 0;
    for (Int32 i = 0; i < 300; ++i) {
        const VoxelRay ray = RandomSegment(rng, -10.0, 40.0);
        const RayClip clip = Clip(ray, nodes[0].bounds, i % 4 == 0 ? 12.0 : 1e300);
        if (!clip.hit) continue;
        std::vector<VoxelHit> lists;
        WalkGridCells(nodes[0], ray, clip, [&](Int32 x, Int32 y, Int32 z) {
            const Int32 m = h.index[CellEntry(h, x, y, z)];
            const CellList* list = m != -1 ? nodes[m].content->cells : nullptr;
            for (Int64 k = 0; list && k < list->Count(); ++k) {
                const Int32 j = list->Data()[k];
                // Like the traversal, this skips a sphere only when it repeats the hit just
                // stored, not every earlier hit.
                if (!lists.empty() && lists.back().sphere == j) continue;
                VoxelHit hit;
                // The negated comparison also rejects a NaN tNear.
                if (!IntersectSphere(spheres[j], ray, hit) || !(hit.tNear <= clip.limit)) continue;
                hit.sphere = j;
                lists.push_back(hit);
                // Returning false stops the walk once the buffer's capacity is reached, just as
                // the traversal stops.
                if (lists.size() == kMaxVoxelHits) return false;
            }
            return true;
        });
        ResetHits(*buffer);
        TraverseGrid(nodes[0], ray, clip, *buffer);
        ASSERT_EQ(static_cast<size_t>(buffer->count), lists.size()) << "ray " << i;
        for (size_t k = 0; k < lists.size(); ++k) {
            const VoxelHit& a = buffer->hits[k];
            const VoxelHit& b = lists[k];
            // Sphere, both distances and the centre must match exactly, hit by hit, in order.
            ASSERT_EQ(std::tie(a.sphere, a.tNear, a.tFar, a.centre.x, a.centre.y, a.centre.z),
                      std::tie(b.sphere, b.tNear, b.tFar, b.centre.x, b.centre.y, b.centre.z))
                << "ray " << i << " hit " << k;
        }
        walked += lists.size();
    }
    EXPECT_GT(walked, 3000u);
}

TEST_F(VoxelTraceTest, ASphereInSeveralCellsIsStoredAgainOnlyAfterAnotherHit) {
    // Cells of edge 2 along x; sphere 0 spans four cells, sphere 1 sits inside one of them.
    std::vector<VoxelSphere> s = {MakeSphere({10, 5, 5}, 3.5), MakeSphere({11, 5, 5}, 0.3),
                                  MakeSphere({0.5, 0.5, 0.5}, 0.5),
                                  MakeSphere({19.5, 9.5, 9.5}, 0.5)};
    GridNodeArray nodes(4);
    ASSERT_EQ(BuildGridOf(nodes, s), 0);
    auto buffer = std::make_unique<HitBuffer>();
    InitHitBuffer(*buffer);
    VoxelRay ray;
    // The ray runs along x slightly off the axis. Spheres 2 and 3 only set the grid's extent, 0 to
    // 20 on x.
    MakeVoxelRay(ray, Vector(-1, 5.01, 5.02), Vector(21, 5.01, 5.02));
    RayClip clip = Clip(ray, nodes[0].bounds);
    TraverseGrid(nodes[0], ray, clip, *buffer);
    std::vector<Int32> order;
    for (Int32 k = 0; k < buffer->count; ++k) order.push_back(buffer->hits[k].sphere);
    // Sphere 0 is stored again only after sphere 1's hit comes between; its later cells next to
    // each other do not repeat it.
    EXPECT_EQ(order, (std::vector<Int32>{0, 1, 0}));
    SortHits(*buffer);
    EXPECT_EQ(buffer->hits[0].sphere, 0);
    EXPECT_EQ(buffer->hits[1].sphere, 0);
    // After sorting, both copies of sphere 0 (entering about 7.5 from the start) come before
    // sphere 1 (about 11.7).
    EXPECT_EQ(buffer->hits[2].sphere, 1);
    // MarkSphereSeen returns true only the first time for each sphere, so a sphere stored twice is
    // used once.
    EXPECT_TRUE(MarkSphereSeen(*buffer, 0));
    EXPECT_FALSE(MarkSphereSeen(*buffer, 0));
    EXPECT_TRUE(MarkSphereSeen(*buffer, 1));
}

TEST_F(VoxelTraceTest, TheLimitAndThe1024thHitEndTheWalk) {
    std::vector<VoxelSphere> s;
    // 1500 overlapping spheres spaced 0.1 apart along x, all crossed by one ray.
    for (Int32 i = 0; i < 1500; ++i) s.push_back(MakeSphere({0.1 * i, 0, 0}, 0.5));
    GridNodeArray nodes(4);
    ASSERT_EQ(BuildGridOf(nodes, s), 0);
    auto buffer = std::make_unique<HitBuffer>();
    InitHitBuffer(*buffer);
    VoxelRay ray;
    MakeVoxelRay(ray, Vector(-1, 0, 0), Vector(200, 0, 0));
    RayClip clip = Clip(ray, nodes[0].bounds);
    TraverseGrid(nodes[0], ray, clip, *buffer);
    // The walk ends when the buffer holds its maximum of 1024 hits.
    EXPECT_EQ(buffer->count, kMaxVoxelHits);
    // t_near of sphere i is 0.1 i + 0.5 from x = -1: a limit of exactly 10.5 keeps sphere 100.
    ResetHits(*buffer);
    // 10.5 survives the single-precision round trip unchanged. Sphere 100's tNear equals the limit
    // and is still kept, so the limit is inclusive.
    clip = Clip(ray, nodes[0].bounds, static_cast<Float>(static_cast<Float32>(10.5)));
    TraverseGrid(nodes[0], ray, clip, *buffer);
    Int32 last = -1;
    for (Int32 k = 0; k < buffer->count; ++k) last = std::max(last, buffer->hits[k].sphere);
    EXPECT_EQ(last, 100);
}

TEST(VoxelHitBuffer, FlagsVisibilityAndLineDistance) {
    auto buffer = std::make_unique<HitBuffer>();
    InitHitBuffer(*buffer);
    // Init fills every slot with sphere −1, checked here at the last index.
    EXPECT_EQ(buffer->hits[1023].sphere, -1);
    VoxelMaterial m{};
    m.castShadows = 0;
    m.seenInReflection = 0;
    m.seenInTransparency = 1;
    m.seenInRefraction = 1;
    SetRayFlags(*buffer, 0, 0);
    EXPECT_TRUE(IsVisibleToRay(*buffer, m));
    SetRayFlags(*buffer, 0, 1);
    // With the second flag set, the material that casts no shadows is not visible.
    EXPECT_FALSE(IsVisibleToRay(*buffer, m));
    SetRayFlags(*buffer, 1 << 4, 0);
    EXPECT_EQ(buffer->bit4, 1);
    // Bit 4 of the first argument sets bit4 and hides the material, which has seenInReflection
    // off.
    EXPECT_FALSE(IsVisibleToRay(*buffer, m));
    SetRayFlags(*buffer, (1 << 5) | (1 << 6) | 0xF, 0);
    EXPECT_EQ(buffer->bit4, 0);
    // Bits 5, 6 and 0 to 3 without bit 4 leave bit4 at 0, and the material is visible again.
    EXPECT_TRUE(IsVisibleToRay(*buffer, m));
    VoxelRay ray;
    MakeVoxelRay(ray, Vector(0, 0, 0), Vector(0, 0, 5));
    // The distance is measured to the infinite line: (3,4,100) lies past the end at z = 5 yet
    // gives 3² + 4² = 25.
    EXPECT_DOUBLE_EQ(LineDistanceSquared(ray, Vector(3, 4, 100)), 25.0);
    MakeVoxelRay(ray, Vector(1, 1, 1), Vector(1, 1, 1));
    // A degenerate ray gives 0 for any point rather than the distance to its start.
    EXPECT_EQ(LineDistanceSquared(ray, Vector(3, 4, 100)), 0.0);
}

}  // namespace
