// SPDX-License-Identifier: MIT
// The point-cloud object's messages: record buttons, parameter-change reactions and the
// geo lookup, the point queries, recorded render points and the voxel post on creation.

#include <gtest/gtest.h>

#include <cmath>

#include "display_mapping.h"
#include "loopback_server.h"
#include "object/loading/geo_lookup.h"
#include "point_block_arrays.h"
#include "point_object_support.h"
#include "point_test_support.h"
#include "prefs_ids.h"

namespace {

using ObjectMessagesTest = PointObjectTest;

TEST_F(ObjectMessagesTest, RecordButtonsSetTheModeAndQueueTheirCommand) {
    Press(PCLOUD_RECORD_BUTTON_1);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), 1);
    EXPECT_EQ(PendingCommand, 12163);
    Press(PCLOUD_RECORD_BUTTON_2);  // before the timer fires: replaces the command
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), 2);
    EXPECT_EQ(PendingCommand, 12099);
    // Two rounds of events run here, yet the host shows only the second button's command with
    // argument 0. The pending command is therefore a single slot that the later press overwrote,
    // not a queue. The empty file requests show that a record button never opens a file dialog.
    host->RunEvents(0);
    host->RunEvents(100);
    EXPECT_EQ(host->Commands(), (std::vector<std::pair<Int32, Int32>>{{12099, 0}}));
    EXPECT_TRUE(host->Log().fileRequests.empty());
}

TEST_F(ObjectMessagesTest, ButtonsOfAnObjectOutsideADocumentDoNothing) {
    // BaseObject::Alloc gives an object that no document holds. The test frees it itself at the
    // end.
    BaseObject* loose = BaseObject::Alloc(ID_POINT_OBJECT);
    ASSERT_NE(loose, nullptr);
    // A file answer is queued so that a load dialog could take it if one opened. The empty file
    // requests checked below therefore show that no dialog was asked for.
    host->Log().fileAnswers.push_back(std::string("/nonexistent.xyz"));
    host->PressButton(loose, PCLOUD_RECORD_BUTTON_1);
    host->PressButton(loose, PCLOUD_LOAD_FILE);
    EXPECT_EQ(PendingCommand, 0);
    EXPECT_TRUE(host->Log().fileRequests.empty());
    BaseObject::Free(loose);
}

// Each case changes one parameter on a fresh object. It then checks two separate marks: the
// object's display-only flag and the store's changed counter. Some ids set one mark, PCLOUD_SIZE
// sets only the store mark, and the falloff type, falloff power and fraction set neither.
TEST_F(ObjectMessagesTest, ParameterChangesMarkOnlyWhatTheyShould) {
    struct Case {
        Int32 id;
        bool displayOnly;
        bool storeChanged;
    };
    const Case cases[] = {
        {PCLOUD_POINT_SIZE, true, false},     {PCLOUD_THINNING, true, false},
        {PCLOUD_COLOR_INVERT, true, false},   {PCLOUD_COLOR_MODE, true, false},
        {PCLOUD_FALLOFF_RADIUS, true, false}, {PCLOUD_FALLOFF_ACTION, true, false},
        {PCLOUD_FALLOFF_TYPE, false, false},  {PCLOUD_FALLOFF_POWER, false, false},
        {PCLOUD_SIZE, false, true},           {PCLOUD_FRACTION, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BaseObject* fresh = host->CreateObject(doc, ID_POINT_OBJECT);
        // The counter is cleared after creation, so only the change below can raise it.
        Object(fresh).Store().changed = 0;
        HostValue v;
        v.type = ValueType::Int32;
        v.i = 1;
        // These ids are given a Float of 2.0. Every other id is given the Int32 1 set just above.
        if (c.id == PCLOUD_SIZE || c.id == PCLOUD_POINT_SIZE || c.id == PCLOUD_FRACTION ||
            c.id == PCLOUD_FALLOFF_RADIUS || c.id == PCLOUD_FALLOFF_POWER)
            v = HostValue{ValueType::Float, 0, 2.0, {}, nullptr, nullptr};
        host->ChangeParameter(fresh, c.id, v);
        EXPECT_EQ(Object(fresh).DisplayOnlyChanged(), c.displayOnly ? 1 : 0);
        EXPECT_EQ(Object(fresh).Store().changed, c.storeChanged ? 1 : 0);
    }
    // A vector parameter, the falloff position, is checked on the fixture's own object. It too
    // marks only the display.
    Change(PCLOUD_FALLOFF_POS, Vector(1, 2, 3));
    EXPECT_EQ(Object().DisplayOnlyChanged(), 1);
}

// The geo lookup against a geometry service on 127.0.0.1.
class GeoLookupMessageTest : public PointObjectTest {
  protected:
    // The route answers every projection request with the current `reply`. A test can therefore
    // change `reply` between lookups, as the failure test does. The world preferences then point
    // the geo service at the loopback server.
    void SetUp() override {
        PointObjectTest::SetUp();
        server.Routes().Get("/ArcGIS/rest/services/Geometry/GeometryServer/project",
                            [this](const httplib::Request&, httplib::Response& res) {
                                res.set_content(reply, "text/plain");
                            });
        ASSERT_TRUE(server.Start());
        AutoContainer prefs;
        prefs->SetString(PREFS_GEO_SERVICE, server.Address().c_str());
        host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
    }
    void TearDown() override {
        server.Stop();
        PointObjectTest::TearDown();
    }

    // The six geo texts in one fixed order: width, north, south, east, west, centre.
    std::vector<std::string> GeoTexts() {
        return {Text(PCLOUD_GEO_WIDTH), Text(PCLOUD_GEO_NORTH), Text(PCLOUD_GEO_SOUTH),
                Text(PCLOUD_GEO_EAST),  Text(PCLOUD_GEO_WEST),  Text(PCLOUD_GEO_CENTER)};
    }

    // The default reply holds two projected points, x/y pairs of (-122.5, 37.75) and (-122.25,
    // 37.5).
    std::string reply = "{\"geometries\":[{\"x\":-122.5,\"y\":37.75},{\"x\":-122.25,\"y\":37.5}]}";
    LoopbackServer server;
};

TEST_F(GeoLookupMessageTest, CodeOfAGeoReferencedStoreFillsTheSixTexts) {
    TestBatch batch(2);
    ASSERT_TRUE(Store().AppendBlock(batch));
    Change(PCLOUD_EPSG, "32633");
    // Worked example from the reply. North is the larger y, 37.75, and south is 37.5. East is the
    // larger x, -122.25, and west is -122.5. The centre is (37.625, -122.375). The width is the
    // great-circle distance along latitude 37.75 between the two x values, multiplied by 1000,
    // with 8 decimals.
    Float width = GreatCircleDistance(37.75, -122.5, 37.75, -122.25) * 1000.0;
    EXPECT_EQ(GeoTexts(), (std::vector<std::string>{String::FloatToString(width, -1, 8).c_str(),
                                                    "37.75000000", "37.50000000", "-122.25000000",
                                                    "-122.50000000", "  37.625 , -122.37500000"}));
    EXPECT_EQ(Object().DisplayOnlyChanged(), 1);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The EPSG code entered reaches the service as the inSR parameter.
    EXPECT_EQ(server.Requests()[0].params.find("inSR")->second, "32633");
}

TEST_F(GeoLookupMessageTest, NoCodeNoStoreOrAFailedProjectionEmptiesTheTexts) {
    TestBatch batch(2);
    Change(PCLOUD_EPSG, "32633");  // empty store
    EXPECT_EQ(GeoTexts(), std::vector<std::string>(6));
    ASSERT_TRUE(Store().AppendBlock(batch));
    Change(PCLOUD_EPSG, "32633");
    ASSERT_FALSE(Text(PCLOUD_GEO_NORTH).empty());
    // Before each bad code the texts are filled again with a valid code. An empty result thus
    // shows that the bad code clears filled texts, not merely that they stayed empty.
    for (const char* code : {"abc", "0", "-5", ""}) {
        Change(PCLOUD_EPSG, "32633");
        Change(PCLOUD_EPSG, code);
        EXPECT_EQ(GeoTexts(), std::vector<std::string>(6)) << code;
    }
    // A reply carrying an error object counts as a failed projection and empties the texts as
    // well.
    reply = "{\"error\":{}}";
    Change(PCLOUD_EPSG, "32633");
    EXPECT_EQ(GeoTexts(), std::vector<std::string>(6));
    EXPECT_EQ(Object().DisplayOnlyChanged(), 1);
}

class PointQueryTest : public PointObjectTest {
  protected:
    // Every query is expected to answer true. The failure case is tested separately with a direct
    // Message call.
    PointArrayQuery Ask(Int32 message) {
        PointArrayQuery q;
        EXPECT_TRUE(op->Message(message, &q));
        return q;
    }
};

TEST_F(PointQueryTest, EmptyStoreOrZeroFractionAnswersNothing) {
    for (Int32 message : {MSG_GET_POINT_COLORS, MSG_GET_POINT_POSITIONS}) {
        PointArrayQuery q = Ask(message);
        EXPECT_EQ(q.count, 0);
        EXPECT_EQ(q.points, nullptr);
    }
    TestBatch batch(10);
    ASSERT_TRUE(Store().AppendBlock(batch));
    Change(PCLOUD_FRACTION, 0.0);
    PointArrayQuery q = Ask(MSG_GET_POINT_POSITIONS);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.points, nullptr);
    // A null query pointer is still answered with true.
    EXPECT_TRUE(op->Message(MSG_GET_POINT_COLORS, nullptr));
}

TEST_F(PointQueryTest, FractionTakesTheFirstPointsInStoreOrder) {
    TestBatch a(1000), b(1, 7.0f);
    ASSERT_TRUE(Store().AppendBlock(a));
    ASSERT_TRUE(Store().AppendBlock(b));
    // 1001 points are stored and the fraction is 0.5, which gives 500.5; the answer is 500. All
    // 500 colours come from the first block in store order, so the single 7.0 point of block b is
    // never reached. The array lives in host memory under one tag, and the caller frees it with
    // HostFree.
    Change(PCLOUD_FRACTION, 0.5);
    PointArrayQuery q = Ask(MSG_GET_POINT_COLORS);
    ASSERT_EQ(q.count, 500);
    ASSERT_NE(q.points, nullptr);
    EXPECT_EQ(host->Memory().Live("rerenderobject", 1604).size(), 1u);
    for (Int32 i = 0; i < q.count; ++i)
        ASSERT_EQ(q.points[i], ColourToUnit(Store().BlockAt(0)->colours + 3 * i)) << i;
    HostFree(q.points);
}

TEST_F(PointQueryTest, FractionAboveOneIsHeldToTheStoredPoints) {
    TestBatch batch(10);
    ASSERT_TRUE(Store().AppendBlock(batch));
    // A fraction above one is held to the 10 stored points, while a NaN fraction answers no
    // points.
    Change(PCLOUD_FRACTION, 3.0);
    PointArrayQuery q = Ask(MSG_GET_POINT_POSITIONS);
    EXPECT_EQ(q.count, 10);
    HostFree(q.points);
    Change(PCLOUD_FRACTION, std::nan(""));
    EXPECT_EQ(Ask(MSG_GET_POINT_POSITIONS).count, 0);
}

// A query, which may come from a render's stage thread, leaves the object's own box as it was.
TEST_F(PointQueryTest, PositionsFollowTheDisplaySizeAndLeaveTheObjectsBox) {
    TestBatch batch(20);
    ASSERT_TRUE(Store().AppendBlock(batch));
    const BoundingBox before = Object().Box();
    PointArrayQuery small = Ask(MSG_GET_POINT_POSITIONS);
    Change(PCLOUD_SIZE, 400.0);
    PointArrayQuery q = Ask(MSG_GET_POINT_POSITIONS);
    ASSERT_EQ(q.count, 20);
    ASSERT_NE(small.points, nullptr);
    // Each query allocates its own array, so both results are live at once until the caller frees
    // them.
    EXPECT_EQ(host->Memory().Live("rerenderobject", 1629).size(), 2u);
    for (Int32 i = 0; i < q.count; ++i)
        EXPECT_FLOAT_EQ(q.points[i].x, 2 * small.points[i].x);  // the box twice as large
    ExpectSameBox(Object().Box(), before);
    HostFree(q.points);
    HostFree(small.points);
    q = Ask(MSG_GET_POINT_COLORS);
    ExpectSameBox(Object().Box(), before);
    HostFree(q.points);
}

// A query whose array could not be allocated answers false: the count without points is a
// failure, not an empty cloud.
TEST_F(PointQueryTest, RefusedArrayAnswersAFailure) {
    TestBatch batch(5);
    ASSERT_TRUE(Store().AppendBlock(batch));
    for (Int32 message : {MSG_GET_POINT_COLORS, MSG_GET_POINT_POSITIONS}) {
        // Only the tag of this message's array is refused. Reset then clears the refusal before
        // the next message.
        host->Memory().FailTag("rerenderobject", message == MSG_GET_POINT_COLORS ? 1604 : 1629);
        PointArrayQuery q;
        EXPECT_FALSE(op->Message(message, &q));
        EXPECT_EQ(q.count, 5);
        EXPECT_EQ(q.points, nullptr);
        host->Memory().Reset();
    }
}

// The record modes: which recorded batches an object takes, and what it does with them.
struct RecordCase {
    // once and mode are the record settings before the batch, and kind is the batch's kind.
    // appended and onceAfter are the expected block and record-once results. cloneAndUndo expects
    // a camera clone under the object and a closed undo group.
    Int32 once, mode, kind;
    bool appended;
    Int32 onceAfter;
    bool cloneAndUndo;
};

class RecordedPointsTest : public PointObjectTest,
                           public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordedPointsTest, AppendsWhenTheKindMatchesTheMode) {
    const RecordCase& c = GetParam();
    Data().SetInt32(PCLOUD_RECORD_ONCE, c.once);
    Data().SetInt32(PCLOUD_RECORD_MODE, c.mode);
    BaseObject* camera = host->CreateObject(doc, Ocamera);
    camera->SetName("Render Camera");
    TestBatch batch(4);
    batch.kind = c.kind;
    batch.frame.code = 0;
    batch.camera.cameraObject = camera;
    EXPECT_TRUE(op->Message(MSG_POINTS_RECORDED, &batch));
    EXPECT_EQ(BlockCount(), 0);  // taken on the main thread's next round of events
    host->RunEvents(0);
    EXPECT_EQ(BlockCount(), c.appended ? 1 : 0);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), c.onceAfter);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_MODE), c.mode);
    auto children = host->Children(op);
    auto groups = host->UndoGroups(doc);
    if (!c.cloneAndUndo) {
        EXPECT_TRUE(children.empty());
        EXPECT_TRUE(groups.empty());
        return;
    }
    // The clone carries the camera's name but is a new object, with exactly one tag of type 5629.
    // Its undo group records the object's change first and then the clone as new.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(host->NodeName(children[0]), "Render Camera");
    EXPECT_NE(children[0], camera);
    auto tags = host->Tags(children[0]);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(host->NodeType(tags[0]), 5629);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].closed);
    ASSERT_EQ(groups[0].steps.size(), 2u);
    EXPECT_EQ(groups[0].steps[0].type, UNDOTYPE_CHANGE);
    EXPECT_EQ(groups[0].steps[0].node, op);
    EXPECT_EQ(groups[0].steps[1].type, UNDOTYPE_NEW);
    EXPECT_EQ(groups[0].steps[1].node, children[0]);
}

// The table shows that a record-once value of 1 takes only kind 1 and is cleared to 0 after taking
// it. A value of 2 takes only kind 2 and stays set. A set record-once value decides over the
// standing mode. Only kind-1 batches bring a camera clone and undo group, and a value of 3 takes
// neither kind.
INSTANTIATE_TEST_SUITE_P(
    Modes, RecordedPointsTest,
    ::testing::Values(RecordCase{1, 0, 2, false, 1, false},  // once 1 ignores kind 2
                      RecordCase{1, 0, 1, true, 0, true},
                      RecordCase{0, 1, 1, true, 0, true},  // standing mode 1
                      RecordCase{2, 0, 2, true, 2, false}, RecordCase{0, 2, 2, true, 0, false},
                      RecordCase{2, 1, 1, false, 2, false},  // once wins over the mode
                      RecordCase{0, 0, 1, false, 0, false}, RecordCase{3, 0, 1, false, 3, false}));

// Under the standing mode 1 each batch is taken and the mode stays set. The two recordings give
// two clones, with the later one appended last, and two undo groups.
TEST_F(ObjectMessagesTest, SecondCameraCloneGoesLastUnderTheObject) {
    Data().SetInt32(PCLOUD_RECORD_MODE, 1);
    BaseObject* camera = host->CreateObject(doc, Ocamera);
    for (const char* name : {"first", "second"}) {
        camera->SetName(name);
        TestBatch batch(2);
        batch.kind = 1;
        batch.camera.cameraObject = camera;
        op->Message(MSG_POINTS_RECORDED, &batch);
        host->RunEvents(0);
    }
    auto children = host->Children(op);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(host->NodeName(children[1]), "second");
    EXPECT_EQ(host->UndoGroups(doc).size(), 2u);
}

// The queued copy of a recorded batch is freed once the object has appended it.
TEST_F(ObjectMessagesTest, AnAppliedRecordedBatchFreesItsCopy) {
    Data().SetInt32(PCLOUD_RECORD_MODE, 2);
    // Counts the live point arrays allocated at the fill-block line, which covers both the queued
    // copy and the stored block.
    auto copies = [&] { return host->Memory().Live("glpoint", kFillBlockLine).size(); };
    TestBatch batch(4);
    batch.kind = 2;
    op->Message(MSG_POINTS_RECORDED, &batch);
    EXPECT_EQ(copies(), 1u);  // the queued copy
    host->RunEvents(0);
    EXPECT_EQ(BlockCount(), 1);
    EXPECT_EQ(copies(), 1u);  // the stored block's arrays alone
}

// A render camera that left the document, and is gone, before the main thread takes the
// batch gives no clone and is not touched; the points are still appended.
TEST_F(ObjectMessagesTest, ACameraGoneBeforeTheBatchIsTakenGivesNoClone) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    BaseObject* camera = host->CreateObject(doc, Ocamera);
    TestBatch batch(3);
    batch.kind = 1;
    batch.camera.cameraObject = camera;
    op->Message(MSG_POINTS_RECORDED, &batch);
    // The camera is removed and freed after the batch is queued but before the events run. The
    // main thread must therefore check that the camera still exists before it clones.
    camera->Remove();
    BaseObject::Free(camera);
    host->RunEvents(0);
    EXPECT_EQ(BlockCount(), 1);
    EXPECT_TRUE(host->Children(op).empty());
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].steps.size(), 1u);  // the change step alone
}

TEST_F(ObjectMessagesTest, FailedRecordedAppendStillClearsTheModeAndClosesTheGroup) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    BaseObject* camera = host->CreateObject(doc, Ocamera);
    // The record-once value is still reset to 0 and the undo group is closed, holding only the
    // change step, even though no block was added.
    PointBatch empty;  // no points: the append is refused
    empty.kind = 1;
    empty.camera.cameraObject = camera;
    op->Message(MSG_POINTS_RECORDED, &empty);
    host->RunEvents(0);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), 0);
    EXPECT_TRUE(host->Children(op).empty());
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].closed);
    EXPECT_EQ(groups[0].steps.size(), 1u);
}

TEST_F(ObjectMessagesTest, CreationFromTheMenuWithoutTheVoxelPluginChangesNothing) {
    host.reset();
    host = std::make_unique<headless::Host>();
    // The host is rebuilt so that the voxel post's registration is refused before the module
    // attaches. Creating the object from the menu still succeeds but adds no video post.
    host->RefuseRegistration(ID_VOXEL_POST);
    std::string error;
    ASSERT_TRUE(host->AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR, &error)) << error;
    doc = host->NewDocument();
    BaseObject* made = host->CreateObjectFromMenu(doc, ID_POINT_OBJECT);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(host->VideoPosts(doc).empty());
}

TEST_F(ObjectMessagesTest, EachCreationFromTheMenuAppendsAVoxelPostLinkedToItsObject) {
    BaseObject* first = host->CreateObjectFromMenu(doc, ID_POINT_OBJECT);
    BaseObject* second = host->CreateObjectFromMenu(doc, ID_POINT_OBJECT);
    auto posts = host->VideoPosts(doc);
    ASSERT_EQ(posts.size(), 2u);
    for (BaseVideoPost* post : posts) EXPECT_EQ(post->GetType(), ID_VOXEL_POST);
    // The posts follow creation order, and each post's VOXEL_SOURCE link points to the object
    // whose creation added it.
    EXPECT_EQ(posts[0]->GetDataInstance()->GetLink(VOXEL_SOURCE, doc), first);
    EXPECT_EQ(posts[1]->GetDataInstance()->GetLink(VOXEL_SOURCE, doc), second);
}

}  // namespace
