// SPDX-License-Identifier: MIT
// The point-cloud object's lifecycle: registration, initial parameters, description,
// dimension, the falloff handle, scene save and reopen, and copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "object/draw/program_tables.h"
#include "object/outputs/outputs.h"
#include "point_object_support.h"
#include "point_test_support.h"
#include "temp_dir.h"

namespace {

using PointObjectLifecycleTest = PointObjectTest;

// The point object must be the first registration. Its resources supply a name, a description
// resource and an icon. Registering also builds the PointAttributes program table.
TEST_F(PointObjectLifecycleTest, RegisteredFirstWithItsResourceNameDescriptionAndIcon) {
    const auto& all = host->Registrations();
    ASSERT_FALSE(all.empty());
    const headless::RegisteredPlugin& p = all.front();
    EXPECT_EQ(p.id, ID_POINT_OBJECT);
    EXPECT_EQ(p.kind, PluginKind::Object);
    EXPECT_EQ(p.name, "Brumovis Point Cloud");
    EXPECT_EQ(p.info, 4);
    EXPECT_EQ(p.allocator, &AllocPointObject);
    EXPECT_TRUE(p.hasDescription);
    EXPECT_EQ(p.description, "Orenderrecord");
    EXPECT_TRUE(p.hasIcon);
    EXPECT_EQ(p.value1, 0);
    EXPECT_NE(PointAttributes, nullptr);
    // Exactly one allocation under this tag, which RefusedMemoryMakesNoObject shows is the
    // object's own: the fixture's object.
    EXPECT_EQ(host->Memory().Live("rerenderobject", 1061).size(), 1u);
}

// A module folder without res/: resource string 10000 is empty.
class NoResourceTest : public ModuleHostTest {
  protected:
    // An empty temporary folder, so the module finds no res folder and no resource strings.
    std::string ModuleFolder() const override { return dir.path().string(); }
    TempDir dir;
};

TEST_F(NoResourceTest, EmptyNameSkipsTheObjectAndItsTablesButNotTheRest) {
    // The tables are freed first. Otherwise the null checks below would only see tables left from
    // an earlier start.
    FreePointProgramTables();  // a start in an earlier test of this program built them
    host->EndModule();
    std::string error;
    // Reattaching from the empty folder registers the timer message but skips the object and its
    // program tables.
    ASSERT_TRUE(host->AttachModule(c4d_main, ModuleFolder(), &error)) << error;
    EXPECT_EQ(PointAttributes, nullptr);
    EXPECT_EQ(PointVaryings, nullptr);
    bool object = false, timer = false;
    for (const auto& p : host->Registrations()) {
        object = object || p.id == ID_POINT_OBJECT;
        timer = timer || p.id == ID_TIMER_MESSAGE;
    }
    EXPECT_FALSE(object);
    EXPECT_TRUE(timer);
    // With the object unregistered, creating one yields null.
    EXPECT_EQ(host->CreateObject(doc, ID_POINT_OBJECT), nullptr);
}

// Refusing the object's own allocation yields no object rather than a partial one.
TEST_F(PointObjectLifecycleTest, RefusedMemoryMakesNoObject) {
    host->Memory().FailTag("rerenderobject", 1061);
    EXPECT_EQ(host->CreateObject(doc, ID_POINT_OBJECT), nullptr);
}

// Parameters must come back in this order with these types, 23 entries and no more.
TEST_F(PointObjectLifecycleTest, InitialParametersInOrderWithTheirTypes) {
    struct Expected {
        Int32 id;
        ValueType type;
        double value;
    };
    const Expected table[] = {
        {PCLOUD_FALLOFF_ACTION, ValueType::Int32, 0},
        {PCLOUD_FALLOFF_RADIUS, ValueType::Float, 100},
        {PCLOUD_FRACTION, ValueType::Float, 1},
        {PCLOUD_RESERVED_1001, ValueType::Float, 0},
        {PCLOUD_POINT_SIZE, ValueType::Float, 1},
        {PCLOUD_RECORD_MODE, ValueType::Int32, 0},
        {PCLOUD_OUTPUT_MODE, ValueType::Int32, 0},
        {PCLOUD_SIZE, ValueType::Float, 200},
        {PCLOUD_SEGMENT_LENGTH, ValueType::Float, 10},
        {PCLOUD_THINNING, ValueType::Int32, 0},
        {PCLOUD_RESERVED_1011, ValueType::Int32, 0},
        {PCLOUD_COLOR_MODE, ValueType::Int32, 0},
        {PCLOUD_COLOR_INVERT, ValueType::Bool, 0},
        {PCLOUD_FALLOFF_TYPE, ValueType::Int32, 0},
        {PCLOUD_FALLOFF_POWER, ValueType::Float, 1},
        {PCLOUD_FALLOFF_POS, ValueType::Vector, 0},
        {PCLOUD_FALLOFF_ROT, ValueType::Vector, 0},
        {PCLOUD_LOAD_NTH, ValueType::Int32, 1},
        {PCLOUD_MAX_MILLIONS, ValueType::Int32, 60},
        {PCLOUD_MO_MIN, ValueType::Float, 0},
        {PCLOUD_MO_MAX, ValueType::Float, 100},
        {PCLOUD_MO_SCALE, ValueType::Float, 1},
        {PCLOUD_RESERVED_1016, ValueType::Int32, 0},
    };
    auto stored = host->Parameters(op);
    ASSERT_EQ(stored.size(), std::size(table));
    for (size_t k = 0; k < stored.size(); ++k) {
        SCOPED_TRACE(table[k].id);
        EXPECT_EQ(stored[k].id, table[k].id);
        EXPECT_EQ(stored[k].type, table[k].type);
        // Floats compare as floats, and vectors must be zero. Int32 and Bool values compare
        // through the integer field.
        if (table[k].type == ValueType::Float)
            EXPECT_EQ(stored[k].f, table[k].value);
        else if (table[k].type == ValueType::Vector)
            EXPECT_EQ(stored[k].v, Vector());
        else
            EXPECT_EQ(stored[k].i, table[k].value);
    }
}

TEST_F(PointObjectLifecycleTest, DescriptionOffersEveryParameterWithItsType) {
    const std::map<Int32, std::string> types = {
        {1505, "LONG"},   {1504, "REAL"},   {1000, "REAL"},   {1001, "REAL"},   {1006, "REAL"},
        {1004, "LONG"},   {1007, "LONG"},   {1009, "REAL"},   {1010, "REAL"},   {1100, "LONG"},
        {1011, "LONG"},   {1201, "LONG"},   {1202, "BOOL"},   {1506, "LONG"},   {1507, "REAL"},
        {1501, "VECTOR"}, {1502, "VECTOR"}, {1182, "LONG"},   {1181, "LONG"},   {1801, "REAL"},
        {1802, "REAL"},   {1803, "REAL"},   {1016, "LONG"},   {1002, "BUTTON"}, {1003, "BUTTON"},
        {1005, "LINK"},   {1012, "BUTTON"}, {1013, "BUTTON"}, {1014, "LONG"},   {1015, "BUTTON"},
        {1301, "STRING"}, {1302, "STRING"}, {1303, "STRING"}, {1600, "BUTTON"}, {1601, "STRING"},
        {1603, "STRING"}, {1604, "STRING"}, {1605, "STRING"}, {1606, "STRING"}, {1607, "STRING"},
        {1608, "STRING"},
    };
    std::map<Int32, std::string> described;
    // Keyed by id, so the comparison fails on any missing, extra or differently typed parameter.
    for (const auto& p : host->Describe(op)) described[p.id] = p.type;
    EXPECT_EQ(described, types);
}

TEST_F(PointObjectLifecycleTest, SegmentLengthShownOnlyForTheSplineOutput) {
    for (Int32 mode = 0; mode <= 6; ++mode) {
        Change(PCLOUD_OUTPUT_MODE, mode);
        // Starts as hidden, so a description lacking the entry counts as hidden rather than shown.
        bool hidden = true;
        for (const auto& p : host->Describe(op))
            if (p.id == PCLOUD_SEGMENT_LENGTH) hidden = p.hidden;
        // Of output modes 0 to 6, only mode 6 shows the segment length.
        EXPECT_EQ(hidden, mode != 6) << "output mode " << mode;
    }
}

TEST_F(PointObjectLifecycleTest, DimensionFollowsTheBoxOnceValid) {
    // The 9s make sure the call overwrites both outputs. Before any points the box is invalid and
    // both come back zero.
    Vector centre(9, 9, 9), half(9, 9, 9);
    Object().GetDimension(op, &centre, &half);
    EXPECT_EQ(centre, Vector());
    EXPECT_EQ(half, Vector());
    Object().GetDimension(op, nullptr, nullptr);  // either pointer may be null

    TestBatch batch(4);
    batch.frame.code = 0;  // positions pass unmapped
    ASSERT_TRUE(Store().AppendBlock(batch));
    // Changing the output mode regenerates the output, and that rebuilds the box the dimension
    // reads.
    Change(PCLOUD_OUTPUT_MODE, kOutputPolygon);  // the output rebuilds the box
    ASSERT_NE(host->GeneratedObjects(op), nullptr);
    ASSERT_TRUE(Object().Box().valid);
    Object().GetDimension(op, &centre, &half);
    const BoundingBox& box = Object().Box();
    // The centre is the box midpoint and the half size is half its extent. For example, min
    // (0,0,0) and max (4,2,2) give centre (2,1,1) and half (2,1,1).
    EXPECT_EQ(centre, (box.min + box.max) * 0.5);
    EXPECT_EQ(half, (box.max - box.min) * 0.5);
}

TEST_F(PointObjectLifecycleTest, HandleMovesTheFalloffCentre) {
    EXPECT_EQ(Object().GetHandleCount(op), 1);
    HandleInfo info;
    Object().SetHandle(op, 0, Vector(5, 0, -2), info);
    EXPECT_EQ(Data().GetVector(PCLOUD_FALLOFF_POS), Vector(5, 0, -2));
    // Handle indices other than 0 are ignored, so the falloff position keeps (5, 0, -2).
    Object().SetHandle(op, 1, Vector(7, 7, 7), info);  // only index 0 moves anything
    EXPECT_EQ(Data().GetVector(PCLOUD_FALLOFF_POS), Vector(5, 0, -2));
    Object().GetHandle(op, 0, info);
    EXPECT_EQ(info.position, Vector(5, 0, -2));
    EXPECT_EQ(info.type, 2);

    auto drawn = host->DrawHandles(op);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].position, Vector(5, 0, -2));
    EXPECT_EQ(drawn[0].kind, 3);
    EXPECT_EQ(drawn[0].flags, 0);
}

TEST_F(PointObjectLifecycleTest, SceneSaveAndReopenKeepThePoints) {
    // Two blocks of 3 and 5 points give 8 after reopening, each compared against the original's
    // block.
    TestBatch first(3), second(5, 40.0f);
    ASSERT_TRUE(Store().AppendBlock(first));
    ASSERT_TRUE(Store().AppendBlock(second));
    Change(PCLOUD_SIZE, 321.0);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(host->SaveScene(doc, dir.File("a.scn"), &error)) << error;
    BaseDocument* reopened = host->LoadScene(dir.File("a.scn"), &error);
    ASSERT_NE(reopened, nullptr) << error;
    auto objects = host->Objects(reopened);
    ASSERT_EQ(objects.size(), 1u);
    PointStore& store = Object(objects[0]).Store();
    EXPECT_EQ(store.TotalPointCount(), 8);
    ExpectSameStoredBlock(*store.BlockAt(0), *Store().BlockAt(0));
    ExpectSameStoredBlock(*store.BlockAt(1), *Store().BlockAt(1));
    EXPECT_EQ(objects[0]->GetDataInstance()->GetFloat(PCLOUD_SIZE), 321.0);
}

TEST_F(PointObjectLifecycleTest, CopyHasItsOwnPointsAndAFreshBox) {
    TestBatch batch(6);
    ASSERT_TRUE(Store().AppendBlock(batch));
    PointArrayQuery q;
    // The query makes the box valid. Its points are returned in host memory that the caller frees.
    op->Message(MSG_GET_POINT_POSITIONS, &q);  // makes the box valid
    HostFree(q.points);
    BaseObject* copy = op->GetClone(0);
    ASSERT_NE(copy, nullptr);
    PointStore& copied = Object(copy).Store();
    ASSERT_NE(copied.BlockAt(0), nullptr);
    // The copy holds its own positions array, a different pointer with equal contents.
    EXPECT_NE(copied.BlockAt(0)->positions, Store().BlockAt(0)->positions);
    ExpectSameStoredBlock(*copied.BlockAt(0), *Store().BlockAt(0));
    // The box is not copied: the clone starts invalid although the original's is valid.
    EXPECT_EQ(Object(copy).Box().valid, 0);
    BaseObject::Free(copy);
    EXPECT_EQ(Store().TotalPointCount(), 6);  // the original keeps its own
}

TEST_F(PointObjectLifecycleTest, RefusedCopyFailsTheClone) {
    TestBatch batch(6);
    ASSERT_TRUE(Store().AppendBlock(batch));
    // Each refused allocation makes the whole clone fail. The original keeps all 6 points.
    host->Memory().FailTag("dynarray", 1);  // the copy's groups cannot be made
    EXPECT_EQ(op->GetClone(0), nullptr);
    host->Memory().Reset();
    host->Memory().FailTag("glpoint", 312);  // a block's points cannot be copied
    EXPECT_EQ(op->GetClone(0), nullptr);     // no copy rather than one missing points
    EXPECT_EQ(Store().TotalPointCount(), 6);
}

}  // namespace
