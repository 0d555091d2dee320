// SPDX-License-Identifier: MIT
// The object's generated outputs, asked for as the host asks a generator while it evaluates
// the document: polygon with colour maps, hair guides, segmented spline, particles.

#include "object/outputs/outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_mapping.h"
#include "headless/libraries.h"
#include "point_object_support.h"
#include "point_test_support.h"
#include "sdk/generator.h"
#include "sdk/geometry.h"
#include "sdk/libraries.h"

namespace {

// One point as AddBlock writes it. Flag and colours default to 0, so a three-value initialiser
// gives an unflagged black point. Only bit 0 of the flag matters in the spline cases below.
struct TestPoint {
    Float32 x, y, z;
    UInt16 flag = 0;
    UInt16 red = 0, green = 0, blue = 0;
};

// Each test fills the object's store with AddBlock or AddLine. It then reads what the host gets
// back through Output or host->GeneratedObjects.
class OutputTest : public PointObjectTest {
  protected:
    // Refusals, shortened tables and removed libraries set through LibraryControl are global. They
    // are cleared here so they do not carry into the next test, before the base fixture tears down
    // the document.
    void TearDown() override {
        headless::LibraryControl::Reset();
        PointObjectTest::TearDown();
    }

    // Appends one block with the given points; code 0 keeps positions as they are.
    void AddBlock(const std::vector<TestPoint>& points, UInt16 code = 0) {
        // Positions and colours are interleaved triples, so point i fills indices 3i to 3i+2.
        // Flags hold one entry per point.
        TestBatch batch(static_cast<Int32>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            const TestPoint& p = points[i];
            Float32* at = batch.positions + 3 * i;
            at[0] = p.x, at[1] = p.y, at[2] = p.z;
            UInt16* c = batch.colours + 3 * i;
            c[0] = p.red, c[1] = p.green, c[2] = p.blue;
            batch.flags[i] = p.flag;
        }
        batch.frame.code = code;
        // AppendBlock answers 1 when the block was stored. A failed ASSERT inside this void helper
        // returns only from the helper, so the calling test goes on.
        ASSERT_EQ(Store().AppendBlock(batch), 1);
    }
    // n points along x, each with its own colour.
    void AddLine(Int32 n) {
        std::vector<TestPoint> points;
        // Point i lies at (i, 1, 2) with red i*60, green 65535-i and blue i. For example, point
        // 249 has red 14940, which the polygon test reads back as 14940/65535. Red stays within 16
        // bits while n is at most 1092.
        for (Int32 i = 0; i < n; ++i)
            points.push_back({static_cast<Float32>(i), 1.0f, 2.0f, 0, static_cast<UInt16>(i * 60),
                              static_cast<UInt16>(65535 - i), static_cast<UInt16>(i)});
        AddBlock(points);
    }

    // The mode goes in through the user-parameter path, then the host is asked for the generated
    // objects. Each call may rebuild or may return the cached result.
    BaseObject* Output(Int32 mode) {
        Change(PCLOUD_OUTPUT_MODE, mode);
        return host->GeneratedObjects(op);
    }
    // Returns a copy of the console lines. Tests compare the last one.
    std::vector<std::string> Console() { return host->Log().console; }
};

// Reads a variable tag's data as floats, one entry per point. A null data address gives an empty
// vector, so a size check fails instead of reading through null.
std::vector<Float32> MapEntries(BaseTag* tag) {
    auto* vt = static_cast<VariableTag*>(tag);
    auto* e = static_cast<Float32*>(vt->GetDataAddressW());
    return e ? std::vector<Float32>(e, e + vt->GetDataCount()) : std::vector<Float32>{};
}

// 1000 points at fraction 0.25 keep the first 250, the last being point 249 at (249, 1, 2). The
// first three tags must be the Red, Green and Blue vertex maps in that order. Each entry is its
// channel divided by 65535, e.g. green[3] = 65532/65535.
TEST_F(OutputTest, PolygonCarriesTheFirstPointsAndTheirColourMaps) {
    AddLine(1000);
    Change(PCLOUD_FRACTION, 0.25);
    auto* poly = static_cast<PolygonObject*>(Output(kOutputPolygon));
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->GetType(), Opolygon);
    ASSERT_EQ(poly->GetPointCount(), 250);
    EXPECT_EQ(poly->GetPointW()[249], Vector(249, 1, 2));
    std::vector<BaseTag*> tags = host->Tags(poly);
    ASSERT_GE(tags.size(), 3u);
    const char* names[] = {"Red", "Green", "Blue"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(host->NodeName(tags[c]), names[c]);
        EXPECT_EQ(host->NodeType(tags[c]), Tvertexmap);
    }
    std::vector<Float32> red = MapEntries(tags[0]), green = MapEntries(tags[1]);
    ASSERT_EQ(red.size(), 250u);
    EXPECT_EQ(red[249], static_cast<Float32>(249 * 60 / 65535.0));
    EXPECT_EQ(green[3], static_cast<Float32>((65535 - 3) / 65535.0));
    // The object's box follows the positions.
    EXPECT_EQ(Object().Box().max.x, 249.0);
}

// A fraction of 3 does not repeat points: 10 points stay 10, not 30. The third tag, the blue map,
// also has one entry per point.
TEST_F(OutputTest, FractionAboveOneTakesEveryPointOnce) {
    AddLine(10);
    Change(PCLOUD_FRACTION, 3.0);
    auto* poly = static_cast<PolygonObject*>(Output(kOutputPolygon));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->GetPointCount(), 10);
    EXPECT_EQ(MapEntries(host->Tags(poly)[2]).size(), 10u);
}

// With k = 0 the polygon output is a polygon object without points; a spline of no points
// has no point array, so the host gets a null object instead.
TEST_F(OutputTest, NoPointsGivesAnEmptyPolygonObjectAndNoSpline) {
    AddLine(10);
    Change(PCLOUD_FRACTION, 0.0);
    auto* poly = static_cast<PolygonObject*>(Output(kOutputPolygon));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->GetType(), Opolygon);
    EXPECT_EQ(poly->GetPointCount(), 0);
    // The fraction is still 0 here, so the spline is asked for with no points.
    BaseObject* spline = Output(kOutputSpline);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->GetType(), Onull);
}

// None of these mode values produces geometry. The host still receives a non-null object, of type
// Onull.
TEST_F(OutputTest, ModesWithoutGeometryAnswerANullObject) {
    AddLine(5);
    for (Int32 mode : {0, 2, 7, -1}) {
        BaseObject* out = Output(mode);
        ASSERT_NE(out, nullptr) << mode;
        EXPECT_EQ(out->GetType(), Onull) << mode;
    }
}

// Refusing the point tag allocation defeats both the polygon and the spline output. Each falls
// back to a null object rather than a null pointer.
TEST_F(OutputTest, RefusedOutputBecomesANullObject) {
    AddLine(5);
    host->Memory().FailTag("vartag", Tpoint);
    for (Int32 mode : {kOutputPolygon, kOutputSpline}) {
        BaseObject* out = Output(mode);
        ASSERT_NE(out, nullptr) << mode;
        EXPECT_EQ(out->GetType(), Onull) << mode;
    }
}

// Only the vertex map allocation is refused. The polygon is still built with its points, just
// without any vertex map tag.
TEST_F(OutputTest, RefusedVertexMapIsLeftOut) {
    AddLine(5);
    host->Memory().FailTag("vartag", Tvertexmap);
    auto* poly = static_cast<PolygonObject*>(Output(kOutputPolygon));
    ASSERT_EQ(poly->GetType(), Opolygon);
    EXPECT_EQ(poly->GetPointW()[4], Vector(4, 1, 2));
    EXPECT_EQ(poly->GetTag(Tvertexmap), nullptr);
}

// A second request with nothing changed returns the same pointer. A point-size change is
// display-only: the flag reads 1 after it, the host keeps the cached object, and that request
// leaves the flag at 0. A fraction change forces a rebuild: 20 × 0.5 gives 10 points.
TEST_F(OutputTest, CacheSurvivesNoChangeAndOneDisplayOnlyChange) {
    AddLine(20);
    BaseObject* first = Output(kOutputPolygon);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host->GeneratedObjects(op), first);
    Change(PCLOUD_POINT_SIZE, 3.0);
    EXPECT_EQ(Object().DisplayOnlyChanged(), 1);
    EXPECT_EQ(host->GeneratedObjects(op), first);
    EXPECT_EQ(Object().DisplayOnlyChanged(), 0);
    Change(PCLOUD_FRACTION, 0.5);
    auto* rebuilt = static_cast<PolygonObject*>(host->GeneratedObjects(op));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetPointCount(), 10);
}

// Each of the 4 points gets one guide of two points: the root at the point and the tip 0.01 higher
// in y. Guide 3 therefore fills indices 6 and 7. The hair object is executed exactly once.
TEST_F(OutputTest, HairGuidesRiseFromEveryPoint) {
    AddLine(4);
    BaseObject* hair = Output(kOutputHair);
    ASSERT_NE(hair, nullptr);
    ASSERT_EQ(hair->GetType(), Ohair);
    headless::HairGuideView guides = headless::HairGuidesOf(hair);
    ASSERT_EQ(guides.guideCount, 4);
    ASSERT_EQ(guides.pointsPerGuide, 2);
    EXPECT_EQ(guides.points[6], Vector(3, 1, 2));
    EXPECT_EQ(guides.points[7], Vector(3, 1 + 0.01, 2));
    EXPECT_EQ(headless::HairExecutions(hair), 1);
}

// When the host refuses to create the hair object, the output becomes a null object and the
// failure is written to the console.
TEST_F(OutputTest, HairThatCannotBeMadeSaysSo) {
    AddLine(4);
    headless::LibraryControl::RefuseObjects(Ohair);
    BaseObject* out = Output(kOutputHair);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetType(), Onull);
    EXPECT_EQ(Console().back(), "could not create hair");
}

// With the hair library's function table cut to length 0, the hair object is still made but
// receives no guides.
TEST_F(OutputTest, HairWithoutItsLibraryHasNoGuides) {
    AddLine(4);
    headless::LibraryControl::Shorten(LIBRARY_HAIR, 0);
    BaseObject* hair = Output(kOutputHair);
    ASSERT_EQ(hair->GetType(), Ohair);
    EXPECT_EQ(headless::HairGuidesOf(hair).guideCount, 0);
}

// With this temporary allocation refused, the hair keeps its 4 guides but their points stay
// unwritten. Guide 3's tip, index 7, is still the zero vector.
TEST_F(OutputTest, HairWithoutTemporaryMemoryKeepsUnwrittenGuides) {
    AddLine(4);
    host->Memory().FailTag("rerenderobject", 845);
    BaseObject* hair = Output(kOutputHair);
    ASSERT_EQ(hair->GetType(), Ohair);
    headless::HairGuideView guides = headless::HairGuidesOf(hair);
    EXPECT_EQ(guides.guideCount, 4);
    EXPECT_EQ(guides.points[7], Vector());
}

// The name becomes the test's suffix, and segmentLength is written to PCLOUD_SEGMENT_LENGTH.
struct SplineCase {
    const char* name;
    std::vector<TestPoint> points;
    Float segmentLength;
    std::vector<Int32> segments;  // empty: one segment, no tag
};

// Runs the OutputTest fixture once per SplineCase.
class SplineOutputTest : public OutputTest, public ::testing::WithParamInterface<SplineCase> {};

// The block has code 0, so positions reach the spline as stored. Point 1 is compared directly, and
// every segment must be open.
TEST_P(SplineOutputTest, SegmentsFollowFlagsAndGaps) {
    const SplineCase& c = GetParam();
    AddBlock(c.points);
    Change(PCLOUD_SEGMENT_LENGTH, c.segmentLength);
    auto* spline = static_cast<SplineObject*>(Output(kOutputSpline));
    ASSERT_EQ(spline->GetType(), Ospline);
    EXPECT_EQ(spline->GetSplineType(), 0);
    ASSERT_EQ(spline->GetPointCount(), static_cast<Int32>(c.points.size()));
    EXPECT_EQ(spline->GetPointW()[1], Vector(c.points[1].x, c.points[1].y, c.points[1].z));
    std::vector<Int32> counts;
    // With no segments the count is 0 and counts stays empty, matching the single-segment cases.
    for (Int32 i = 0; i < spline->GetSegmentCount(); ++i) {
        counts.push_back(spline->GetSegments()[i].cnt);
        EXPECT_FALSE(spline->GetSegments()[i].closed);
    }
    EXPECT_EQ(counts, c.segments);
}

// Traced cases. GapSplits: gaps of 1, 49 and 1 at length 10 split only at the 49 gap, giving {2,
// 2}. ShortGapsKeepOne: nothing exceeds 100, so no split. FirstGapNeverSplits: the 0→100 gap
// exceeds 10 yet does not split. FlagBitsSplit: bit 0 runs 0,0,1,1,0 split where it changes,
// giving {2, 2, 1}. OnlyBitZeroCounts: flags 2,0,3 have bit 0 as 0,0,1, giving {2, 1}.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplineOutputTest,
    ::testing::Values(
        SplineCase{"GapSplits", {{0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {51, 0, 0}}, 10, {2, 2}},
        SplineCase{"ShortGapsKeepOne", {{0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {51, 0, 0}}, 100, {}},
        SplineCase{"FirstGapNeverSplits", {{0, 0, 0}, {100, 0, 0}, {101, 0, 0}}, 10, {}},
        SplineCase{"FlagBitsSplit",
                   {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 0}},
                   10,
                   {2, 2, 1}},
        SplineCase{"OnlyBitZeroCounts", {{0, 0, 0, 2}, {1, 0, 0, 0}, {2, 0, 0, 3}}, 10, {2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first block (code 0) passes through unchanged; the second (code 1) goes through its own
// frame. The expected values are rebuilt from block 1's frame at the object's PCLOUD_SIZE with
// DisplayMapping, so the test follows the mapping without fixed numbers. A segment length of 1000
// keeps the point count independent of gaps.
TEST_F(OutputTest, SplineMapsEachBlockThroughItsOwnFrame) {
    AddBlock({{0, 0, 0}, {1, 0, 0}});
    AddBlock({{15, 0.5f, 40}, {12, 0, 35}}, 1);
    Change(PCLOUD_SEGMENT_LENGTH, 1000.0);
    auto* spline = static_cast<SplineObject*>(Output(kOutputSpline));
    ASSERT_EQ(spline->GetPointCount(), 4);
    PointBlock& coded = Block(1);
    coded.frame.DeriveDisplayFields(Data().GetFloat(PCLOUD_SIZE));
    DisplayMapping mapping(coded.frame);
    EXPECT_EQ(spline->GetPointW()[1], Vector(1, 0, 0));
    EXPECT_EQ(spline->GetPointW()[2], mapping.MapToVector(coded.positions));
    EXPECT_EQ(spline->GetPointW()[3], mapping.MapToVector(coded.positions + 3));
}

// Groups lists the document's particle groups. Linked reads the group held in the object's
// PCLOUD_PARTICLE_GROUP link.
class ParticleOutputTest : public OutputTest {
  protected:
    std::vector<GeListNode*> Groups() { return headless::ParticleGroups(doc); }
    GeListNode* Linked() { return Data().GetLink(PCLOUD_PARTICLE_GROUP, doc); }
};

// Particle output hands the host a null object and puts the particles into a group named after the
// object, which it links. Every particle gets life 1e15. At fraction 0.5 the rebuild refills the
// same group with 3 particles instead of adding a second group.
TEST_F(ParticleOutputTest, GroupIsMadeLinkedAndRefilled) {
    AddLine(6);
    op->SetName("Cloud");
    BaseObject* out = Output(kOutputParticles);
    ASSERT_EQ(out->GetType(), Onull);
    ASSERT_EQ(Groups().size(), 1u);
    GeListNode* group = Groups()[0];
    EXPECT_EQ(host->NodeName(group), "Cloud");
    EXPECT_EQ(Linked(), group);
    auto particles = headless::GroupParticles(doc, group);
    ASSERT_EQ(particles.size(), 6u);
    EXPECT_EQ(particles[5].position, Vector(5, 1, 2));
    EXPECT_EQ(particles[5].life, 1e15);
    // A rebuild replaces the particles rather than adding to them.
    Change(PCLOUD_FRACTION, 0.5);
    host->GeneratedObjects(op);
    EXPECT_EQ(headless::GroupParticles(doc, group).size(), 3u);
    EXPECT_EQ(Groups().size(), 1u);
}

// The test first inserts its own group already named "Cloud". The module does not adopt it: it
// makes a second group, links that one and fills only it, leaving the first empty.
TEST_F(ParticleOutputTest, GroupInFirstPlaceIsNotMatchedByName) {
    AddLine(2);
    op->SetName("Cloud");
    HostLibrary lib(LIBRARY_PARTICLES);
    BaseSceneHook* system = FindParticleSystem(doc);
    ASSERT_NE(system, nullptr);
    GeListNode* first = lib.Call<particlelib::NewGroup>(particlelib::kNewGroup,
                                                        static_cast<GeListNode*>(nullptr), system);
    lib.Run<particlelib::SetGroupName>(particlelib::kSetGroupName, first, "Cloud");
    lib.Run<particlelib::InsertGroup>(particlelib::kInsertGroup, system,
                                      static_cast<GeListNode*>(nullptr), first, 2);
    Output(kOutputParticles);
    ASSERT_EQ(Groups().size(), 2u);
    EXPECT_EQ(Linked(), Groups()[1]);
    EXPECT_EQ(headless::GroupParticles(doc, first).size(), 0u);
    EXPECT_EQ(headless::GroupParticles(doc, Groups()[1]).size(), 2u);
}

// Without the particle library, nothing is created or linked, and the host still gets a null
// object.
TEST_F(ParticleOutputTest, MissingLibraryChangesNothing) {
    AddLine(2);
    headless::LibraryControl::Remove(LIBRARY_PARTICLES);
    EXPECT_EQ(Output(kOutputParticles)->GetType(), Onull);
    EXPECT_TRUE(Groups().empty());
    EXPECT_EQ(Linked(), nullptr);
}

class EmitterOutputTest : public OutputTest {
  protected:
    // Only the first child counts, and only if it is an emitter. A user object in first place
    // therefore reads as no emitter.
    BaseObject* Emitter() {
        BaseObject* child = op->GetDown();
        return child && headless::IsEmitter(child) ? child : nullptr;
    }
};

// With 3 points, 0.7 gives 2.1, which the test expects to become 2. Red, green and blue words of
// 65535 arrive as colours passed through TransformColor with mode 1. Each particle starts with
// zero velocity, age 0, life 99999 and radius 0.2.
TEST_F(EmitterOutputTest, EmitterUnderTheObjectReceivesEveryPoint) {
    AddBlock({{1, 2, 3, 0, 65535, 0, 0}, {4, 5, 6, 0, 0, 65535, 0}, {7, 8, 9}});
    Change(PCLOUD_FRACTION, 0.7);  // k = 2
    BaseObject* out = Output(kOutputEmitter);
    ASSERT_EQ(out->GetType(), Onull);
    BaseObject* emitter = Emitter();
    ASSERT_NE(emitter, nullptr);
    BaseContainer* ec = emitter->GetDataInstance();
    EXPECT_EQ(ec->GetInt32(10080, -1), 0);
    EXPECT_EQ(ec->GetInt32(10020, -1), 2);
    EXPECT_EQ(ec->GetType(10175), ValueType::Bool);
    headless::EmitterView view = headless::EmitterOf(emitter);
    EXPECT_EQ(view.countFirst, 2);
    EXPECT_EQ(view.countSecond, 2);
    EXPECT_EQ(view.prepared, 16);
    EXPECT_EQ(view.updates, 1);
    ASSERT_EQ(view.particles.size(), 2u);
    const headless::XpParticleView& p = view.particles[1];
    EXPECT_EQ(p.position, Vector(4, 5, 6));
    EXPECT_EQ(p.colour, TransformColor(Vector(0, 1, 0), 1));
    EXPECT_EQ(p.velocity, Vector());
    EXPECT_EQ(p.life, 99999.0);
    EXPECT_EQ(p.age, 0.0);
    EXPECT_EQ(p.radius, 0.2);
    EXPECT_EQ(view.particles[0].colour, TransformColor(Vector(1, 0, 0), 1));
}

// At fraction 1/3 the rebuild sends one point to the same emitter, still the only child, instead
// of inserting another.
TEST_F(EmitterOutputTest, EmitterIsReusedWhileItIsTheFirstChild) {
    AddLine(3);
    Output(kOutputEmitter);
    BaseObject* emitter = Emitter();
    ASSERT_NE(emitter, nullptr);
    Change(PCLOUD_FRACTION, 1.0 / 3.0);
    host->GeneratedObjects(op);
    EXPECT_EQ(host->Children(op).size(), 1u);
    EXPECT_EQ(Emitter(), emitter);
    EXPECT_EQ(headless::EmitterOf(emitter).countSecond, 1);
}

// The user's own object as the first child is not the module's emitter: a new emitter goes
// before it, and the user's object is left as it was.
TEST_F(EmitterOutputTest, AFirstChildOfTheUsersIsLeftAndANewEmitterGoesBeforeIt) {
    AddLine(3);
    BaseObject* own = host->CreateObject(doc, Onull, op);
    own->SetName("mine");
    own->GetDataInstance()->SetInt32(10020, 77);
    Output(kOutputEmitter);
    std::vector<BaseObject*> children = host->Children(op);
    ASSERT_EQ(children.size(), 2u);
    ASSERT_TRUE(headless::IsEmitter(children[0]));
    EXPECT_EQ(headless::EmitterOf(children[0]).particles.size(), 3u);
    EXPECT_EQ(children[1], own);
    EXPECT_EQ(host->NodeName(own), "mine");
    EXPECT_EQ(own->GetDataInstance()->GetInt32(10020, -1), 77);
    // The new emitter's settings are written only to the new emitter. The user's object has no
    // entry at 10080 and keeps its own 77 at 10020.
    EXPECT_EQ(own->GetDataInstance()->GetType(10080), ValueType::None);
}

// Without the outside-particles library, no child is inserted and the output is still a null
// object.
TEST_F(EmitterOutputTest, MissingPlugInInsertsNothing) {
    AddLine(3);
    headless::LibraryControl::Remove(LIBRARY_OUTSIDE_PARTICLES);
    EXPECT_EQ(Output(kOutputEmitter)->GetType(), Onull);
    EXPECT_TRUE(host->Children(op).empty());
}

// The count step fails in two ways: by a failed count call, and by a function table cut to 872
// entries with fraction 0.5 (3 × 0.5 = 1.5, expected as 1). In both passes the console reports it,
// the emitter exists with 10020 written, and nothing is prepared. Reset at the end of each pass
// clears that pass's failure.
TEST_F(EmitterOutputTest, FailedCountLeavesTheEmitterUnfilled) {
    AddLine(3);
    for (int shortTable = 0; shortTable < 2; ++shortTable) {
        if (shortTable) {
            headless::LibraryControl::Shorten(LIBRARY_OUTSIDE_PARTICLES, 872);
            Change(PCLOUD_FRACTION, 0.5);
        } else {
            headless::LibraryControl::FailEmitterCount(true);
        }
        EXPECT_EQ(Output(kOutputEmitter)->GetType(), Onull);
        EXPECT_EQ(Console().back(), "cant set xp count");
        ASSERT_NE(Emitter(), nullptr);
        EXPECT_EQ(Emitter()->GetDataInstance()->GetInt32(10020, -1), shortTable ? 1 : 3);
        EXPECT_EQ(headless::EmitterOf(Emitter()).prepared, 0);
        headless::LibraryControl::Reset();
    }
}

}  // namespace
