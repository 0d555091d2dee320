// SPDX-License-Identifier: MIT
#pragma once
// The voxel effect's hidden builder pass: builds the hook's grid at render open, answers
// the renderer's volumetric and shadow ray calls and empties the hook at render close.

#include "object/voxel_hook.h"
#include "sdk/render.h"

class VoxelVideoPost_Builder : public VideoPostData {
  public:
    Int32 GetRenderInfo(BaseVideoPost* node) override;
    Int32 Execute(BaseVideoPost* node, VideoPostStruct* call) override;

    VoxelHook* hook = nullptr;  // the hook of the document being rendered; not owned
    Int32 renderInfo = 0;
};

NodeData* AllocVoxelBuilder();
