// SPDX-License-Identifier: MIT
// Polygon and spline objects with their variable tags, as generators and the modelling
// commands make and read them.

#include "sdk/geometry.h"

#include <gtest/gtest.h>

#include "headless/libraries.h"
#include "host_fixture.h"

namespace {

using GeometryTest = HostTest;

// Three points are allocated, and a write through GetPointW is seen by a later GetPointW.
TEST_F(GeometryTest, PolygonObjectHoldsWritablePoints) {
    PolygonObject* op = PolygonObject::Alloc(3, 0);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetType(), Opolygon);
    ASSERT_EQ(op->GetPointCount(), 3);
    Vector* p = op->GetPointW();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], Vector());  // new points start at the origin
    p[1] = Vector(1, 2, 3);
    EXPECT_EQ(op->GetPointW()[1], Vector(1, 2, 3));
    BaseObject* free = op;
    BaseObject::Free(free);
}

// A polygon object with zero points has no point array, so GetPointW gives null.
TEST_F(GeometryTest, EmptyPolygonObjectHasNoPointArray) {
    PolygonObject* op = PolygonObject::Alloc(0, 0);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetPointCount(), 0);
    EXPECT_EQ(op->GetPointW(), nullptr);
    BaseObject* free = op;
    BaseObject::Free(free);
}

// With the point tag's memory refused, both polygon and spline allocation fail as a whole rather
// than returning an object without points.
TEST_F(GeometryTest, RefusedPointMemoryRefusesTheObject) {
    host->Memory().FailTag("vartag", Tpoint);
    EXPECT_EQ(PolygonObject::Alloc(4, 0), nullptr);
    EXPECT_EQ(SplineObject::Alloc(4, 0), nullptr);
    host->Memory().Reset();
    // After Reset, refusing the spline type alone also makes SplineObject::Alloc give null.
    headless::LibraryControl::RefuseObjects(Ospline);
    EXPECT_EQ(SplineObject::Alloc(4, 0), nullptr);
}

// The last argument names the tag to insert after: null puts red first, green goes after red and
// blue after green, giving red, green, blue.
TEST_F(GeometryTest, VariableTagsGoWhereTheyAreInserted) {
    PolygonObject* op = PolygonObject::Alloc(2, 0);
    ASSERT_NE(op, nullptr);
    VariableTag* red = MakeVariableTag(op, Tvertexmap, 2, nullptr);
    VariableTag* green = MakeVariableTag(op, Tvertexmap, 2, red);
    VariableTag* blue = MakeVariableTag(op, Tvertexmap, 2, green);
    ASSERT_TRUE(red && green && blue);
    red->SetName("Red");
    green->SetName("Green");
    blue->SetName("Blue");
    std::vector<BaseTag*> tags = host->Tags(op);
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[0], red);
    EXPECT_EQ(tags[1], green);
    EXPECT_EQ(tags[2], blue);
    // The tag's entry count follows the count passed in, 2 here, matching the two points.
    EXPECT_EQ(blue->GetDataCount(), 2);
    // Blue's second entry is set to 0.5 so the clone below has a value to carry.
    static_cast<Float32*>(blue->GetDataAddressW())[1] = 0.5f;

    // A clone carries the entries, in its own memory.
    BaseObject* copy = op->GetClone(0);
    ASSERT_NE(copy, nullptr);
    auto* copiedBlue = static_cast<VariableTag*>(host->Tags(copy)[2]);
    EXPECT_EQ(copiedBlue->GetName().c_str(), std::string("Blue"));
    EXPECT_NE(copiedBlue->GetDataAddressW(), blue->GetDataAddressW());
    EXPECT_EQ(static_cast<Float32*>(copiedBlue->GetDataAddressW())[1], 0.5f);
    BaseObject::Free(copy);
    BaseObject* free = op;
    BaseObject::Free(free);
}

// Refused tag memory, and a type that is not a variable tag, both give null instead of a tag.
TEST_F(GeometryTest, RefusedTagMemoryGivesNoTag) {
    PolygonObject* op = PolygonObject::Alloc(2, 0);
    ASSERT_NE(op, nullptr);
    host->Memory().FailTag("vartag", Tvertexmap);
    EXPECT_EQ(MakeVariableTag(op, Tvertexmap, 2, nullptr), nullptr);
    EXPECT_EQ(MakeVariableTag(op, 5999, 2, nullptr), nullptr);  // not a variable tag type
    BaseObject* free = op;
    BaseObject::Free(free);
}

// A new spline has type 0 and no segments; the segment count comes from the Tsegment tag's
// entries.
TEST_F(GeometryTest, SplineKeepsItsTypeAndSegments) {
    SplineObject* spline = SplineObject::Alloc(5, 0);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->GetType(), Ospline);
    EXPECT_EQ(spline->GetSplineType(), 0);
    EXPECT_EQ(spline->GetSegmentCount(), 0);
    VariableTag* tag = MakeVariableTag(spline, Tsegment, 2, nullptr);
    ASSERT_NE(tag, nullptr);
    auto* segments = static_cast<Segment*>(tag->GetDataAddressW());
    segments[0] = {3, false};
    segments[1] = {2, false};
    // Two segments of 3 and 2 points account for all 5 points allocated.
    ASSERT_EQ(spline->GetSegmentCount(), 2);
    EXPECT_EQ(spline->GetSegments()[0].cnt, 3);
    EXPECT_EQ(spline->GetSegments()[1].cnt, 2);
    BaseObject* free = spline;
    BaseObject::Free(free);
}

}  // namespace
