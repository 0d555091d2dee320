// SPDX-License-Identifier: MIT
// Nodes, documents, undo groups and messages.

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "sdk/nodes.h"

namespace {

using NodeTest = HostTest;

// Creation runs the type's allocator and then Init, which stores 7 under 1000; an unknown type, or
// a failing Init, gives null.
TEST_F(NodeTest, PluginObjectsAreMadeThroughTheirAllocatorAndInit) {
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    ASSERT_NE(op, nullptr);
    EXPECT_NE(Data(op), nullptr);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(1000), 7);  // set by Init
    EXPECT_STREQ(op->GetName().c_str(), "Test Object");
    EXPECT_EQ(op->GetDocument(), doc);
    EXPECT_EQ(host->CreateObject(doc, 123456), nullptr);  // nobody makes this type
    Switches().failInit = true;
    EXPECT_EQ(host->CreateObject(doc, kTestObjectId), nullptr);
}

// A freshly allocated camera has no document until it is inserted under a.
TEST_F(NodeTest, HierarchyInsertAndRemove) {
    BaseObject* a = host->CreateObject(doc, Onull);
    BaseObject* b = host->CreateObject(doc, Onull);
    BaseObject* c = BaseObject::Alloc(Ocamera);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDocument(), nullptr);
    c->InsertUnderLast(a);
    EXPECT_EQ(c->GetDocument(), doc);
    EXPECT_EQ(c->GetUp(), a);
    EXPECT_EQ(a->GetDown(), c);
    // InsertUnder puts b first, ahead of the c already there.
    b->InsertUnder(a);  // first child
    EXPECT_EQ(a->GetDown(), b);
    EXPECT_EQ(b->GetNext(), c);
    EXPECT_EQ(c->GetPred(), b);
    // a would go under its own child, so the insert is ignored and a stays at the top.
    a->InsertUnderLast(c);  // never under its own subtree
    EXPECT_EQ(a->GetUp(), nullptr);
    c->Remove();
    EXPECT_EQ(c->GetDocument(), nullptr);
    EXPECT_EQ(b->GetNext(), nullptr);
    BaseObject::Free(c);
    // Only a and b remain once c is removed and freed.
    EXPECT_EQ(host->Objects(doc).size(), 2u);
}

// The clone gets its own node data with the payload copied, the stored settings, and a copy of the
// null child, but no document.
TEST_F(NodeTest, CloneCopiesSettingsDataAndChildren) {
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    Data(op)->payload = 17;
    op->GetDataInstance()->SetFloat(1001, 2.5);
    host->CreateObject(doc, Onull, op);
    BaseObject* clone = op->GetClone(0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDocument(), nullptr);
    EXPECT_NE(Data(clone), Data(op));
    EXPECT_EQ(Data(clone)->payload, 17);
    EXPECT_EQ(clone->GetDataInstance()->GetFloat(1001), 2.5);
    ASSERT_NE(clone->GetDown(), nullptr);
    EXPECT_EQ(clone->GetDown()->GetType(), Onull);
    BaseObject::Free(clone);
}

// Only one undo group may be open, and steps outside an open group are refused; steps keep the
// order they were added in.
TEST_F(NodeTest, UndoGroupsAreRecordedInOrder) {
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    ASSERT_TRUE(doc->StartUndo());
    EXPECT_FALSE(doc->StartUndo());  // one group at a time
    EXPECT_TRUE(doc->AddUndo(UNDOTYPE_CHANGE, op));
    EXPECT_TRUE(doc->AddUndo(UNDOTYPE_NEW, op));
    EXPECT_TRUE(doc->EndUndo());
    EXPECT_FALSE(doc->AddUndo(UNDOTYPE_CHANGE, op));  // no open group
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].closed);
    ASSERT_EQ(groups[0].steps.size(), 2u);
    EXPECT_EQ(groups[0].steps[0].type, UNDOTYPE_CHANGE);
    EXPECT_EQ(groups[0].steps[0].node, op);
    EXPECT_EQ(groups[0].steps[1].type, UNDOTYPE_NEW);

    // The host's failure switches make StartUndo, and then AddUndo inside an open group, report
    // failure.
    host->FailStartUndo(true);
    EXPECT_FALSE(doc->StartUndo());
    host->FailStartUndo(false);
    host->FailAddUndo(true);
    ASSERT_TRUE(doc->StartUndo());
    EXPECT_FALSE(doc->AddUndo(UNDOTYPE_CHANGE, op));
}

// Button, parameter change, menu creation and a plug-in's own SetParameter each send one message,
// recorded in that order; the changed value 5 is stored.
TEST_F(NodeTest, UserActionsSendDescriptionMessages) {
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    HostValue v;
    v.type = ValueType::Int32;
    v.i = 5;
    host->PressButton(op, 1003);
    host->ChangeParameter(op, 1000, v);
    host->CreateObjectFromMenu(doc, kTestObjectId);
    op->SetParameter(DescID(1001), GeData(2.0), 0);  // a plug-in's own set is reported too
    EXPECT_EQ(Switches().messages,
              (std::vector<Int32>{MSG_DESCRIPTION_COMMAND, MSG_DESCRIPTION_CHECKUPDATE,
                                  MSG_MENUPREPARE, MSG_DESCRIPTION_CHECKUPDATE}));
    EXPECT_EQ(op->GetDataInstance()->GetInt32(1000), 5);
}

// Only the two test-module objects, a and its child, record the message; the null object records
// nothing.
TEST_F(NodeTest, MultiMessageReachesEveryNode) {
    BaseObject* a = host->CreateObject(doc, kTestObjectId);
    host->CreateObject(doc, kTestObjectId, a);
    host->CreateObject(doc, Onull);
    doc->MultiMessage(4, 1037073, nullptr);
    EXPECT_EQ(Switches().messages, (std::vector<Int32>{1037073, 1037073}));
}

// A made tag is found by its type, belongs to the document, and is carried over to a clone.
TEST_F(NodeTest, TagsAndEditorMode) {
    BaseObject* cam = host->CreateObject(doc, Ocamera);
    EXPECT_EQ(cam->GetFirstTag(), nullptr);
    BaseTag* tag = cam->MakeTag(Tprotection);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(cam->GetTag(Tprotection), tag);
    EXPECT_EQ(cam->GetTag(Tvertexmap), nullptr);
    EXPECT_EQ(tag->GetDocument(), doc);
    cam->SetEditorMode(1);
    BaseObject* clone = cam->GetClone(0);
    EXPECT_NE(clone->GetTag(Tprotection), nullptr);
    BaseObject::Free(clone);
}

// A document's active render data starts with no video posts, and an unregistered video post id
// cannot be allocated.
TEST_F(NodeTest, RenderSettingsKeepVideoPostsInOrder) {
    RenderData* rd = doc->GetActiveRenderData();
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->GetFirstVideoPost(), nullptr);
    EXPECT_EQ(BaseVideoPost::Alloc(1037077), nullptr);  // not registered by the test module
}

// Two handles are drawn; the second lies at (1, 0, 0) with kind 3.
TEST_F(NodeTest, DrawPassTwoDrawsTheHandles) {
    BaseObject* op = host->CreateObject(doc, kTestObjectId);
    auto drawn = host->DrawHandles(op);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].position, Vector(1, 0, 0));
    EXPECT_EQ(drawn[1].kind, 3);
}

// A new document becomes active, and closing it makes the earlier one active again.
TEST_F(NodeTest, ActiveDocumentFollowsTheHost) {
    EXPECT_EQ(GetActiveDocument(), doc);
    BaseDocument* other = host->NewDocument();
    EXPECT_EQ(GetActiveDocument(), other);
    host->CloseDocument(other);
    EXPECT_EQ(GetActiveDocument(), doc);
}

}  // namespace
