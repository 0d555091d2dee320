// SPDX-License-Identifier: MIT
#include "generator.h"

#include <vector>

#include "host_state.h"
#include "libraries/libraries.h"
#include "sdk/plugins.h"

namespace headless {
namespace {

// These are bit masks for IsDirty's flags argument; a value of 6 asks about both the data count
// and the matrix count.
enum : Int32 { kDirtyData = 2, kDirtyMatrix = 4 };

// The evaluating thread as a generator sees it; the headless host evaluates on its caller.
struct EvaluationThread {
    // The index stays 0 because every evaluation runs on the caller's thread.
    Int32 index = 0;
};

Hierarchy* AsHierarchy(HierarchyHelp* hh) {
    return reinterpret_cast<Hierarchy*>(hh);
}

// Returns null for a node that is not an object, has no plug-in instance, or whose registered
// plug-in is not an object plug-in, so only generators get evaluated.
ObjectData* GeneratorData(Node* n) {
    if (!n || n->kind != NodeKind::Object || !n->plugin) return nullptr;
    const RegisteredPlugin* p = Current().registry.Find(n->type);
    return p && p->kind == PluginKind::Object ? static_cast<ObjectData*>(n->plugin) : nullptr;
}

// Collects serials in depth-first pre-order: each node comes before its children, and the children
// come before the node's next sibling.
void CollectSerials(Node* n, std::vector<std::uint64_t>* out) {
    for (; n; n = n->next) {
        out->push_back(n->serial);
        CollectSerials(n->children.first, out);
    }
}

// Compares the node's live counts with the counts saved when the cache was built. With dataCount
// 5, a cached count of 4 and flags 2, the result is true.
Bool IsDirty(BaseObject* op, Int32 flags) {
    if (!op) return false;
    const Node* n = AsNode(op);
    return ((flags & kDirtyData) && n->dataCount != n->cache.dataCount) ||
           ((flags & kDirtyMatrix) && n->matrixCount != n->cache.matrixCount);
}

// Returns true when no cache has been built yet or when either count has changed since the cache
// was built.
Bool CheckCache(BaseObject* op, HierarchyHelp*) {
    return op && (!AsNode(op)->cache.objects || IsDirty(op, kDirtyData | kDirtyMatrix));
}

Bool CopyTags(BaseObject* src, BaseObject* dst, Int32 visible, Int32 variable, Int32, void*) {
    if (!src || !dst) return false;
    Node* to = AsNode(dst);
    for (const Node* t = AsNode(src)->tags.first; t; t = t->next) {
        // A tag with content is a variable tag, so the visible and variable flags choose between
        // the two kinds of tag.
        bool isVariable = t->content != nullptr;
        if (isVariable ? !variable : !visible) continue;
        GeListNode* copy = Current().table.node.clone(AsHandle(const_cast<Node*>(t)), 0);
        // A failed clone stops the copy and returns false; tags already copied stay linked to dst.
        if (!copy) return false;
        Link(AsNode(copy), &to->tags, to, to->doc, true);
    }
    return true;
}

void Execute(BaseObject* op, BaseDocument*, BaseThread*, Int32, Int32 flags) {
    if (op && AsNode(op)->content) AsNode(op)->content->Execute(AsNode(op), flags);
}

}  // namespace

void EvaluateGenerator(Node* op, Document* doc) {
    ObjectData* data = GeneratorData(op);
    if (!data) return;
    // One static thread object is shared by every evaluation, since they all run on the caller's
    // thread.
    static EvaluationThread thread;
    Hierarchy hh{doc, reinterpret_cast<BaseThread*>(&thread)};
    // The serial is kept so that op can be found again after the generator has run arbitrary code.
    std::uint64_t serial = op->serial;
    BaseObject* answer =
        data->GetVirtualObjects(AsHandle<BaseObject>(op), reinterpret_cast<HierarchyHelp*>(&hh));
    // The generator may have changed the tree; it cannot have freed itself.
    if (FindNode(serial) != op) return;
    Node* result = answer ? AsNode(answer) : nullptr;
    // When the generator returns its existing cache, nothing is freed. A new result replaces the
    // old one, and it is unlinked so that it lives only as the cache and not in any list.
    if (result != op->cache.objects) {
        Destroy(op->cache.objects);
        if (result) Unlink(result);
        op->cache.objects = result;
    }
    // Saving the counts marks the cache as built from the current state, so IsDirty returns false
    // until TouchData or TouchMatrix is called again.
    op->cache.dataCount = op->dataCount;
    op->cache.matrixCount = op->matrixCount;
}

void EvaluateDocument(Document* doc) {
    if (!doc) return;
    std::vector<std::uint64_t> serials;
    // Serials are collected first because generators may change the tree while it is being walked;
    // nodes that have since been freed or moved to another document are skipped.
    CollectSerials(doc->objects.first, &serials);
    for (std::uint64_t serial : serials) {
        Node* n = FindNode(serial);
        if (n && n->doc == doc) EvaluateGenerator(n, doc);
    }
}

HostGeneratorApi GeneratorApi() {
    return {
        .isDirty = IsDirty,
        .checkCache = CheckCache,
        .cache =
            [](BaseObject* op, HierarchyHelp*) {
                return op ? AsHandle<BaseObject>(AsNode(op)->cache.objects) : nullptr;
            },
        .hhDocument =
            [](HierarchyHelp* hh) {
                return hh ? reinterpret_cast<BaseDocument*>(AsHierarchy(hh)->doc) : nullptr;
            },
        .hhThread = [](HierarchyHelp* hh) { return hh ? AsHierarchy(hh)->thread : nullptr; },
        .copyTags = CopyTags,
        .execute = Execute,
    };
}

}  // namespace headless
