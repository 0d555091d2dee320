// SPDX-License-Identifier: MIT
// The link translator: copies made through it have their links to the copied originals
// turned to the copies. The clone part of the table holds it, beside the render preparation
// of shader nodes (materials.cpp).

#include "alias_trans.h"

#include <utility>
#include <vector>

#include "host_state.h"
#include "materials.h"

namespace headless {
namespace {

struct AliasTable {
    std::vector<std::pair<std::uint64_t, Node*>> copies;  // original serial -> its copy
};

AliasTable* Of(AliasTrans* at) {
    return reinterpret_cast<AliasTable*>(at);
}

void Pair(AliasTable& t, const Node* original, Node* copy) {
    t.copies.emplace_back(original->serial, copy);
    for (const Node *o = original->children.first, *c = copy->children.first; o && c;
         o = o->next, c = c->next)
        Pair(t, o, const_cast<Node*>(c));
}

void TranslateContainer(const AliasTable& t, Container& c) {
    for (const Container::Entry& e : c.Entries()) {
        auto& v = const_cast<ContainerValue&>(e.value);
        if (v.type == ValueType::Container && v.sub) TranslateContainer(t, *v.sub);
        if (v.type != ValueType::Link) continue;
        for (const auto& [serial, copy] : t.copies)
            if (v.link == serial) v.link = copy->serial;
    }
}

AliasTrans* AliasAlloc() {
    return reinterpret_cast<AliasTrans*>(new AliasTable);
}
void AliasFree(AliasTrans* at) {
    delete Of(at);
}

GeListNode* CloneWith(GeListNode* n, Int32 flags, AliasTrans* at) {
    GeListNode* copy = Current().table.node.clone(n, flags);
    if (copy && at) Pair(*Of(at), AsNode(n), AsNode(copy));
    return copy;
}

void AliasTranslate(AliasTrans* at) {
    if (!at) return;
    for (auto& entry : Of(at)->copies) {
        Node* copy = FindNode(entry.second->serial);
        if (copy) TranslateContainer(*Of(at), copy->data);
    }
}

}  // namespace

HostCloneApi CloneApi() {
    return {
        .aliasAlloc = AliasAlloc,
        .aliasFree = AliasFree,
        .cloneWith = CloneWith,
        .aliasTranslate = AliasTranslate,
        .shaderInitRender = ShaderInitRender,
        .shaderFreeRender = ShaderFreeRender,
    };
}

}  // namespace headless
