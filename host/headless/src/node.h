// SPDX-License-Identifier: MIT
#pragma once
// Host nodes (objects, tags, video posts, render settings, scene hooks) and documents.
// Nodes live in intrusive sibling lists; each has a serial that links refer to.

#include <cstdint>
#include <string>
#include <vector>

#include "api/host_table.h"
#include "container.h"

namespace headless {

enum class NodeKind { Document, Object, Tag, VideoPost, RenderData, SceneHook, Material, Shader };

class Node;
class Document;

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
    NodeData* plugin = nullptr;  // the module's data for plug-in nodes, owned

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
};

inline Document* AsDocument(BaseDocument* d) {
    return reinterpret_cast<Document*>(d);
}

}  // namespace headless
