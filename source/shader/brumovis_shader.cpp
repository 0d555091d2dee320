// SPDX-License-Identifier: MIT
#include "shader/brumovis_shader.h"

#include <cstring>
#include <new>

#include "sdk/memory.h"

Vector RayShaderColor(void*, LAZrayShader* shader, void*, void*, Int32 index) {
    return shader ? shader->ColourAt(index) : Vector(1.0, 1.0, 1.0);
}

LAZrayShader::~LAZrayShader() {
    ReleaseTable();
}

Bool LAZrayShader::Init(GeListNode*) {
    // Init puts the colour function into the record that the message hands out.
    record_.color = RayShaderColor;
    return true;
}

Bool LAZrayShader::Message(GeListNode* node, Int32 type, void* data) {
    if (type != MSG_GET_COLOR_RECORD) return ShaderData::Message(node, type, data);
    if (data) {
        // The asker receives the address of this shader's own record at byte kColorRecordSlot of
        // its data, so the pointer is only good while the shader lives.
        const ShaderColorRecord* address = &record_;
        std::memcpy(static_cast<char*>(data) + kColorRecordSlot, &address, sizeof address);
    }
    return true;
}

Int32 LAZrayShader::InitRender(BaseShader* shader, const InitRenderRecord& rec) {
    BaseContainer* bc = shader ? shader->GetDataInstance() : nullptr;
    GeListNode* object = bc ? bc->GetLink(RAYSHADER_OBJECT, rec.doc, Obase) : nullptr;
    // Without a linked object the table is neither released nor refilled.
    if (!object) return INITRENDERRESULT_OK;  // a table left from before stays
    // The old table is freed first; the object's message then fills colours_ with a count and a
    // table this shader owns.
    ReleaseTable();
    object->Message(MSG_GET_POINT_COLORS, &colours_);
    return INITRENDERRESULT_OK;
}

void LAZrayShader::FreeRender(BaseShader*) {
    ReleaseTable();
}

Vector LAZrayShader::ColourAt(Int32 index) const {
    // Checks the range and the table, so an empty or released table gives white.
    if (index >= 0 && index < colours_.count && colours_.points) return colours_.points[index];
    return Vector(1.0, 1.0, 1.0);
}

void LAZrayShader::ReleaseTable() {
    // The count drops to zero before the free, so ColourAt never indexes a freed table.
    colours_.count = 0;
    HostFree(colours_.points);
}

NodeData* AllocRayShader() {
    // The object is built by placement new in cleared host memory; a refused allocation returns
    // null.
    void* memory = HostAllocClear(sizeof(LAZrayShader), "brumovis_shader", 23);
    return memory ? new (memory) LAZrayShader : nullptr;
}

Bool RegisterRayShader() {
    return RegisterShaderPlugin(ID_RAY_SHADER, GeLoadString(10001), 0, AllocRayShader,
                                String("XBrumovis_Shader"), 0);
}
