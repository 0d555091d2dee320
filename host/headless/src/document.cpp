// SPDX-License-Identifier: MIT
// Documents: the document node and the table's calls on documents (objects, undo groups,
// messages to every node, render settings and their video posts, scene hooks).

#include "host_state.h"
#include "node.h"

namespace headless {

// The document is its own doc, like the nodes linked under it.
Document::Document() : Node(NodeKind::Document, 110059) {
    doc = this;
}

// These loops end only because each Destroy unlinks the node and moves first on.
Document::~Document() {
    while (objects.first) Destroy(objects.first);
    while (renderData.first) Destroy(renderData.first);
    while (materials.first) Destroy(materials.first);
    for (Node* h : hooks) Destroy(h);
}

namespace {

BaseDocument* ActiveDoc() {
    return reinterpret_cast<BaseDocument*>(Current().active);
}

BaseObject* FirstObject(BaseDocument* doc) {
    return doc ? AsHandle<BaseObject>(AsDocument(doc)->objects.first) : nullptr;
}

// With a parent, op goes under it; otherwise it is linked into the document's top object list with
// the document as its doc.
void InsertObject(BaseDocument* doc, BaseObject* op, BaseObject* parent) {
    if (!doc || !op) return;
    if (parent)
        NodeInsertUnder(op, parent, true);
    else
        Link(AsNode(op), &AsDocument(doc)->objects, nullptr, AsDocument(doc), true);
}

// Only one group can be open at a time, so a second StartUndo before EndUndo fails, and
// failStartUndo in the host state forces a failure.
Bool StartUndo(BaseDocument* doc) {
    HostState& s = Current();
    if (!doc || s.failStartUndo || AsDocument(doc)->undoOpen) return false;
    AsDocument(doc)->undo.emplace_back();
    AsDocument(doc)->undoOpen = true;
    return true;
}

// Steps go into the newest group and copy the node's serial, type and name at call time, not a
// pointer to it, so they outlive the node.
Bool AddUndo(BaseDocument* doc, Int32 type, GeListNode* n, Int32) {
    if (!doc || !n || Current().failAddUndo || !AsDocument(doc)->undoOpen) return false;
    const Node* node = AsNode(n);
    AsDocument(doc)->undo.back().steps.push_back({type, node->serial, node->type, node->name});
    return true;
}

// Closing only marks the group; it stays in undo, and a new StartUndo may follow.
Bool EndUndo(BaseDocument* doc) {
    if (!doc || !AsDocument(doc)->undoOpen) return false;
    AsDocument(doc)->undo.back().closed = true;
    AsDocument(doc)->undoOpen = false;
    return true;
}

// The walk is depth-first: each node, then its tags, then its whole child subtree, then the next
// sibling. The tags' own children are not visited.
void SendToTree(Node* n, Int32 id, void* data) {
    for (; n; n = n->next) {
        SendNodeMessage(n, id, data);
        for (Node* t = n->tags.first; t; t = t->next) SendNodeMessage(t, id, data);
        SendToTree(n->children.first, id, data);
    }
}

// Objects come first, then the render data trees (their video posts are reached as children), then
// each scene hook alone, without its tags or children.
void MultiMessage(BaseDocument* doc, Int32, Int32 id, void* data) {
    if (!doc) return;
    Document* d = AsDocument(doc);
    SendToTree(d->objects.first, id, data);
    SendToTree(d->renderData.first, id, data);
    for (Node* h : d->hooks) SendNodeMessage(h, id, data);
}

RenderData* ActiveRenderData(BaseDocument* doc) {
    return doc ? AsHandle<RenderData>(AsDocument(doc)->activeRenderData) : nullptr;
}

// Video posts are the render data's children, so the first child is the first post.
BaseVideoPost* FirstVideoPost(RenderData* rd) {
    return rd ? AsHandle<BaseVideoPost>(AsNode(rd)->children.first) : nullptr;
}

void InsertVideoPostLast(RenderData* rd, BaseVideoPost* vp) {
    // The post is appended after the existing ones and takes the render data's document.
    if (rd && vp) Link(AsNode(vp), &AsNode(rd)->children, AsNode(rd), AsNode(rd)->doc, true);
}

BaseVideoPost* AllocVideoPost(Int32 type) {
    return AsHandle<BaseVideoPost>(CreatePluginNode(NodeKind::VideoPost, type));
}

// It returns the first hook whose type equals id, or null when none does.
BaseSceneHook* FindSceneHook(BaseDocument* doc, Int32 id) {
    if (!doc) return nullptr;
    for (Node* h : AsDocument(doc)->hooks)
        if (h->type == id) return AsHandle<BaseSceneHook>(h);
    return nullptr;
}

}  // namespace

HostDocumentApi DocumentApi() {
    return {
        .active = ActiveDoc,
        .firstObject = FirstObject,
        .insertObject = InsertObject,
        .startUndo = StartUndo,
        .addUndo = AddUndo,
        .endUndo = EndUndo,
        .multiMessage = MultiMessage,
        .activeRenderData = ActiveRenderData,
        .firstVideoPost = FirstVideoPost,
        .insertVideoPostLast = InsertVideoPostLast,
        .allocVideoPost = AllocVideoPost,
        .findSceneHook = FindSceneHook,
    };
}

}  // namespace headless
