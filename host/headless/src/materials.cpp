// SPDX-License-Identifier: MIT
// Materials and the shaders in their channels: made by the user's part, prepared before a
// render and ended after it, sampled by the renderer.

#include "materials.h"

#include "headless/host.h"
#include "host_state.h"
#include "sdk/shader.h"

namespace headless {
namespace {

constexpr Int32 kMaterialType = 5703;
constexpr Int32 kColourChannelShader = 2000;  // the material's link to its colour shader

ShaderData* ShaderOf(Node* n) {
    return n && n->kind == NodeKind::Shader ? static_cast<ShaderData*>(n->plugin) : nullptr;
}

template <class Visit>
void ForEachShader(BaseDocument* doc, Visit visit) {
    if (!doc) return;
    for (Node* m = AsDocument(doc)->materials.first; m; m = m->next)
        for (Node* sh = m->children.first; sh; sh = sh->next)
            if (ShaderData* data = ShaderOf(sh)) visit(sh, data);
}

}  // namespace

BaseList2D* Host::CreateMaterial(BaseDocument* doc) {
    if (!doc) return nullptr;
    auto* m = new Node(NodeKind::Material, kMaterialType);
    m->name = "Mat";
    Link(m, &AsDocument(doc)->materials, nullptr, AsDocument(doc), true);
    return AsHandle<BaseList2D>(m);
}

BaseShader* Host::AttachShader(BaseList2D* material, Int32 type) {
    Node* m = AsNode(material);
    if (!m || m->kind != NodeKind::Material) return nullptr;
    Node* sh = CreatePluginNode(NodeKind::Shader, type);
    if (!sh) return nullptr;
    Link(sh, &m->children, m, m->doc, true);
    ContainerValue link;
    link.type = ValueType::Link;
    link.link = sh->serial;
    m->data.Set(kColourChannelShader, std::move(link));
    return AsHandle<BaseShader>(sh);
}

std::vector<BaseList2D*> Host::Materials(BaseDocument* doc) const {
    std::vector<BaseList2D*> out;
    for (Node* m = doc ? AsDocument(doc)->materials.first : nullptr; m; m = m->next)
        out.push_back(AsHandle<BaseList2D>(m));
    return out;
}

// A shader's render preparation, as a render asks it of its materials' shaders and a
// plug-in of a shader it links (a shader without plug-in data is ready at once).
Int32 ShaderInitRender(BaseShader* sh, const InitRenderRecord* rec) {
    if (!sh || !rec) return 1;
    ShaderData* data = ShaderOf(AsNode(sh));
    return data ? data->InitRender(sh, *rec) : INITRENDERRESULT_OK;
}

void ShaderFreeRender(BaseShader* sh) {
    if (ShaderData* data = ShaderOf(AsNode(sh))) data->FreeRender(sh);
}

Int32 PrepareShaders(BaseDocument* doc, const InitRenderRecord& rec) {
    Int32 result = INITRENDERRESULT_OK;
    ForEachShader(doc, [&](Node* n, ShaderData*) {
        Int32 r = ShaderInitRender(AsHandle<BaseShader>(n), &rec);
        if (result == INITRENDERRESULT_OK) result = r;
    });
    return result;
}

void FreeShaders(BaseDocument* doc) {
    ForEachShader(doc, [](Node* n, ShaderData*) { ShaderFreeRender(AsHandle<BaseShader>(n)); });
}

Int32 Host::PrepareShaders(BaseDocument* doc, const InitRenderRecord& rec) {
    return headless::PrepareShaders(doc, rec);
}
void Host::FreeShaders(BaseDocument* doc) {
    headless::FreeShaders(doc);
}

Vector Host::SampleShader(BaseShader* shader, ChannelData* sample) {
    ShaderData* data = ShaderOf(AsNode(shader));
    return data ? data->Output(shader, sample) : Vector();
}

}  // namespace headless
