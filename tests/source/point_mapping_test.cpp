// SPDX-License-Identifier: MIT
// Mapping stored points into the display box: the formulas, the reference-frame rule,
// the box, the stop after max points, and colours.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "display_mapping.h"
#include "glpoint.h"
#include "module_host.h"
#include "point_test_support.h"

namespace {

using PointMappingTest = ModuleHostTest;

// The worked frame: x 1000..2000, y 500..1000, heights from 10; loaded at size 200.
GeoFrame SurveyFrame(UInt16 code = 1) {
    GeoFrame f;
    f.sourceLeft = 1000;
    f.sourceRight = 2000;
    f.sourceBottom = 500;
    f.sourceTop = 1000;
    f.sourceMinZ = 10;
    f.sourceMaxZ = 20;
    f.scale = 0.2;
    f.aspect = 0.5;
    f.code = code;
    return f;
}

// Appends a block of the given stored triples (file x, height, file y) and frame.
void AddBlock(PointStore& store, const GeoFrame& frame, std::vector<Float32> triples,
              std::vector<UInt16> colours = {}) {
    PointBatch batch;
    batch.count = static_cast<Int32>(triples.size() / 3);
    colours.resize(triples.size());
    std::vector<Float32> normals(triples.size());
    batch.positions = triples.data();
    batch.normals = normals.data();
    batch.colours = colours.data();
    batch.frame = frame;
    ASSERT_EQ(store.AppendBlock(batch), 1);
}

struct Export {
    std::vector<Vector> out;
    BoundingBox box;
};

Export ExportFrom(PointStore& store, Int32 max, Float size = 200, Int32 what = 0) {
    Export e;
    e.out.assign(static_cast<size_t>(max), Vector(-777));
    store.ExportPoints(e.out.data(), max, e.box, size, what);
    return e;
}

TEST_F(PointMappingTest, EmptyStoreWritesNothingAndLeavesTheBoxReset) {
    PointStore store;
    Export e;
    e.box.Extend(Vector(1, 1, 1));
    e.out.assign(1, Vector(-777));
    store.ExportPoints(e.out.data(), 1, e.box, 200, 0);
    EXPECT_EQ(e.out[0], Vector(-777));
    EXPECT_EQ(e.box.valid, 0);
    EXPECT_EQ(e.box.min, Vector(1e308));
}

TEST_F(PointMappingTest, WorkedFrameMapsIntoTheDisplayBox) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {1500, 20, 750, 2000, 10, 1000});
    Export e = ExportFrom(store, 2);
    EXPECT_EQ(e.out[0], Vector(0, 2, 0));
    EXPECT_EQ(e.out[1], Vector(100, 0, 50));
    EXPECT_EQ(e.box.valid, 1);
    EXPECT_EQ(e.box.min, Vector(0, 0, 0));
    EXPECT_EQ(e.box.max, Vector(100, 2, 50));
}

TEST_F(PointMappingTest, MappedCoordinatesPassThroughSinglePrecision) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {1234.567f, 13.3f, 777.7f});
    Export e = ExportFrom(store, 1, 123.4);
    GeoFrame f = store.BlockAt(0)->frame;
    f.DeriveDisplayFields(123.4);
    Float x = (Float{1234.567f} - 1000) / 1000 * f.displayWidth + f.displayMinX;
    EXPECT_EQ(e.out[0].x, static_cast<Float>(static_cast<Float32>(x)));
    for (Float v : {e.out[0].x, e.out[0].y, e.out[0].z})
        EXPECT_EQ(v, static_cast<Float>(static_cast<Float32>(v)));
}

TEST_F(PointMappingTest, MaxStopsAtOnceAcrossBlocks) {
    PointStore store;
    AddBlock(store, SurveyFrame(0), {1, 2, 3, 4, 5, 6});
    AddBlock(store, SurveyFrame(0), {7, 8, 9, 10, 11, 12});
    for (Int32 max : {1, 2, 3}) {
        Export e;
        e.out.assign(4, Vector(-777));
        store.ExportPoints(e.out.data(), max, e.box, 200, 0);
        for (Int32 i = 0; i < 4; ++i)
            EXPECT_EQ(e.out[i] != Vector(-777), i < max) << max << " " << i;
        EXPECT_EQ(e.box.max.x, 1 + 3 * (max - 1)) << max;
    }
    EXPECT_EQ(ExportFrom(store, 1).out[0], Vector(1, 2, 3));
}

struct RuleCase {
    const char* name;
    std::vector<UInt16> codes;   // one block each
    std::vector<Vector> expect;  // the first point of each block
};

// Every block holds the point (2000, 10, 1000); block i has x and y extents shifted by
// 1000 x i, so the frame each block goes through shows in X and Z.
TEST_F(PointMappingTest, ReferenceFrameRule) {
    const Vector asRef(100, 0, 50);
    RuleCase cases[] = {
        {"file blocks share the first file frame", {1, 1}, {asRef, asRef}},
        {"recorded block after a file block", {1, 0}, {asRef, Vector(2000, 10, 1000)}},
        {"recorded block first, then file", {0, 1}, {Vector(2000, 10, 1000), Vector(-100, 0, -50)}},
        {"another code uses its own frame", {1, 5, 1}, {asRef, Vector(-100, 0, -50), asRef}},
        {"EPSG codes compare alike", {3857, 3857}, {asRef, asRef}},
    };
    for (const RuleCase& c : cases) {
        PointStore store;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            GeoFrame f = SurveyFrame(c.codes[i]);
            f.sourceLeft += 1000.0 * i;
            f.sourceRight += 1000.0 * i;
            f.sourceBottom += 500.0 * i;
            f.sourceTop += 500.0 * i;
            AddBlock(store, f, {2000, 10, 1000});
        }
        Export e = ExportFrom(store, static_cast<Int32>(c.codes.size()));
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(e.out[i], c.expect[i]) << c.name << " " << i;
    }
}

TEST_F(PointMappingTest, PointAtTheReferenceRightEdgeLandsAtHalfTheSize) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {1000, 10, 500});
    GeoFrame wider = SurveyFrame();
    wider.sourceRight = 9000;
    AddBlock(store, wider, {2000, 10, 500});
    Export e = ExportFrom(store, 2, 300);
    EXPECT_EQ(e.out[1].x, 150);
}

TEST_F(PointMappingTest, EmptyBlockIsVisitedAndCanBecomeTheReference) {
    PointStore store;
    PointBlock& empty = AppendRawBlock(store);
    empty.frame = SurveyFrame();
    GeoFrame other = SurveyFrame();
    other.sourceLeft = 0;
    AddBlock(store, other, {2000, 10, 1000});
    Export e = ExportFrom(store, 1);
    EXPECT_EQ(e.out[0], Vector(100, 0, 50));  // mapped through the empty block's frame
}

TEST_F(PointMappingTest, AnotherSizeRescalesAndKeepsTheStoredFields) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {2000, 20, 1000});
    EXPECT_EQ(ExportFrom(store, 1, 200).out[0], Vector(100, 2, 50));
    EXPECT_EQ(ExportFrom(store, 1, 400).out[0], Vector(200, 4, 100));
    const GeoFrame& f = store.BlockAt(0)->frame;
    EXPECT_EQ(f.sourceRight, 2000);
    EXPECT_EQ(f.scale, 0.2);
    EXPECT_EQ(f.aspect, 0.5);
}

TEST_F(PointMappingTest, ColoursComeOutFromZeroToOneAndLeaveTheBox) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {1, 2, 3, 4, 5, 6}, {65535, 0, 0, 0, 32768, 65535});
    Export e;
    e.box.Extend(Vector(9, 9, 9));
    e.out.assign(2, Vector());
    store.ExportPoints(e.out.data(), 2, e.box, 200, 1);
    EXPECT_EQ(e.out[0], Vector(1, 0, 0));
    EXPECT_EQ(e.out[1], Vector(0, 32768 / 65535.0, 1));
    EXPECT_EQ(e.box.min, Vector(9, 9, 9));
    EXPECT_EQ(e.box.valid, 1);
}

TEST_F(PointMappingTest, OtherWhatWritesNothing) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {1, 2, 3});
    Export e = ExportFrom(store, 1, 200, 7);
    EXPECT_EQ(e.out[0], Vector(-777));
}

// A query answered on a render's stage thread must not write what the main thread reads:
// the export derives the display fields into a copy and leaves the store as it was.
TEST_F(PointMappingTest, ExportLeavesTheStoredFramesAlone) {
    PointStore store;
    AddBlock(store, SurveyFrame(), {1, 2, 3});
    GeoFrame before = store.BlockAt(0)->frame;
    for (Int32 what : {0, 1}) ExportFrom(store, 1, 200, what);
    EXPECT_TRUE(SameBytes(store.BlockAt(0)->frame, before));
}

// A one-column or one-row cloud has a source extent of 0; its loader then also gives an
// infinite scale or aspect. None of it may turn into NaN or infinity. Without width the
// largest other extent gives the unit (display width / extent) on every axis, the width's and
// depth's centres at the box's centre; without any extent the point is at the centre. Every
// frame keeps its proportions: half the display size halves all three axes.
TEST_F(PointMappingTest, ZeroExtentsNeverGiveNaN) {
    const Float inf = std::numeric_limits<Float>::infinity();
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    struct Case {
        const char* name;
        Float right, top, maxZ, scale, aspect;
        Vector expect;
    } cases[] = {
        {"x extent 0: the depth's unit", 1000, 1000, 20, inf, inf, Vector(400, 4, 100)},
        {"x and y extent 0: the height's unit", 1000, 500, 20, inf, nan, Vector(20000, 200, 10000)},
        {"no extent at all", 1000, 500, 10, inf, nan, Vector(0, 0, 0)},
        {"y extent 0", 2000, 500, 20, 0.2, 0, Vector(100, 2, 0)},
        {"y extent 0, finite aspect", 2000, 500, 20, 0.2, 0.5, Vector(100, 2, 0)},
    };
    for (const Case& c : cases) {
        GeoFrame f = SurveyFrame();
        f.sourceRight = c.right;
        f.sourceTop = c.top;
        f.sourceMaxZ = c.maxZ;
        f.scale = c.scale;
        f.aspect = c.aspect;
        PointStore store;
        AddBlock(store, f, {2000, 20, 1000});
        Export e = ExportFrom(store, 1);
        EXPECT_EQ(e.out[0], c.expect) << c.name;
        EXPECT_TRUE(std::isfinite(e.box.min.x) && std::isfinite(e.box.max.z)) << c.name;
        const Vector half(c.expect.x / 2, c.expect.y / 2, c.expect.z / 2);
        EXPECT_EQ(ExportFrom(store, 1, 100).out[0], half) << c.name << ", size 100";
    }
}

}  // namespace
