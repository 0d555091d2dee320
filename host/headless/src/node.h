// SPDX-License-Identifier: MIT
#pragma once
// Host nodes (objects, tags, video posts, render settings, scene hooks) and documents.
// Nodes live in intrusive sibling lists; each has a serial that links refer to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/host_table.h"
#include "container.h"

namespace headless {

enum class NodeKind {
    Document,
    Object,
    Tag,
    VideoPost,
    RenderData,
    SceneHook,
    Preferences,
    Material,
    Shader
};

class Node;
class Document;

// Host-side contents of built-in node kinds (a variable tag's entries, hair guides, an
// emitter's particles), copied when the node is cloned.
class NodeContent {
  public:
    virtual ~NodeContent() = default;
    virtual std::unique_ptr<NodeContent> Copy() const = 0;  // null when it cannot be copied
    // The execution operation of the node's own (built-in) plug-in.
    virtual void Execute(Node* /*self*/, Int32 /*flags*/) {}
    // A message to the node (the host answers true for built-in nodes).
    virtual void Message(Node* /*self*/, Int32 /*id*/, void* /*data*/) {}
};

// What a generator's cache was built from: the node's change counts at that time.
struct GeneratorCache {
    Node* objects = nullptr;  // the generated objects, owned; not in any list
    std::uint64_t dataCount = 0;
    std::uint64_t matrixCount = 0;
};

struct NodeList {
    Node* first = nullptr;
    Node* last = nullptr;
};

class Node {
  public:
    Node(NodeKind kind, Int32 type);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeKind kind;
    Int32 type;
    std::uint64_t serial;
    std::string name;
    Container data;
    Matrix mg;
    Int32 editorMode = 0;
    NodeData* plugin = nullptr;            // the module's data for plug-in nodes, owned
    std::unique_ptr<NodeContent> content;  // built-in kinds' own data, or null
    std::uint64_t dataCount = 0;           // raised by every change of the node's data
    std::uint64_t matrixCount = 0;         // raised by every change of its matrix
    GeneratorCache cache;

    Document* doc = nullptr;
    Node* owner = nullptr;     // parent object, tag owner, or render settings of a video post
    NodeList* list = nullptr;  // the list this node is in
    Node* next = nullptr;
    Node* pred = nullptr;
    NodeList children;
    NodeList tags;
};

// Unlinks a node from its list, keeping its subtree.
void Unlink(Node* n);
// Links n into a list (first or last) under owner, in doc.
void Link(Node* n, NodeList* list, Node* owner, Document* doc, bool last);
// Links n into pred's list right after pred.
void LinkAfter(Node* n, Node* pred);
// Unlinks and destroys a node, its subtree and its tags; the plug-in data is freed first.
void Destroy(Node* n);
Node* FindNode(std::uint64_t serial);  // null when freed

inline Node* AsNode(GeListNode* n) {
    return reinterpret_cast<Node*>(n);
}
inline const Node* AsNode(const GeListNode* n) {
    return reinterpret_cast<const Node*>(n);
}
template <class T = GeListNode>
T* AsHandle(Node* n) {
    return reinterpret_cast<T*>(n);
}

struct UndoStep {
    Int32 type;
    std::uint64_t serial;
    Int32 nodeType;
    std::string nodeName;
};

struct UndoGroup {
    std::vector<UndoStep> steps;
    bool closed = false;
};

class Document : public Node {
  public:
    Document();
    ~Document() override;

    NodeList objects;
    NodeList renderData;
    NodeList materials;  // each material's shaders are its children
    Node* activeRenderData = nullptr;
    std::vector<Node*> hooks;
    std::vector<UndoGroup> undo;
    bool undoOpen = false;
    std::int64_t timeNumerator = 0;  // the current time, in seconds as a fraction
    std::int64_t timeDenominator = 1;
};

inline Document* AsDocument(BaseDocument* d) {
    return reinterpret_cast<Document*>(d);
}

// The table's calls on nodes, objects and tags (node.cpp) and on documents (document.cpp).
HostNodeApi NodeApi();
HostDocumentApi DocumentApi();
// The table's insert: n as parent's first or last child; nothing happens when parent is n or
// lies in n's subtree.
void NodeInsertUnder(GeListNode* n, GeListNode* parent, Bool last);

}  // namespace headless
