// SPDX-License-Identifier: MIT
// The record buttons end to end, as the host runs them: the button, the change event that
// arms the timer, the timer that runs the render command, the render on the stage and
// render threads, and the recorded block reaching the object on the main thread.

#include <gtest/gtest.h>

#include <thread>

#include "headless/render.h"
#include "point_object_support.h"
#include "videopost/vprenderrecord.h"

namespace {

class RecordLoopTest : public PointObjectTest {
  protected:
    void SetUp() override {
        PointObjectTest::SetUp();
        ASSERT_NE(host->AddVideoPost(doc, ID_RENDER_RECORD), nullptr);
        host->CreateObject(doc, Ofloor);
        camera = host->CreateObject(doc, Ocamera);
        camera->SetName("Shot");
        Matrix m;
        m.off = Vector(0, 50, -100);
        m.v3 = Vector(0, -0.4472136, 0.8944272);
        m.v2 = Vector(0, 0.8944272, 0.4472136);
        camera->SetMg(m);
        host->CommandRenderOptions().width = 32;
        host->CommandRenderOptions().height = 24;
    }

    // Presses a record button and runs the host's events as its main loop would.
    void Record(Int32 button) {
        host->PressButton(op, button);
        host->RunEvents(0);    // the change event arms the timer
        host->RunEvents(100);  // the timer runs the command, which renders
        host->RunEvents(0);    // the recorded batch reaches the object
    }

    // A render of the active document with nothing wanting a recording in between.
    void OrdinaryRender() {
        headless::RenderOptions options = host->CommandRenderOptions();
        headless::RenderDocument(*host, doc, options);
        host->RunEvents(0);
    }

    BaseObject* camera = nullptr;
};

TEST_F(RecordLoopTest, ButtonOneRecordsOneFrameWithTheCameraCloneInOneUndoGroup) {
    Record(PCLOUD_RECORD_BUTTON_1);
    ASSERT_EQ(host->Commands().size(), 1u);
    EXPECT_EQ(host->Commands()[0].first, 12163);
    ASSERT_EQ(host->CommandRenders().size(), 1u);
    const headless::RenderOutcome& render = host->CommandRenders()[0];
    EXPECT_EQ(render.result, RENDERRESULT_OK);
    EXPECT_NE(render.stageThread, render.callerThread);
    bool sawRecorder = false;
    for (const headless::VideoPostCall& call : render.calls) {
        if (call.postType != ID_RENDER_RECORD) continue;
        sawRecorder = true;
        EXPECT_EQ(call.thread, render.stageThread);
        EXPECT_EQ(call.record.renderKind, 4);
    }
    EXPECT_TRUE(sawRecorder);
    ASSERT_EQ(BlockCount(), 1);
    EXPECT_GT(Block(0).count, 0);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), 0);
    auto children = host->Children(op);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(host->NodeName(children[0]), "Shot");
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].steps.size(), 2u);
}

TEST_F(RecordLoopTest, ButtonTwoRecordsABatchRenderAndStaysArmed) {
    Record(PCLOUD_RECORD_BUTTON_2);
    EXPECT_EQ(host->Commands().back().first, 12099);
    ASSERT_EQ(BlockCount(), 1);
    EXPECT_EQ(Data().GetInt32(PCLOUD_RECORD_ONCE), 2);
    EXPECT_TRUE(host->Children(op).empty());
    EXPECT_TRUE(host->UndoGroups(doc).empty());
    Record(PCLOUD_RECORD_BUTTON_2);
    EXPECT_EQ(BlockCount(), 2);
}

TEST_F(RecordLoopTest, OrdinaryRenderInBetweenDoesNotStopTheNextRecording) {
    OrdinaryRender();  // nothing wants a recording: the recorder disables itself
    EXPECT_EQ(BlockCount(), 0);
    Record(PCLOUD_RECORD_BUTTON_1);
    EXPECT_EQ(BlockCount(), 1);
    OrdinaryRender();
    Record(PCLOUD_RECORD_BUTTON_1);
    EXPECT_EQ(BlockCount(), 2);
}

}  // namespace
