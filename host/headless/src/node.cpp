// SPDX-License-Identifier: MIT
#include "node.h"

#include <unordered_map>

#include "generator.h"
#include "host_state.h"
#include "prefs/prefs_host.h"
#include "sdk/plugins.h"

namespace headless {
namespace {

// A function-local static, so the map exists before the first Node is constructed. Each live
// node's serial maps to it: the constructor adds the entry and the destructor removes it.
std::unordered_map<std::uint64_t, Node*>& Serials() {
    static std::unordered_map<std::uint64_t, Node*> serials;
    return serials;
}

// Serials start at 1 and are never reused, so the serial of a freed node finds nothing in FindNode
// rather than a later node.
std::uint64_t NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
}

// Recurses through children and tags, so a whole subtree changes document in one call.
void SetDocument(Node* n, Document* doc) {
    n->doc = doc;
    for (Node* c = n->children.first; c; c = c->next) SetDocument(c, doc);
    for (Node* t = n->tags.first; t; t = t->next) SetDocument(t, doc);
}

}  // namespace

Node::Node(NodeKind k, Int32 t) : kind(k), type(t), serial(NextSerial()) {
    Serials()[serial] = this;
}

Node::~Node() {
    Serials().erase(serial);
}

Node* FindNode(std::uint64_t serial) {
    auto it = Serials().find(serial);
    return it == Serials().end() ? nullptr : it->second;
}

// A node in no list is left as it is. When n is at an end of its list, the list's first or last is
// moved to its neighbour. A detached subtree other than a document then reports no document.
void Unlink(Node* n) {
    if (!n->list) return;
    if (n->pred)
        n->pred->next = n->next;
    else
        n->list->first = n->next;
    if (n->next)
        n->next->pred = n->pred;
    else
        n->list->last = n->pred;
    n->list = nullptr;
    n->owner = nullptr;
    n->next = n->pred = nullptr;
    if (n->kind != NodeKind::Document) SetDocument(n, nullptr);
}

// Unlinking first means linking a node that is already in a list moves it instead of leaving it in
// both. With last set it goes after list->last, otherwise before list->first; in an empty list it
// becomes both ends.
void Link(Node* n, NodeList* list, Node* owner, Document* doc, bool last) {
    Unlink(n);
    n->list = list;
    n->owner = owner;
    if (last) {
        n->pred = list->last;
        if (list->last)
            list->last->next = n;
        else
            list->first = n;
        list->last = n;
    } else {
        n->next = list->first;
        if (list->first)
            list->first->pred = n;
        else
            list->last = n;
        list->first = n;
    }
    SetDocument(n, doc);
}

// pred must be in a list: n takes pred's list, owner and document.
void LinkAfter(Node* n, Node* pred) {
    Unlink(n);
    n->list = pred->list;
    n->owner = pred->owner;
    n->pred = pred;
    n->next = pred->next;
    if (pred->next)
        pred->next->pred = n;
    else
        pred->list->last = n;
    pred->next = n;
    SetDocument(n, pred->doc);
}

// A null n does nothing, which the cache call relies on when there is no cache. The generator
// cache is in no list, so it is destroyed here explicitly. n->plugin is cleared before Free runs,
// so nothing reached through the node during Free finds the data being freed.
void Destroy(Node* n) {
    if (!n) return;
    Unlink(n);
    Destroy(n->cache.objects);
    n->cache.objects = nullptr;
    while (n->children.first) Destroy(n->children.first);
    while (n->tags.first) Destroy(n->tags.first);
    if (n->plugin) {
        NodeData* data = n->plugin;
        n->plugin = nullptr;
        data->Free(AsHandle(n));
        delete data;
        Current().nodeData.erase(n->serial);  // its last scene-file data goes with it
    }
    delete n;
}

void NodeInsertUnder(GeListNode* n, GeListNode* parent, Bool last) {
    // Walks from parent up through the owners; finding n there means parent lies in n's subtree,
    // and linking would make a cycle.
    if (!n || !parent || n == parent) return;
    Node* p = AsNode(parent);
    for (Node* up = p; up; up = up->owner)
        if (up == AsNode(n)) return;  // never under its own subtree
    Link(AsNode(n), &p->children, p, p->doc, last);
}

namespace {

Int32 NodeType(const GeListNode* n) {
    return n ? AsNode(n)->type : 0;
}

// Every Object-kind node also counts as Obase; other kinds match only their exact type.
Bool NodeIsInstanceOf(const GeListNode* n, Int32 type) {
    if (!n) return false;
    const Node* node = AsNode(n);
    if (node->type == type) return true;
    return type == Obase && node->kind == NodeKind::Object;
}

NodeData* NodeDataOf(GeListNode* n) {
    return n ? AsNode(n)->plugin : nullptr;
}
BaseContainer* NodeContainer(GeListNode* n) {
    return n ? AsBc(&AsNode(n)->data) : nullptr;
}
BaseDocument* NodeDocument(GeListNode* n) {
    return n && AsNode(n)->doc ? reinterpret_cast<BaseDocument*>(AsNode(n)->doc) : nullptr;
}
GeListNode* NodeUp(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->owner) : nullptr;
}
GeListNode* NodeDown(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->children.first) : nullptr;
}
GeListNode* NodeNext(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->next) : nullptr;
}
GeListNode* NodePred(GeListNode* n) {
    return n ? AsHandle(AsNode(n)->pred) : nullptr;
}

void NodeRemove(GeListNode* n) {
    if (n) Unlink(AsNode(n));
}

Bool NodeMessage(GeListNode* n, Int32 id, void* data) {
    return n && SendNodeMessage(AsNode(n), id, data);
}
const char* NodeName(const GeListNode* n) {
    // A null node gives an empty string; the pointer stays valid until the name changes or the
    // node is destroyed.
    return n ? AsNode(n)->name.c_str() : "";
}
void NodeSetName(GeListNode* n, const char* name) {
    if (n) AsNode(n)->name = name ? name : "";
}

// Writes the parameter, then tells the node which parameter changed, as the host's
// attribute manager does after every change.
Bool NodeSetParameter(GeListNode* n, const DescID* id, const HostValue* value, Int32) {
    // Only the first level of the DescID is used. A value FromHost cannot convert is refused
    // before anything is written.
    if (!n || !id || !value || id->depth < 1) return false;
    ContainerValue v = FromHost(*value);
    if (v.type == ValueType::None) return false;
    // A preference page keeps its values itself.
    if (!WritePageParameter(AsNode(n), id, value)) {
        AsNode(n)->data.Set(id->level[0].id, std::move(v));
        TouchData(AsNode(n));
    }
    // The change is marked pending whether the preference page or the container took the value.
    Current().changePending = true;
    DescriptionCheckUpdate du;
    du.descid = id;
    du.doc = NodeDocument(n);
    // The check-update message goes out after the write, so the node already sees the new value.
    SendNodeMessage(AsNode(n), MSG_DESCRIPTION_CHECKUPDATE, &du);
    return true;
}

Node* CloneTree(const Node* src, Int32 flags);

// Plug-in nodes are made through CreatePluginNode so they get their NodeData; the copy gets a new
// serial. If the content or plug-in copy fails, the partial copy is destroyed along with its
// plug-in data.
Node* CloneOne(const Node* src, Int32 flags) {
    Node* dst =
        src->plugin ? CreatePluginNode(src->kind, src->type) : new Node(src->kind, src->type);
    if (!dst) return nullptr;
    dst->name = src->name;
    dst->data = src->data;
    dst->mg = src->mg;
    dst->editorMode = src->editorMode;
    if (src->content && !(dst->content = src->content->Copy())) {
        Destroy(dst);
        return nullptr;
    }
    if (src->plugin && !src->plugin->CopyTo(dst->plugin, AsHandle(const_cast<Node*>(src)),
                                            AsHandle(dst), flags, nullptr)) {
        Destroy(dst);
        return nullptr;
    }
    return dst;
}

// Tags are copied alone, children recursively. Each is linked with no document, so the copy is
// detached until it is inserted somewhere. On failure Destroy(dst) also takes the tags and
// children already linked under it.
Node* CloneTree(const Node* src, Int32 flags) {
    Node* dst = CloneOne(src, flags);
    if (!dst) return nullptr;
    for (const Node* t = src->tags.first; t; t = t->next) {
        Node* tag = CloneOne(t, flags);
        if (!tag) return Destroy(dst), nullptr;
        Link(tag, &dst->tags, dst, nullptr, true);
    }
    for (const Node* c = src->children.first; c; c = c->next) {
        Node* child = CloneTree(c, flags);
        if (!child) return Destroy(dst), nullptr;
        Link(child, &dst->children, dst, nullptr, true);
    }
    return dst;
}

GeListNode* NodeClone(GeListNode* n, Int32 flags) {
    // Documents are neither cloned nor freed through the table.
    if (!n || AsNode(n)->kind == NodeKind::Document) return nullptr;
    return AsHandle(CloneTree(AsNode(n), flags));
}

void NodeFree(GeListNode* n) {
    if (n && AsNode(n)->kind != NodeKind::Document) Destroy(AsNode(n));
}

BaseObject* AllocObject(Int32 type) {
    return AsHandle<BaseObject>(CreateObjectNode(type));
}

void NodeMatrix(const GeListNode* n, Matrix* out) {
    *out = n ? AsNode(n)->mg : Matrix{};
}
void NodeSetMatrix(GeListNode* n, const Matrix* m) {
    if (n && m) {
        AsNode(n)->mg = *m;
        TouchMatrix(AsNode(n));
    }
}

BaseTag* FirstTag(BaseObject* op) {
    return op ? AsHandle<BaseTag>(AsNode(op)->tags.first) : nullptr;
}

BaseTag* TagOfType(BaseObject* op, Int32 type) {
    // The first tag of that type in list order.
    for (Node* t = op ? AsNode(op)->tags.first : nullptr; t; t = t->next)
        if (t->type == type) return AsHandle<BaseTag>(t);
    return nullptr;
}

BaseTag* MakeTag(BaseObject* op, Int32 type) {
    if (!op) return nullptr;
    // A plain tag node with no plug-in data, appended after the existing tags.
    Node* tag = new Node(NodeKind::Tag, type);
    Link(tag, &AsNode(op)->tags, AsNode(op), AsNode(op)->doc, true);
    return AsHandle<BaseTag>(tag);
}

void SetEditorMode(BaseObject* op, Int32 kind, Int32 mode) {
    // Only editor mode kind 0 is stored; other kinds are ignored.
    if (op && kind == 0) AsNode(op)->editorMode = mode;
}

}  // namespace

HostNodeApi NodeApi() {
    return {
        .type = NodeType,
        .isInstanceOf = NodeIsInstanceOf,
        .nodeData = NodeDataOf,
        .container = NodeContainer,
        .document = NodeDocument,
        .up = NodeUp,
        .down = NodeDown,
        .next = NodeNext,
        .pred = NodePred,
        .insertUnder = NodeInsertUnder,
        .remove = NodeRemove,
        .message = NodeMessage,
        .name = NodeName,
        .setName = NodeSetName,
        .setParameter = NodeSetParameter,
        .clone = NodeClone,
        .free = NodeFree,
        .allocObject = AllocObject,
        .matrix = NodeMatrix,
        .setMatrix = NodeSetMatrix,
        .firstTag = FirstTag,
        .tag = TagOfType,
        .makeTag = MakeTag,
        .setEditorMode = SetEditorMode,
    };
}

}  // namespace headless
