// SPDX-License-Identifier: MIT
#include "node.h"

#include <unordered_map>

#include "host_state.h"
#include "sdk/plugins.h"

namespace headless {
namespace {

std::unordered_map<std::uint64_t, Node*>& Serials() {
    static std::unordered_map<std::uint64_t, Node*> serials;
    return serials;
}

std::uint64_t NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
}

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

Document::Document() : Node(NodeKind::Document, 110059) {
    doc = this;
}

Document::~Document() {
    while (objects.first) Destroy(objects.first);
    while (renderData.first) Destroy(renderData.first);
    while (materials.first) Destroy(materials.first);
    for (Node* h : hooks) Destroy(h);
}

}  // namespace headless
