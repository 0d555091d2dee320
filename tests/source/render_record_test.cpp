// SPDX-License-Identifier: MIT
// The render record driven stage by stage as a render drives it: render kinds, the engine
// check, pixel samples, the batch that reaches the object on the main thread, and the
// recorder's enabled state across renders.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "headless/render_context.h"
#include "point_object_support.h"
#include "sdk/render_context.h"
#include "videopost/render_record_buffer.h"
#include "videopost/vprenderrecord.h"

namespace {

// One pixel as handed to ExecutePixel. The defaults make a hit: normal up, distance 10, colour
// inside 0..1, and a ray present. Tests turn a pixel into a miss with a distance of 1000000 or
// more, or by clearing hasRay. Either one yields no sample.
struct Pixel {
    Vector point;
    Vector normal{0, 1, 0};
    Float distance = 10.0;
    Float32 colour[3] = {0.5f, 0.25f, 1.0f};
    bool hasRay = true;
};

// Fixture with one recorder appended to the active render data, a camera named "Shot", and a
// render context 4 wide and 3 high. All stages of a render go through this context.
class RenderRecordTest : public PointObjectTest {
  protected:
    void SetUp() override {
        PointObjectTest::SetUp();
        post = AddRecorder();
        camera = host->CreateObject(doc, Ocamera);
        camera->SetName("Shot");
        // x2 and y2 are the last pixel column and row, 3 and 2, so the frame covers 4 × 3 = 12
        // pixels. The buffer block of 13 checked in the disabling test comes from this count plus
        // one.
        context.parameters.width = 4;
        context.parameters.height = 3;
        context.parameters.x2 = 3;
        context.parameters.y2 = 2;
        context.hasCamera = true;
        context.camera.camera = camera;
        context.camera.matrix.off = Vector(0, 5, -20);
        // The ray for pixel (x, y) starts at (x, y, -20) and points along +z. The camera test
        // therefore expects the ray through the x2, y2 corner to start at (3, 2, -20).
        context.ray = [](Float x, Float y) { return HostRay{Vector(x, y, -20), Vector(0, 0, 1)}; };
    }

    BaseVideoPost* AddRecorder() {
        BaseVideoPost* vp = BaseVideoPost::Alloc(ID_RENDER_RECORD);
        // Inserted last, so a second recorder sits after the first in the same render data. The
        // second-render test relies on this.
        doc->GetActiveRenderData()->InsertVideoPostLast(vp);
        return vp;
    }
    static RenderRecord& Recorder(BaseVideoPost* vp) {
        // Valid only for a video post allocated with ID_RENDER_RECORD, whose node data is a
        // RenderRecord.
        return *static_cast<RenderRecord*>(vp->GetNodeData());
    }

    Int32 Stage(BaseVideoPost* vp, Int32 stage, bool open, Int32 kind) {
        VideoPostStruct v;
        v.vp = stage;
        v.open = open ? 1 : 0;
        v.doc = doc;
        // With withParameters false the render handle is null. The recorder then refuses the
        // render open with RENDERRESULT_OUTOFMEMORY.
        v.render = withParameters ? headless::AsRenderHandle(&context) : nullptr;
        v.renderKind = kind;
        return Recorder(vp).Execute(vp, &v);
    }

    // One HostRay is shared by every pixel. Only whether its address or null is passed matters to
    // the recorder.
    void Pixels(BaseVideoPost* vp, const std::vector<Pixel>& pixels) {
        HostRay ray;
        for (const Pixel& p : pixels) {
            headless::PixelVolume volume;
            volume.inPixelCall = true;
            volume.hit = {p.hasRay ? &ray : nullptr, p.point, p.normal, p.distance};
            PixelPost pp;
            // The volume lives only for this iteration. ExecutePixel must read the hit during the
            // call.
            pp.vd = headless::AsPixelVolumeHandle(&volume);
            for (int c = 0; c < 3; ++c) pp.colour[c] = p.colour[c];
            Recorder(vp).ExecutePixel(vp, &pp);
        }
    }

    // One render as the host runs it: frame and render open, the render info, pixels when
    // asked for, render and frame close; then the main thread's round of events.
    Int32 Render(Int32 kind, const std::vector<Pixel>& pixels, BaseVideoPost* vp = nullptr) {
        vp = vp ? vp : post;
        Stage(vp, VIDEOPOSTCALL_FRAME, true, kind);
        Int32 result = Stage(vp, VIDEOPOSTCALL_RENDER, true, kind);
        // A refused render open skips the pixels, both closes and the event round, as a host that
        // stops the render would.
        if (result != RENDERRESULT_OK) return result;
        // Pixels are sent only when the render info asks for them, as the host does.
        // RenderKindTest sends them regardless to show the recorder ignores them when it did not
        // ask.
        if (Recorder(vp).GetRenderInfo(vp) & VIDEOPOSTINFO_EXECUTEPIXEL) Pixels(vp, pixels);
        Stage(vp, VIDEOPOSTCALL_RENDER, false, kind);
        Stage(vp, VIDEOPOSTCALL_FRAME, false, kind);
        // Only this round of main-thread events moves the recorded batch into the object's store.
        // Without it BlockCount stays 0.
        host->RunEvents(0);
        return result;
    }

    // Three hits, so a recorded frame yields a block of count 3.
    std::vector<Pixel> Frame() { return {Pixel{{1, 0, 2}}, Pixel{{-1, 3, 0.5}}, Pixel{{4, 4, 4}}}; }

    BaseVideoPost* post = nullptr;
    BaseObject* camera = nullptr;
    headless::RenderContext context;
    bool withParameters = true;
};

TEST_F(RenderRecordTest, RegistersAsTheHostExpects) {
    const headless::RegisteredPlugin* p = nullptr;
    for (const auto& r : host->Registrations())
        if (r.id == ID_RENDER_RECORD) p = &r;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, PluginKind::VideoPost);
    EXPECT_EQ(p->name, "Kelmaro RenderRecord");
    EXPECT_EQ(p->info, 6);
    EXPECT_EQ(p->description, "");
    EXPECT_EQ(p->value1, 10000);
    EXPECT_EQ(p->value2, 0);
}

// Refusal is by exact engine id. Every id outside the three listed, including 0 and -1, is
// accepted.
TEST_F(RenderRecordTest, RefusesThreeEnginesAndAcceptsEveryOther) {
    for (Int32 engine : {1, 1016630, 300001061})
        EXPECT_FALSE(Recorder(post).RenderEngineCheck(post, engine)) << engine;
    for (Int32 engine : {0, 2, 1023342, -1})
        EXPECT_TRUE(Recorder(post).RenderEngineCheck(post, engine)) << engine;
}

// One row per render: kind, plus the initial PCLOUD_RECORD_ONCE and PCLOUD_RECORD_MODE. The row
// also holds whether pixels are asked for, the blocks after the event round, whether a camera
// clone appears under the object, and the ONCE value afterwards.
struct KindCase {
    Int32 kind, once, mode;
    bool records;  // render info 32 after the render open
    Int32 blocks;
    bool clone;
    Int32 onceAfter;
};

// Names a failing parameter by its kind, once and mode rather than by raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << "kind " << c.kind << ", once " << c.once << ", mode " << c.mode;
}

class RenderKindTest : public RenderRecordTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RenderKindTest, RecordsTheKindsItKnowsIntoTheMatchingMode) {
    const KindCase& c = GetParam();
    Data().SetInt32(PCLOUD_RECORD_ONCE, c.once);
    Data().SetInt32(PCLOUD_RECORD_MODE, c.mode);
    Stage(post, VIDEOPOSTCALL_FRAME, true, c.kind);
    ASSERT_EQ(Stage(post, VIDEOPOSTCALL_RENDER, true, c.kind), RENDERRESULT_OK);
    EXPECT_EQ(Recorder(post).GetRenderInfo(post), c.records ? VIDEOPOSTINFO_EXECUTEPIXEL : 0);
    Pixels(post, Frame());  // the host makes no pixel calls when not asked; these show no harm
    Stage(post, VIDEOPOSTCALL_RENDER, false, c.kind);
    Stage(post, VIDEOPOSTCALL_FRAME, false, c.kind);
    EXPECT_EQ(BlockCount(), 0);  // nothing reaches the store beside the main thread
    host->RunEvents(0);
    ASSERT_EQ(BlockCount(), c.blocks);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), c.onceAfter);
    auto children = host->Children(op);
    EXPECT_EQ(children.size(), c.clone ? 1u : 0u);
    // Without a block there is nothing more to check.
    if (c.blocks == 0) return;
    EXPECT_EQ(Block(0).count, 3);
    EXPECT_EQ(Block(0).frame.code, 0);
    if (c.clone) {
        EXPECT_EQ(host->NodeName(children[0]), "Shot");
        auto groups = host->UndoGroups(doc);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].steps.size(), 2u);
    }
}

// How to read a row: {4, 1, 0, …} records one block, clones the camera and resets ONCE to 0. {101,
// 2, 0, …} records without a clone and leaves ONCE at 2. {101, 1, 0, …} asks for pixels yet
// delivers no block and keeps ONCE at 1. Kinds 24 and 7 never ask for pixels.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RenderKindTest,
    ::testing::Values(KindCase{101, 0, 2, true, 1, false, 0},  // batch render, standing mode 2
                      KindCase{101, 2, 0, true, 1, false, 2},  // mode 2 stays armed
                      KindCase{4, 1, 0, true, 1, true, 0}, KindCase{6, 1, 0, true, 1, true, 0},
                      KindCase{6, 0, 1, true, 1, true, 0},
                      KindCase{101, 1, 0, true, 0, false, 1},  // a batch of kind 2 for mode 1
                      KindCase{24, 1, 0, false, 0, false, 1}, KindCase{7, 1, 0, false, 0, false, 1},
                      KindCase{4, 0, 0, false, 0, false, 0}));

TEST_F(RenderRecordTest, PixelsBecomeSamplesWithClampedColours) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    Pixel bright{{1.5, -2, 3}, {0, 0, -1}};
    bright.colour[0] = 1.2f;
    bright.colour[1] = -0.1f;
    bright.colour[2] = 0.5f;
    Pixel far{{9, 9, 9}};
    far.distance = 1000000.0;
    Pixel rayless{{8, 8, 8}};
    rayless.hasRay = false;
    Render(4, {bright, far, rayless});
    ASSERT_EQ(BlockCount(), 1);
    PointBlock& b = Block(0);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.colours[0], 65535);
    EXPECT_EQ(b.colours[1], 0);
    EXPECT_EQ(b.colours[2], 32767);
    EXPECT_EQ(b.positions[1], -2.0f);
    EXPECT_EQ(b.normals[2], -1.0f);
    // With one sample the box minimum is that sample's point.
    EXPECT_EQ(b.box.min, Vector(1.5, -2, 3));
}

// A frame with no sample sends no batch. ONCE stays 1, so the next render still records.
TEST_F(RenderRecordTest, FrameOfOnlyMissedPixelsBroadcastsNothing) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    Pixel far;
    far.distance = 2e6;
    Render(4, {far, far});
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), 1);
}

TEST_F(RenderRecordTest, OrdinaryRenderInBetweenDoesNotStopTheNextRecording) {
    Data().SetInt32(PCLOUD_RECORD_MODE, 2);
    Render(101, Frame());
    ASSERT_EQ(BlockCount(), 1);
    Data().SetInt32(PCLOUD_RECORD_MODE, 0);
    // Mode 0 and ONCE 0 mean no object wants a recording, so the recorder disables itself. Setting
    // mode 2 again re-enables it at the next render open.
    Render(4, Frame());  // nothing wants a recording: disabled
    EXPECT_EQ(Recorder(post).GetRenderInfo(post), 0);
    Data().SetInt32(PCLOUD_RECORD_MODE, 2);
    Render(101, Frame());
    EXPECT_EQ(BlockCount(), 2);
}

TEST_F(RenderRecordTest, DisablingClearsTheBufferAndSetsTheBlocksToOne) {
    const UInt16 colour[3] = {1, 2, 3};
    const Float32 point[3] = {1, 2, 3};
    // Appends straight into the module's shared buffer before any render, so the clearing done on
    // disabling can be seen.
    AppendRecordedSample(g_recordBuffer, colour, point, point);
    Stage(post, VIDEOPOSTCALL_RENDER, true, 4);  // no object wants a recording
    EXPECT_EQ(Recorder(post).Disabled(), 1);
    EXPECT_EQ(g_recordBuffer.colours.GetCount(), 0);
    EXPECT_EQ(g_recordBuffer.box.valid, 0);
    EXPECT_EQ(g_recordBuffer.hitPoints.GetBlock(), 1);
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    Stage(post, VIDEOPOSTCALL_RENDER, true, 4);
    // Enabling sizes the growth blocks from the 4 × 3 frame plus one.
    EXPECT_EQ(g_recordBuffer.normals.GetBlock(), 4 * 3 + 1);
    EXPECT_EQ(Recorder(post).Disabled(), 0);
    // Closes the frame so the recorder releases the shared buffer for later renders.
    Stage(post, VIDEOPOSTCALL_FRAME, false, 4);
}

TEST_F(RenderRecordTest, MissingParameterRecordStopsTheRender) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    withParameters = false;
    EXPECT_EQ(Stage(post, VIDEOPOSTCALL_RENDER, true, 4), RENDERRESULT_OUTOFMEMORY);
    withParameters = true;
    // The refused open claimed nothing, so a full render right after it records normally.
    EXPECT_EQ(Render(4, Frame()), RENDERRESULT_OK);  // the failed open claimed nothing
    EXPECT_EQ(BlockCount(), 1);
}

TEST_F(RenderRecordTest, CapturesTheRenderCameraIntoTheBlock) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    Render(6, Frame());
    ASSERT_EQ(BlockCount(), 1);
    const CameraSnapshot& s = Block(0).camera;
    EXPECT_EQ(s.matrix.off, Vector(0, 5, -20));
    EXPECT_EQ(s.rays[3].origin, Vector(3, 2, -20));
    EXPECT_EQ(s.cameraObject, camera);
}

// While post holds the buffer between its render open and frame close, the second recorder stays
// disabled. Its frame close leaves post's three samples in place. Only after post's close can the
// other recorder take the buffer.
TEST_F(RenderRecordTest, SecondRenderWhileOneRecordsStaysDisabledAndLeavesTheBuffer) {
    Data().SetInt32(PCLOUD_RECORD_MODE, 2);
    BaseVideoPost* other = AddRecorder();
    Stage(post, VIDEOPOSTCALL_RENDER, true, 101);
    Pixels(post, Frame());
    Stage(other, VIDEOPOSTCALL_RENDER, true, 101);
    EXPECT_EQ(Recorder(other).GetRenderInfo(other), 0);
    Stage(other, VIDEOPOSTCALL_FRAME, false, 101);
    EXPECT_EQ(g_recordBuffer.colours.GetCount(), 3);
    Stage(post, VIDEOPOSTCALL_FRAME, false, 101);
    host->RunEvents(0);
    ASSERT_EQ(BlockCount(), 1);
    EXPECT_EQ(Block(0).count, 3);
    Render(101, Frame(), other);  // free again once the first frame closed
    EXPECT_EQ(BlockCount(), 2);
}

// Without an active document at frame close no batch is sent. The three samples stay in the buffer
// and the recorder stays enabled.
TEST_F(RenderRecordTest, NoActiveDocumentAtFrameCloseKeepsTheSamples) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    Stage(post, VIDEOPOSTCALL_RENDER, true, 4);
    Pixels(post, Frame());
    host->SetActiveDocument(nullptr);
    Stage(post, VIDEOPOSTCALL_FRAME, false, 4);
    host->SetActiveDocument(doc);
    host->RunEvents(0);
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_EQ(g_recordBuffer.colours.GetCount(), 3);
    EXPECT_EQ(Recorder(post).Disabled(), 0);
}

// The fixture's own object has ONCE 0 and its default mode, and idle keeps defaults. Only inner,
// found below a null parent, has mode 1. So the walk descends into children and keeps only objects
// that want a recording.
TEST_F(RenderRecordTest, CollectsWantingObjectsAmongChildren) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 0);
    BaseObject* parent = host->CreateObject(doc, Onull);
    BaseObject* inner = host->CreateObject(doc, ID_POINT_OBJECT, parent);
    inner->GetDataInstance()->SetInt32(PCLOUD_RECORD_MODE, 1);
    BaseObject* idle = host->CreateObject(doc, ID_POINT_OBJECT, parent);
    ASSERT_NE(idle, nullptr);
    GeDynamicArray<BaseObject*> list(4);
    CollectRecordObjects(doc->GetFirstObject(), list, ID_POINT_OBJECT);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list[0], inner);
}

// The batch is delivered after its target object is gone. No allocation left under that memory tag
// shows the batch was released rather than kept.
TEST_F(RenderRecordTest, ObjectFreedBeforeTheMainThreadTakesTheBatchDropsIt) {
    Data().SetInt32(PCLOUD_RECORD_ONCE, 1);
    Stage(post, VIDEOPOSTCALL_RENDER, true, 4);
    Pixels(post, Frame());
    Stage(post, VIDEOPOSTCALL_FRAME, false, 4);
    BaseObject::Free(op);
    host->RunEvents(0);
    EXPECT_TRUE(host->Memory().Live("glpoint", 241).empty());
}

}  // namespace
