// SPDX-License-Identifier: MIT
#pragma once
// LAZrayShader: hands out the colours of a linked point-cloud object by point index. Its
// render init asks the object for its colours; an asker outside the module gets, through
// message MSG_GET_COLOR_RECORD, a record whose function answers the colour of point i.
// Sampled as an ordinary shader it is black.

#include <cstddef>

#include "object/point_object_ids.h"
#include "sdk/shader.h"

inline constexpr Int32 ID_RAY_SHADER = 1037072;
inline constexpr Int32 MSG_GET_COLOR_RECORD = 1018952;  // data: the asker's record
inline constexpr Int32 RAYSHADER_OBJECT = 1000;         // link to the point-cloud object

class LAZrayShader;

// The colour of point index of shader's table; white outside it. The first, third and
// fourth arguments are the asker's and are not used.
Vector RayShaderColor(void* a, LAZrayShader* shader, void* c, void* d, Int32 index);
using RayShaderColorFunction = Vector (*)(void*, LAZrayShader*, void*, void*, Int32);

// The record the asker reads by position: 128 bytes, zero but for its first two fields
// and the colour function at byte 72.
struct ShaderColorRecord {
    Int32 id = 1000;
    Int32 length = 128;
    unsigned char before[64] = {};
    RayShaderColorFunction color = nullptr;
    unsigned char after[48] = {};
};
static_assert(sizeof(ShaderColorRecord) == 128);
static_assert(offsetof(ShaderColorRecord, color) == 72);

// Where the asker's message data receives the record's address.
inline constexpr size_t kColorRecordSlot = 16;

class LAZrayShader : public ShaderData {
  public:
    LAZrayShader() = default;
    ~LAZrayShader() override;
    LAZrayShader(const LAZrayShader&) = delete;
    LAZrayShader& operator=(const LAZrayShader&) = delete;

    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Int32 InitRender(BaseShader* shader, const InitRenderRecord& rec) override;
    void FreeRender(BaseShader* shader) override;
    Vector Output(BaseShader*, ChannelData*) override { return Vector(); }

    const ShaderColorRecord& Record() const { return record_; }
    Int32 ColourCount() const { return colours_.count; }
    // Read by RayShaderColor from the render threads; fixed between render init and free.
    Vector ColourAt(Int32 index) const;

  private:
    void ReleaseTable();

    ShaderColorRecord record_;
    PointArrayQuery colours_;  // count, then the table (host memory, owned)
};

NodeData* AllocRayShader();
Bool RegisterRayShader();
