// SPDX-License-Identifier: MIT
#pragma once
// Shader plug-ins: the base the host calls while it prepares, samples and ends a render,
// and their registration. A shader node sits in a material's channel.

#include "api/pixel_records.h"
#include "render.h"

enum : Int32 { INITRENDERRESULT_OK = 0 };

class ShaderData : public NodeData {
  public:
    // Before a render of rec.doc; answers INITRENDERRESULT_OK or a failure number.
    virtual Int32 InitRender(BaseShader*, const InitRenderRecord& /*rec*/) {
        return INITRENDERRESULT_OK;
    }
    // After the render, once for every InitRender.
    virtual void FreeRender(BaseShader*) {}
    // The colour at one sample; may run on several render threads at once.
    virtual Vector Output(BaseShader*, ChannelData*) { return Vector(); }
};

Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                          const String& description, Int32 diskLevel);
