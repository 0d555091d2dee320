// SPDX-License-Identifier: MIT
// Frame gathering: clouds, polygon objects and splines turned into spheres in the hook by
// a real render's frame open on the host's stage thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "headless/libraries.h"
#include "headless/modeling.h"
#include "sdk/geometry.h"
#include "sdk/libraries.h"
#include "sdk/random.h"
#include "voxel_gather_support.h"

namespace {

// The cloud's points are stored in object space and the object sits at x = 10, so each centre
// should be its point plus that offset. The expected radius is (1 - d / 10) * 0.3 * 1.0, with d
// the point's distance from the falloff position. For (1, 2, 3), which lands at (11, 2, 3), d =
// sqrt(14) ≈ 3.742, giving a radius of about 0.188.
TEST_F(VoxelGatherTest, ACloudBecomesSpheresWithItsColourModeAndFalloff) {
    FillCloud(op, {Vector(0, 0, 0), Vector(1, 2, 3), Vector(4, 5, 6)},
              {Vector(65535, 0, 0), Vector(0, 65535, 0), Vector(32767, 0, 65535)});
    Matrix mg;
    mg.off = Vector(10, 0, 0);
    op->SetMg(mg);
    Change(PCLOUD_COLOR_MODE, Int32{1});  // red into every channel
    Change(PCLOUD_FALLOFF_ACTION, Int32{2});
    Change(PCLOUD_FALLOFF_TYPE, Int32{0});
    Change(PCLOUD_FALLOFF_POS, Vector(10, 0, 0));  // world space: the object's origin
    Change(PCLOUD_FALLOFF_RADIUS, 10.0);
    Change(PCLOUD_FALLOFF_POWER, 1.0);
    AddPost(op);
    Gathered g = Render();
    EXPECT_EQ(g.result, RENDERRESULT_OK);
    EXPECT_NE(g.thread, g.callerThread);  // the stage thread, not the main thread
    ASSERT_EQ(g.spheres.size(), 3u);
    const Vector world[3] = {Vector(10, 0, 0), Vector(11, 2, 3), Vector(14, 5, 6)};
    // Colour channels are scaled from 0..65535 to 0..1, so the third point's red of 32767 lands
    // just below one half.
    const Float red[3] = {1.0, 0.0, 32767 / 65535.0};
    Float smallest = 1e9, largest = 0;
    // The first point sits on the falloff centre and keeps the full 0.3. The third, at d =
    // sqrt(77) ≈ 8.775, keeps about 0.037 and is the smallest.
    for (int i = 0; i < 3; ++i) {
        const VoxelSphere& s = g.spheres[i];
        Vector d = world[i] - Vector(10, 0, 0);
        Float falloff = 1.0 - std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 10.0;
        Float radius = static_cast<Float32>(falloff) * 0.3 * 1.0;  // sizes are 32-bit floats
        EXPECT_NEAR(s.radius, radius, 1e-12) << i;
        Vector c = Centre(s);
        EXPECT_NEAR(c.x, world[i].x, 1e-9);
        EXPECT_NEAR(c.y, world[i].y, 1e-9);
        EXPECT_NEAR(c.z, world[i].z, 1e-9);
        for (Float32 channel : s.colour) EXPECT_FLOAT_EQ(channel, static_cast<Float32>(red[i]));
        EXPECT_EQ(s.material, 0);
        EXPECT_EQ(s.unused, 1.0f);
        smallest = std::min(smallest, s.radius);
        largest = std::max(largest, s.radius);
    }
    EXPECT_EQ(g.materials, 1);
    // The radius box spans the smallest to the largest radius on every axis, so one component at
    // each end is enough to check it.
    EXPECT_DOUBLE_EQ(g.radiusBox.min.x, smallest);
    EXPECT_DOUBLE_EQ(g.radiusBox.max.z, largest);
    // The scene box is the world centres grown by each sphere's own radius. Sphere 0 sets both
    // minima because it lies at x = 10 and z = 0 and has the largest radius. Sphere 2 sets the
    // maximum z of 6 plus its radius.
    EXPECT_DOUBLE_EQ(g.sceneBox.min.x, 10 - g.spheres[0].radius);
    EXPECT_DOUBLE_EQ(g.sceneBox.max.z, 6 + g.spheres[2].radius);
    EXPECT_DOUBLE_EQ(g.sceneBox.min.z, -g.spheres[0].radius);
}

// Makes a polygon object from the given points with no polygons and inserts it at the top of the
// document, which then holds it.
BaseObject* NewPolygon(BaseDocument* doc, const std::vector<Vector>& points) {
    auto* poly = PolygonObject::Alloc(static_cast<Int32>(points.size()), 0);
    std::copy(points.begin(), points.end(), poly->GetPointW());
    doc->InsertObject(poly, nullptr);
    return poly;
}

// A cloud's points and a polygon object's points alike.
TEST_F(VoxelGatherTest, DensityKeepsThePointsWhoseDrawIsAtMostIt) {
    // Both sources run with the same seed and density. The expected set is rebuilt by drawing once
    // per point, in point order, from a Random seeded alike and keeping each draw of at most 0.5.
    // Kept centres lie at x = 0.25 * i because Line places point i at step * i.
    for (bool polygon : {false, true}) {
        SCOPED_TRACE(polygon ? "polygon object" : "point cloud");
        BaseObject* source = op;
        if (polygon)
            source = NewPolygon(doc, Line(200, 0.25));
        else
            FillCloud(op, Line(200, 0.25), {Vector(100, 200, 300)});
        BaseVideoPost* post = AddPost(source);
        post->GetDataInstance()->SetFloat(VOXEL_DENSITY, 0.5);
        post->GetDataInstance()->SetInt32(VOXEL_SEED, 7);
        Gathered g = Render();
        Random rng;
        rng.Init(7);
        std::vector<Float> kept;
        for (Int32 i = 0; i < 200; ++i)
            if (rng.Get01() <= 0.5) kept.push_back(0.25 * i);
        ASSERT_EQ(g.spheres.size(), kept.size());
        for (size_t k = 0; k < kept.size(); ++k) EXPECT_NEAR(Centre(g.spheres[k]).x, kept[k], 1e-9);
        // The post is removed and freed each pass so the next render has only its own voxel post.
        // A removed node is the caller's to free.
        post->Remove();
        Host().node.free(post);
    }
}

// With no size the gatherer adds no sphere. It still prepares the material slot, so the hook ends
// with one material.
TEST_F(VoxelGatherTest, ASizeFactorOfZeroAddsNothingButBuildsTheMaterial) {
    FillCloud(op, Line(5), {Vector(1, 1, 1)});
    AddPost(op)->GetDataInstance()->RemoveData(VOXEL_SIZE_MAX);  // the gatherer reads 0.0
    Gathered g = Render();
    EXPECT_EQ(g.result, RENDERRESULT_OK);
    EXPECT_TRUE(g.spheres.empty());
    EXPECT_EQ(g.materials, 1);
}

TEST_F(VoxelGatherTest, ACloudShowingAnotherOutputOrWaitingToRecordIsNotRendered) {
    FillCloud(op, Line(5), {Vector(1, 1, 1)});
    AddPost(op);
    // Each setting is tried alone and reset to 0 afterwards, so the next pass tests only its own
    // setting. Neither is an error: the frame still answers OK.
    for (Int32 id : {PCLOUD_OUTPUT_MODE, PCLOUD_RECORD_ONCE}) {
        Data().SetInt32(id, 1);
        Gathered g = Render();
        EXPECT_EQ(g.result, RENDERRESULT_OK);
        EXPECT_TRUE(g.spheres.empty()) << id;
        Data().SetInt32(id, 0);
    }
}

// The cloud is linked directly while it sits under a null. It must give its four points once, and
// the console must hold the single line "1".
TEST_F(VoxelGatherTest, ACloudWithAParentIsGatheredOnce) {
    BaseObject* parent = host->CreateObject(doc, Onull);
    op->Remove();
    op->InsertUnderLast(parent);
    FillCloud(op, Line(4), {Vector(1, 1, 1)});
    AddPost(op);
    // Cleared so only this render's console lines are compared.
    host->Log().console.clear();
    Gathered g = Render();
    EXPECT_EQ(g.spheres.size(), 4u);
    EXPECT_EQ(host->Log().console, std::vector<std::string>{"1"});
}

// The break callback answers true only on its second call. Asked every 1023 items, that second
// call comes at item 2046, so 2045 spheres are left and the frame reports a user break.
TEST_F(VoxelGatherTest, AUserBreakAtThe1023rdItemReturnsSix) {
    FillCloud(op, Line(3000), {Vector(1, 1, 1)});
    AddPost(op);
    std::atomic<int> asked{0};
    headless::RenderOptions options;
    options.userBreak = [&] { return ++asked == 2; };
    Gathered g = Render(options);
    EXPECT_EQ(g.result, RENDERRESULT_USERBREAK);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(g.spheres.size(), 2045u);  // the 2046th item stops before it is added
}

// Step 0.01 keeps the grid for the later ray work small. The callback never breaks; it only counts
// the calls.
TEST_F(VoxelGatherTest, TheBreakIsAskedEvery1023rdItemAndTheSpinnerTurnsEvery8191st) {
    FillCloud(op, Line(9000, 0.01), {Vector(1, 1, 1)});
    AddPost(op);
    std::atomic<int> asked{0};
    int askedByTheFrame = -1;  // the ray work asks too, later
    headless::RenderOptions options;
    options.userBreak = [&] { return ++asked < 0; };
    options.afterStageCall = [&](const headless::VideoPostCall& call) {
        // Records the count at the first frame open only, before the ray work adds calls of its
        // own. 9000 / 1023 gives 8 in integer division.
        if (call.record.vp == VIDEOPOSTCALL_FRAME && call.record.open && askedByTheFrame < 0)
            askedByTheFrame = asked;
    };
    // Cleared so only this render's status events count. 9000 items give one spin at 8191.
    host->Log().status.clear();
    Gathered g = Render(options);
    EXPECT_EQ(g.spheres.size(), 9000u);
    EXPECT_EQ(askedByTheFrame, 9000 / 1023);
    int spins = 0;
    for (const headless::StatusEvent& e : host->Log().status)
        spins += e.kind == headless::StatusEvent::Kind::Spin;
    EXPECT_EQ(spins, 1);
}

// A frame that stops early never reaches the render close, so its slot stays in the hook;
// the user may delete the effect (or replace its gradient) before the next render. The
// slot prepares and frees a gradient of its own, never the container's.
TEST_F(VoxelGatherTest, ASlotLeftByABrokenFrameOutlivesItsPost) {
    // 3000 points ensure the frame reaches a break query, and the callback breaks at the first
    // one, so the render close never runs.
    FillCloud(op, Line(3000), {Vector(1, 1, 1)});
    BaseVideoPost* post = AddPost(op);
    const void* postGradient =
        post->GetDataInstance()->GetCustomDataType(VOXEL_GRADIENT, CUSTOMDATATYPE_GRADIENT);
    headless::RenderOptions options;
    options.userBreak = [] { return true; };
    EXPECT_EQ(Render(options).result, RENDERRESULT_USERBREAK);
    // The slot prepared its own gradient, so the post's container gradient shows no preparation.
    EXPECT_EQ(headless::GradientPreparations(postGradient), 0);
    // Freeing the post before reading the slot shows the slot does not depend on the post's
    // container.
    post->Remove();
    Host().node.free(post);
    GeDynamicArray<VoxelMaterial>& slots = Hook().materials;
    ASSERT_EQ(slots.GetCount(), 1);
    const Gradient* own = slots[0].gradients[0];
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(headless::GradientPreparations(own), 1);
    EXPECT_EQ(own->CalcGradientPixel(0.0), Vector(1, 1, 1));
    // Releasing the materials empties the hook's array, and with it the slot's own gradient.
    ReleaseMaterials(slots);
    EXPECT_EQ(slots.GetCount(), 0);
}

// Allocations the gathering makes, refused one at a time: each ends the frame, and the
// render, with 1.
TEST_F(VoxelGatherTest, RefusedMemoryReturnsOutOfMemory) {
    // Each tagged allocation is refused in turn. Every pass must fail both the frame and the whole
    // render and leave the hook without spheres.
    FillCloud(op, Line(10), {Vector(1, 1, 1)});
    AddPost(op);
    // The point queries' arrays (colours, positions), the sizes, the sphere list.
    for (auto [file, line] : {std::pair{"rerenderobject", 1604}, std::pair{"rerenderobject", 1629},
                              std::pair{"glpoint", 75}, std::pair{"autobuffer", 48}}) {
        // Resetting first clears the previous pass's refusal, so only one allocation fails per
        // pass.
        host->Memory().Reset();
        host->Memory().FailTag(file, line);
        Gathered g = Render();
        EXPECT_EQ(g.result, RENDERRESULT_OUTOFMEMORY) << file << " " << line;
        EXPECT_EQ(g.renderResult, RENDERRESULT_OUTOFMEMORY) << file << " " << line;
        EXPECT_TRUE(g.spheres.empty()) << file << " " << line;
    }
}

// Gradient preparation is made to fail and restored straight after the render so later tests are
// unaffected. The result stays OK, but neither spheres nor a material slot are kept.
TEST_F(VoxelGatherTest, AMaterialThatCannotBePreparedGathersNothing) {
    FillCloud(op, Line(10), {Vector(1, 1, 1)});
    AddPost(op);
    headless::FailGradientRender(true);
    Gathered g = Render();
    headless::FailGradientRender(false);
    EXPECT_EQ(g.result, RENDERRESULT_OK);
    EXPECT_TRUE(g.spheres.empty());
    EXPECT_EQ(g.materials, 0);
}

// The vertex map's values become each sphere's green channel, while red and blue come from
// VOXEL_COLOR. The radius equals VOXEL_SIZE_MAX exactly. The third point (0, 0, 3) moved by the
// offset of 100 lands at z = 103, and the scene box reaches 103 + 0.5.
TEST_F(VoxelGatherTest, APolygonObjectGivesOneSpherePerPointColouredByItsMaps) {
    BaseObject* poly = NewPolygon(doc, {Vector(1, 0, 0), Vector(0, 2, 0), Vector(0, 0, 3)});
    VariableTag* map = MakeVariableTag(poly, Tvertexmap, 3, nullptr);
    map->SetName("gREEN");
    auto* greens = static_cast<Float32*>(map->GetDataAddressW());
    greens[0] = 0.25f, greens[1] = 0.5f, greens[2] = 0.75f;
    Matrix mg;
    mg.off = Vector(0, 0, 100);
    poly->SetMg(mg);
    BaseContainer* bc = AddPost(poly)->GetDataInstance();
    bc->SetVector(VOXEL_COLOR, Vector(0.1, 0.2, 0.3));
    bc->SetFloat(VOXEL_SIZE_MAX, 0.5);
    Gathered g = Render();
    ASSERT_EQ(g.spheres.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.spheres[i].radius, 0.5);
        EXPECT_FLOAT_EQ(g.spheres[i].colour[0], 0.1f);
        EXPECT_FLOAT_EQ(g.spheres[i].colour[1], greens[i]);
        EXPECT_FLOAT_EQ(g.spheres[i].colour[2], 0.3f);
    }
    EXPECT_DOUBLE_EQ(Centre(g.spheres[2]).z, 103.0);
    EXPECT_DOUBLE_EQ(g.sceneBox.max.z, 103.5);
    EXPECT_EQ(g.radiusBox.min.x, 0.5);
    // The converted copies are gone again; the document keeps only its own objects.
    EXPECT_EQ(host->Objects(doc).size(), 2u);
}

// Two polygon objects under one null give 3 + 1 spheres. All of them point at material 0, and only
// one slot is built.
TEST_F(VoxelGatherTest, TheObjectsOfOneFrameShareItsMaterialSlot) {
    BaseObject* group = host->CreateObject(doc, Onull);
    BaseObject* a = NewPolygon(doc, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)});
    BaseObject* b = NewPolygon(doc, {Vector(5, 0, 0)});
    // NewPolygon already inserted each object at the top, so it is removed before going under the
    // group.
    a->Remove(), a->InsertUnderLast(group);
    b->Remove(), b->InsertUnderLast(group);
    AddPost(group);
    Gathered g = Render();
    ASSERT_EQ(g.spheres.size(), 4u);
    for (const VoxelSphere& s : g.spheres) EXPECT_EQ(s.material, 0);
    EXPECT_EQ(g.materials, 1);
}

// With modelling commands failing, the polygon object yields no spheres, yet the frame still
// answers OK. The switch is restored right after the render.
TEST_F(VoxelGatherTest, AFailedModellingCommandGathersNothing) {
    AddPost(NewPolygon(doc, {Vector(0, 0, 0)}));
    headless::ModelingControl::FailCommands(true);
    Gathered g = Render();
    headless::ModelingControl::FailCommands(false);
    EXPECT_EQ(g.result, RENDERRESULT_OK);
    EXPECT_TRUE(g.spheres.empty());
}

// Makes a spline from the given points plus a segment tag whose entries carry the given point
// counts, then inserts it at the top of the document.
BaseObject* NewSpline(BaseDocument* doc, const std::vector<Vector>& points,
                      const std::vector<Int32>& segments) {
    auto* spline = SplineObject::Alloc(static_cast<Int32>(points.size()), 0);
    std::copy(points.begin(), points.end(), spline->GetPointW());
    VariableTag* tag =
        MakeVariableTag(spline, Tsegment, static_cast<Int32>(segments.size()), nullptr);
    auto* entries = static_cast<Segment*>(tag->GetDataAddressW());
    for (size_t i = 0; i < segments.size(); ++i) entries[i].cnt = segments[i];
    doc->InsertObject(spline, nullptr);
    return spline;
}

// The path runs 4 along x and then 6 up y, 10 in all. With size 1 a sample falls every 0.25,
// giving 40 samples. The seed 100 and the radii 0.01 to 2.0 are the post's defaults as this test
// replays them.
TEST_F(VoxelGatherTest, ASplineIsSampledEveryQuarterSizeAlongItsLength) {
    AddPost(NewSpline(doc, {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 6, 0)}, {3}));
    Gathered g = Render();
    ASSERT_EQ(g.spheres.size(), 40u);  // length 10, size 1: t = 0, 0.025, ..., 0.975
    Random rng;
    rng.Init(100);
    for (size_t k = 0; k < 40; ++k) {
        // Each sample takes the thinning draw before its size draw, so the replay has to consume
        // both in the same order.
        rng.Get01();  // the thinning draw
        Float c = rng.Get01();
        const VoxelSphere& s = g.spheres[k];
        EXPECT_NEAR(s.radius, 0.01 + c * (2.0 - 0.01), 1e-12) << k;
        Float along = 0.25 * static_cast<Float>(k);
        // Samples up to 4 lie on the first leg; later ones climb the second. For example, k = 20
        // gives along = 5 and the point (4, 1, 0).
        Vector expected = along <= 4 ? Vector(along, 0, 0) : Vector(4, along - 4, 0);
        EXPECT_NEAR(Centre(s).x, expected.x, 1e-9) << k;
        EXPECT_NEAR(Centre(s).y, expected.y, 1e-9) << k;
        // The gradient's first two knots, met halfway between them.
        if (c <= 0.5) {
            // Below 0.5 the colour blends the first two knots linearly. c = 0.25 gives t = 0.5,
            // halfway between them.
            Float t = c / 0.5;
            EXPECT_NEAR(s.colour[0], 1 + t * (0.90859 - 1), 1e-6) << k;
            EXPECT_NEAR(s.colour[2], 1 + t * (0.79688 - 1), 1e-6) << k;
        }
    }
}

// A unit segment at size 1 gives samples at 0, 0.25, 0.5 and 0.75. A segment of no length, no
// size, or both still gives exactly one sample.
TEST_F(VoxelGatherTest, SplineSegmentsOfNoLengthOrNoSizeGiveOneSample) {
    struct Case {
        std::vector<Vector> points;
        Float size;
        size_t spheres;
    };
    const Case cases[] = {
        {{Vector(0, 0, 0), Vector(1, 0, 0)}, 1.0, 4},   // length 1, size 1
        {{Vector(2, 0, 0), Vector(2, 0, 0)}, 1.0, 1},   // length 0
        {{Vector(0, 0, 0), Vector(10, 0, 0)}, 0.0, 1},  // size 0
        {{Vector(3, 3, 3), Vector(3, 3, 3)}, 0.0, 1},   // both
    };
    for (const Case& c : cases) {
        BaseObject* spline = NewSpline(doc, c.points, {2});
        BaseVideoPost* post = AddPost(spline);
        // Setting both the minimum and the maximum fixes every sample's size to the case's value.
        post->GetDataInstance()->SetFloat(VOXEL_SIZE_MAX, c.size);
        post->GetDataInstance()->SetFloat(VOXEL_SIZE_MIN, c.size);
        EXPECT_EQ(Render().spheres.size(), c.spheres) << c.size;
        // The spline and the post are freed each pass so the next case renders only its own
        // objects.
        BaseObject::Free(spline);
        post->Remove();
        Host().node.free(post);  // a removed node belongs to the caller
    }
}

}  // namespace
