// SPDX-License-Identifier: MIT
// Colour modes and falloff sizes read from a point-cloud object's parameters.

#include "object/voxel/color_falloff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "point_object_support.h"
#include "point_test_support.h"

namespace {

// Sets the mode and invert parameters on the object, then recolours a copy of the colours in place
// and returns it.
class ColourModeTest : public PointObjectTest {
  protected:
    std::vector<Vector> Apply(Int32 mode, bool invert, std::vector<Vector> colours,
                              const std::vector<Vector>& positions,
                              const BoundingBox* box = nullptr) {
        Data().SetInt32(PCLOUD_COLOR_MODE, mode);
        Data().SetBool(PCLOUD_COLOR_INVERT, invert);
        ApplyColorMode(op, static_cast<Int32>(colours.size()), colours.data(), positions.data(),
                       box);
        return colours;
    }
};

// Modes 1, 2 and 3 spread red, green or blue to all three channels. Mode 0 and the values 6, -3
// and 9 leave the colour as given.
TEST_F(ColourModeTest, ChannelModesGiveGreys) {
    std::vector<Vector> in{{0.2, 0.5, 0.75}};
    std::vector<Vector> at{{0, 0, 0}};
    struct Case {
        Int32 mode;
        Vector expected;
    };
    for (const Case& c : {Case{1, Vector(0.2)}, Case{2, Vector(0.5)}, Case{3, Vector(0.75)},
                          Case{0, Vector(0.2, 0.5, 0.75)}, Case{6, Vector(0.2, 0.5, 0.75)},
                          Case{-3, Vector(0.2, 0.5, 0.75)}, Case{9, Vector(0.2, 0.5, 0.75)}}) {
        EXPECT_EQ(Apply(c.mode, false, in, at)[0], c.expected) << "mode " << c.mode;
    }
}

// Mode 4 multiplies the sum by 0.3333333 instead of dividing by 3, so white gives 0.9999999, not
// 1.
TEST_F(ColourModeTest, GreyMeanUsesTheSevenDigitThird) {
    Float v = ((1.0 + 1.0) + 1.0) * 0.3333333;
    EXPECT_EQ(Apply(4, false, {{1, 1, 1}}, {{0, 0, 0}})[0], Vector(v));
    EXPECT_LT(v, 1.0);
}

// Inversion is 1 - c applied after the mode. With mode 0, (0.25, 0.5, 1) becomes (0.75, 0.5, 0).
// Mode 1's grey 0.25 becomes 0.75. Mode 6 passes the colour through and then inverts it.
TEST_F(ColourModeTest, InversionFollowsEveryMode) {
    EXPECT_EQ(Apply(0, true, {{0.25, 0.5, 1}}, {{0, 0, 0}})[0], Vector(0.75, 0.5, 0));
    EXPECT_EQ(Apply(1, true, {{0.25, 0.5, 1}}, {{0, 0, 0}})[0], Vector(0.75));
    EXPECT_EQ(Apply(6, true, {{0.25, 0.5, 1}}, {{0, 0, 0}})[0], Vector(0.75, 0.5, 0));
}

// Mode 5 ignores the input colour. Without a box, the heights span the positions' y range, 2 to
// 12, so y maps to (y - 2) / 10: 2 gives 0, 4 gives 0.2, 12 gives 1, 7 gives 0.5. The inverted
// check uses 0.5, which is its own inverse.
TEST_F(ColourModeTest, HeightRampSpansThePositionsWithoutABox) {
    std::vector<Vector> positions{{9, 2, 0}, {0, 4, 0}, {0, 12, 7}, {0, 7, 0}};
    auto out = Apply(5, false, std::vector<Vector>(4, Vector(0.3)), positions);
    EXPECT_EQ(out[0], Vector(0.0));
    EXPECT_EQ(out[1], Vector(0.2));
    EXPECT_EQ(out[2], Vector(1.0));
    EXPECT_EQ(out[3], Vector(0.5));
    EXPECT_EQ(Apply(5, true, std::vector<Vector>(4, Vector(0.3)), positions)[3], Vector(0.5));
}

// The box's y range 10..20 sets the ramp. Heights outside it clamp: 5 gives 0, 15 gives 0.5, 25
// gives 1.
TEST_F(ColourModeTest, HeightRampClampsToAGivenBox) {
    BoundingBox box;
    box.Extend(Vector(0, 10, 0));
    box.Extend(Vector(0, 20, 0));
    auto out = Apply(5, false, std::vector<Vector>(3, Vector()),
                     {{0, 5, 0}, {0, 15, 0}, {0, 25, 0}}, &box);
    EXPECT_EQ(out[0], Vector(0.0));
    EXPECT_EQ(out[1], Vector(0.5));
    EXPECT_EQ(out[2], Vector(1.0));
}

// When all points share one height the range is zero, and every point becomes white.
TEST_F(ColourModeTest, OneHeightGivesWhite) {
    auto out = Apply(5, false, std::vector<Vector>(2, Vector(0.4)), {{0, 3, 0}, {1, 3, 5}});
    EXPECT_EQ(out[0], Vector(1.0));
    EXPECT_EQ(out[1], Vector(1.0));
}

// A default-constructed box is invalid. The ramp then collapses to a step: heights below 0 give 0,
// while 0 and above give 1.
TEST_F(ColourModeTest, AnInvalidBoxSplitsAtZeroHeight) {
    BoundingBox invalid;
    auto out = Apply(5, false, std::vector<Vector>(3, Vector(0.4)),
                     {{0, -1, 0}, {0, 0, 0}, {0, 8, 0}}, &invalid);
    EXPECT_EQ(out[0], Vector(0.0));
    EXPECT_EQ(out[1], Vector(1.0));
    EXPECT_EQ(out[2], Vector(1.0));
}

// A count of zero or below reads and writes nothing.
TEST_F(ColourModeTest, NoPointsNoChange) {
    Data().SetInt32(PCLOUD_COLOR_MODE, 1);
    Vector colour(0.1, 0.2, 0.3);
    Vector position;
    ApplyColorMode(op, 0, &colour, &position, nullptr);
    ApplyColorMode(op, -5, &colour, &position, nullptr);
    EXPECT_EQ(colour, Vector(0.1, 0.2, 0.3));
}

// Point size 4 is the full size, so a kept point shows as 4 and a cut one as 0.
class FalloffTest : public PointObjectTest {
  protected:
    void SetFalloff(Int32 type, Int32 action, Float radius, Float power) {
        Data().SetFloat(PCLOUD_POINT_SIZE, 4.0);
        Data().SetInt32(PCLOUD_FALLOFF_TYPE, type);
        Data().SetInt32(PCLOUD_FALLOFF_ACTION, action);
        Data().SetFloat(PCLOUD_FALLOFF_RADIUS, radius);
        Data().SetFloat(PCLOUD_FALLOFF_POWER, power);
    }
    // Sizes start as a value no rule gives, so an unwritten size shows.
    std::vector<Float32> Sizes(const std::vector<Vector>& positions, BaseObject* camera = nullptr) {
        std::vector<Float32> sizes(positions.size(), -7.0f);
        ComputeFalloffSizes(op, static_cast<Int32>(positions.size()), positions.data(),
                            sizes.data(), camera);
        return sizes;
    }
};

// Type 0 is a sphere and action 1 cuts. Around (1,1,1) with radius 10, distances 0 and 9.5 keep
// size 4, while exactly 10 and 39 give 0, so the boundary itself is cut.
TEST_F(FalloffTest, SphereCutKeepsPointsInsideTheRadius) {
    SetFalloff(0, 1, 10, 1);
    Data().SetVector(PCLOUD_FALLOFF_POS, Vector(1, 1, 1));
    auto s = Sizes({{1, 1, 1}, {1, 10.5, 1}, {1, 11, 1}, {1, 1, 40}});
    EXPECT_EQ(s, (std::vector<Float32>{4, 4, 0, 0}));
}

// Action 2 scales. The numbers fit size × (1 - d / r)^power: distance 5 gives (0.5)² × 4 = 1,
// distance 0 gives 4, and distance 20, past the radius, gives 0.
TEST_F(FalloffTest, SphereScaleRaisesTheRampToThePower) {
    SetFalloff(0, 2, 10, 2);
    auto s = Sizes({{0, 5, 0}, {0, 0, 0}, {20, 0, 0}});
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[1], 4.0f);
    EXPECT_EQ(s[2], 0.0f);
}

// With power 0, both cut and scale keep full size, even 50 units outside a radius of 10.
TEST_F(FalloffTest, PowerZeroKeepsEveryPoint) {
    for (Int32 action : {1, 2}) {
        SetFalloff(0, action, 10, 0);
        EXPECT_EQ(Sizes({{0, 0, 0}, {50, 0, 0}}), (std::vector<Float32>{4, 4})) << action;
    }
}

// Action 0 ignores the falloff shape entirely.
TEST_F(FalloffTest, ActionNoneGivesThePlainSizeForEveryType) {
    for (Int32 type : {0, 1, 2}) {
        SetFalloff(type, 0, 10, 1);
        EXPECT_EQ(Sizes({{0, -50, 0}, {50, 0, 0}}), (std::vector<Float32>{4, 4})) << type;
    }
}

// Type 7 matches no shape, and every point gets the plain size.
TEST_F(FalloffTest, UnknownTypeWritesThePlainSize) {
    SetFalloff(7, 1, 10, 1);
    EXPECT_EQ(Sizes({{0, -50, 0}, {50, 0, 0}}), (std::vector<Float32>{4, 4}));
}

// Type 1 measures only y - 2 from the centre. y 4.5 gives 2.5, so (1 - 0.25) × 4 = 3. y -20 lies
// below the plane and keeps 4. y 40 is 38 above, past the radius, and gives 0.
TEST_F(FalloffTest, HorizontalPlaneMeasuresHeightAboveTheCentre) {
    SetFalloff(1, 2, 10, 1);
    Data().SetVector(PCLOUD_FALLOFF_POS, Vector(100, 2, -30));
    auto s = Sizes({{0, 2, 0}, {5, 4.5, 9}, {0, -20, 0}, {0, 40, 0}});
    EXPECT_EQ(s, (std::vector<Float32>{4, 3, 4, 0}));
}

// With radius 0, a point just below the plane is cut, while points on or above it keep size 4.
TEST_F(FalloffTest, RadiusZeroCutsBehindThePlane) {
    SetFalloff(1, 1, 0, 1);
    EXPECT_EQ(Sizes({{0, -0.5, 0}, {0, 0, 0}, {0, 3, 0}}), (std::vector<Float32>{0, 4, 4}));
}

// A rotation of pi / 2 in the third component turns the normal onto the x axis. Only x decides,
// whatever y is: -1 is cut and 1 is kept.
TEST_F(FalloffTest, BankTurnsThePlaneNormalToX) {
    SetFalloff(1, 1, 0, 1);
    Data().SetVector(PCLOUD_FALLOFF_ROT, Vector(0, 0, std::numbers::pi / 2));
    EXPECT_EQ(Sizes({{-1, 50, 0}, {1, -50, 0}}), (std::vector<Float32>{0, 4}));
}

TEST_F(FalloffTest, CameraPlaneFacesTheCamera) {
    SetFalloff(2, 1, 0, 1);
    // The camera is a real object in the document, so its global matrix can be set.
    BaseObject* camera = host->CreateObject(doc, Ocamera);
    ASSERT_NE(camera, nullptr);
    Matrix m;
    m.off = Vector(0, 0, -100);
    camera->SetMg(m);
    // The plane through the centre faces -z: points towards the camera stay.
    EXPECT_EQ(Sizes({{0, 0, -5}, {0, 0, 5}}, camera), (std::vector<Float32>{4, 0}));
    // A camera at the object's origin gives no normal: every distance is 0.
    camera->SetMg(Matrix());
    EXPECT_EQ(Sizes({{0, 0, -5}, {0, 0, 5}}, camera), (std::vector<Float32>{4, 4}));
}

// Type 2 without a camera uses the rotation's normal, which is y with no rotation: y -1 is cut and
// y 1 is kept.
TEST_F(FalloffTest, CameraPlaneWithoutACameraKeepsTheRotationNormal) {
    SetFalloff(2, 1, 0, 1);
    EXPECT_EQ(Sizes({{0, -1, 0}, {0, 1, 0}}), (std::vector<Float32>{0, 4}));
}

// A count of 0 or -1 leaves the size array untouched.
TEST_F(FalloffTest, NoPointsNoSize) {
    SetFalloff(0, 0, 10, 1);
    Float32 size = -7.0f;
    Vector position;
    ComputeFalloffSizes(op, 0, &position, &size, nullptr);
    ComputeFalloffSizes(op, -1, &position, &size, nullptr);
    EXPECT_EQ(size, -7.0f);
}

}  // namespace
