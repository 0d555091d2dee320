// SPDX-License-Identifier: MIT
// The plain point records: fresh states, the box, the frame's display fields, a batch's
// arrays and its colour conversion.

#include "point_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "module_host.h"
#include "point_test_support.h"
#include "sdk/host_access.h"

namespace {

using PointRecordsTest = ModuleHostTest;

// A fresh batch has no arrays, kind -1 and count 0. Its frame starts at scale 1, aspect 1 and code
// 0. The box starts inverted at ±1e308 and invalid, so the first Extend sets both corners. The
// camera starts with an identity matrix and zeroed corner rays.
TEST(PointRecordsFresh, BatchBoxAndSnapshotStartAsDocumented) {
    PointBatch batch;
    EXPECT_EQ(batch.positions, nullptr);
    EXPECT_EQ(batch.normals, nullptr);
    EXPECT_EQ(batch.colours, nullptr);
    EXPECT_EQ(batch.flags, nullptr);
    EXPECT_EQ(batch.kind, -1);
    EXPECT_EQ(batch.count, 0);
    EXPECT_EQ(batch.frame.scale, 1.0);
    EXPECT_EQ(batch.frame.aspect, 1.0);
    EXPECT_EQ(batch.frame.code, 0);
    EXPECT_EQ(batch.box.min, Vector(1e308));
    EXPECT_EQ(batch.box.max, Vector(-1e308));
    EXPECT_EQ(batch.box.valid, 0);
    EXPECT_EQ(batch.camera.cameraObject, nullptr);
    EXPECT_EQ(batch.camera.matrix, Matrix());
    EXPECT_EQ(batch.camera.matrix.v2, Vector(0, 1, 0));
    for (const CornerRay& ray : batch.camera.rays) {
        EXPECT_EQ(ray.origin, Vector());
        EXPECT_EQ(ray.direction, Vector());
    }
}

TEST(BoundingBoxTest, FirstPointSetsBothCornersLaterOnesWiden) {
    BoundingBox box;
    box.Extend(Vector(1, 2, 3));
    EXPECT_EQ(box.min, Vector(1, 2, 3));
    EXPECT_EQ(box.max, Vector(1, 2, 3));
    EXPECT_EQ(box.valid, 1);
    box.Extend(Vector(0, 5, 3));
    EXPECT_EQ(box.min, Vector(0, 2, 3));
    EXPECT_EQ(box.max, Vector(1, 5, 3));
}

// Once the box is valid, a NaN component leaves that axis as it was, while the finite -7 still
// lowers min.y. Reset brings back the inverted corners and valid 0.
TEST(BoundingBoxTest, NotANumberChangesNothingOnceValid) {
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    BoundingBox box;
    box.Extend(Vector(1, 2, 3));
    box.Extend(Vector(nan, -7, nan));
    EXPECT_EQ(box.min, Vector(1, -7, 3));
    EXPECT_EQ(box.max, Vector(1, 2, 3));
    box.Reset();
    EXPECT_EQ(box.valid, 0);
    EXPECT_EQ(box.min, Vector(1e308));
}

// Each axis of the two points is sorted into min and max; for example, x values 5 and 1 give min 1
// and max 5. valid is never touched: it stays 0 on a fresh box and stays 1 once set.
TEST(BoundingBoxTest, SetBoxCornersSpansTheTwoPointsAndKeepsValid) {
    BoundingBox box;
    SetBoxCorners(box, 5, 0, -1, 1, 2, -3);
    EXPECT_EQ(box.min, Vector(1, 0, -3));
    EXPECT_EQ(box.max, Vector(5, 2, -1));
    EXPECT_EQ(box.valid, 0);
    box.valid = 1;
    SetBoxCorners(box, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(box.min, Vector(1, 1, 1));
    EXPECT_EQ(box.valid, 1);
}

// With size 200 the width is 200, and minX -100 centres it on 0. The depth is width × aspect =
// 100, with minZ -50. heightFactor is 2 at size 200 and 0.5 at size 50, so it scales with the
// size, while source fields such as sourceLeft are left alone.
TEST(GeoFrameTest, DeriveDisplayFieldsFromSizeScaleAndAspect) {
    GeoFrame f;
    f.aspect = 0.5;
    f.scale = 2;
    f.sourceLeft = 123;
    f.DeriveDisplayFields(200);
    EXPECT_EQ(f.displayMinX, -100);
    EXPECT_EQ(f.displayWidth, 200);
    EXPECT_EQ(f.displayMinZ, -50);
    EXPECT_EQ(f.displayDepth, 100);
    EXPECT_EQ(f.heightFactor, 2);
    EXPECT_EQ(f.sourceLeft, 123);  // stored fields stay
    f.DeriveDisplayFields(50);
    EXPECT_EQ(f.displayWidth, 50);
    EXPECT_EQ(f.heightFactor, 0.5);
}

// On a batch without arrays, ReleaseArrays only resets count and kind. For TestBatch's four
// arrays, the memory tracker must report nothing still live at the test's four allocation sites
// afterwards.
TEST_F(PointRecordsTest, ReleaseArraysFreesEveryArrayAndResetsCountAndKind) {
    PointBatch fresh;
    fresh.ReleaseArrays();
    EXPECT_EQ(fresh.count, 0);
    EXPECT_EQ(fresh.kind, -1);

    TestBatch batch(4);
    batch.kind = 2;
    Vector corner = batch.box.max;
    batch.ReleaseArrays();
    EXPECT_EQ(batch.positions, nullptr);
    EXPECT_EQ(batch.normals, nullptr);
    EXPECT_EQ(batch.colours, nullptr);
    EXPECT_EQ(batch.flags, nullptr);
    EXPECT_EQ(batch.count, 0);
    EXPECT_EQ(batch.kind, -1);
    EXPECT_EQ(batch.box.max, corner);  // frame, box and camera stay
    EXPECT_EQ(batch.frame.code, 1);
    for (int line = 1; line <= 4; ++line) EXPECT_TRUE(host->Memory().Live("test", line).empty());
}

// HasArrays answers 1 only when positions, normals and colours are all set. Flags are never
// checked.
TEST(PointBatchTest, HasArraysNeedsPositionsColoursAndNormalsButNotFlags) {
    Float32 p[3] = {}, n[3] = {};
    UInt16 c[3] = {};
    PointBatch batch;
    EXPECT_EQ(batch.HasArrays(), 0);
    batch.positions = p;
    batch.normals = n;
    EXPECT_EQ(batch.HasArrays(), 0);
    batch.colours = c;
    EXPECT_EQ(batch.HasArrays(), 1);
    batch.normals = nullptr;
    EXPECT_EQ(batch.HasArrays(), 0);
}

// The stub answers (0.5, 0.25, 1.0) for every call. An empty batch makes no call, while two points
// make two, the last with point 1's words (1, 2, 3)/65535 and the mode passed through. Results are
// truncated back to words: 0.5 × 65535 = 32767.5 becomes 32767, and 0.25 gives 16383.
TEST_F(PointRecordsTest, ConvertColoursMakesOneHostCallPerPointAndNoneForAnEmptyBatch) {
    StubbedColourConversion stub(Vector(0.5, 0.25, 1.0));
    PointBatch empty;
    empty.ConvertColours(2);
    EXPECT_EQ(stub.calls_, 0);

    UInt16 colours[6] = {65535, 0, 32768, 1, 2, 3};
    PointBatch batch;
    batch.colours = colours;
    batch.count = 2;
    batch.ConvertColours(2);
    EXPECT_EQ(stub.calls_, 2);
    EXPECT_EQ(stub.lastMode_, 2);
    EXPECT_EQ(stub.lastIn_, Vector(1 / 65535.0, 2 / 65535.0, 3 / 65535.0));
    EXPECT_EQ(colours[0], 32767);  // 0.5 x 65535, truncated
    EXPECT_EQ(colours[1], 16383);
    EXPECT_EQ(colours[2], 65535);
}

// Results below 0 and NaN give 0, while results above 1 and infinity give 65535. A result just
// under 1 truncates to 65534 instead of rounding up.
TEST_F(PointRecordsTest, ConvertColoursClampsResultsOutsideZeroToOne) {
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    struct Case {
        Float in;
        UInt16 word;
    } cases[] = {{-0.25, 0},          {1.5, 65535}, {1e300, 65535},
                 {-1e300, 0},         {nan, 0},     {std::numeric_limits<Float>::infinity(), 65535},
                 {1.0 - 1e-12, 65534}};
    for (const Case& c : cases) {
        StubbedColourConversion stub(Vector(c.in));
        UInt16 colours[3] = {1, 2, 3};
        PointBatch batch;
        batch.colours = colours;
        batch.count = 1;
        batch.ConvertColours(2);
        EXPECT_EQ(colours[0], c.word) << c.in;
        EXPECT_EQ(colours[2], c.word) << c.in;
    }
}

// With the host's own conversion in mode 2, the ends 65535 and 0 stay fixed, while 32768 lands
// between a sixth and a quarter of full scale.
TEST_F(PointRecordsTest, ConvertColoursWithTheHostTurnsSrgbIntoLinear) {
    UInt16 colours[3] = {65535, 0, 32768};
    PointBatch batch;
    batch.colours = colours;
    batch.count = 1;
    batch.ConvertColours(2);
    EXPECT_EQ(colours[0], 65535);
    EXPECT_EQ(colours[1], 0);
    EXPECT_LT(colours[2], 65535 / 4);  // mid grey darkens to about a fifth
    EXPECT_GT(colours[2], 65535 / 6);
}

}  // namespace
