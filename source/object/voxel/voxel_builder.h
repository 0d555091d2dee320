// SPDX-License-Identifier: MIT
#pragma once
// The voxel effect's hidden builder pass: builds the hook's grid at render open, answers
// the renderer's volumetric and shadow ray calls and empties the hook at render close.
// It owns one camera and one shadow hit buffer per render thread, so that the ray calls
// allocate nothing and no two threads share a buffer.

#include "object/voxel/voxel_accumulate.h"
#include "object/voxel/voxel_hook.h"
#include "sdk/render.h"

class VoxelVideoPost_Builder : public VideoPostData {
  public:
    ~VoxelVideoPost_Builder() override;
    Int32 GetRenderInfo(BaseVideoPost* node) override;
    // Render stage: open builds the grid, close empties the hook. Other stages answer 0.
    Int32 Execute(BaseVideoPost* node, VideoPostStruct* call) override;
    void VolumetricCall(BaseVideoPost* node, VolumeData* vd) override;
    void ShadowCall(BaseVideoPost* node, VolumeData* vd) override;

    // At least one camera and one shadow buffer per render thread; false when refused.
    Bool ReserveHitBuffers(Int32 threads);
    HitBufferSet Buffers() const;

    VoxelHook* hook = nullptr;  // the hook of the document being rendered; not owned
    Int32 renderInfo = 0;       // 768 (volumetric and shadow calls) after a build

  private:
    void ReleaseHitBuffers();

    HitBuffer* hitBuffers_ = nullptr;  // bufferCount_ camera buffers, then as many shadow ones
    Int32 bufferCount_ = 0;
};

NodeData* AllocVoxelBuilder();

// Render open: the grid of the call's document's hook. 0, or 1 when memory is refused.
Int32 BuildVoxelGrid(VoxelVideoPost_Builder& builder, VideoPostStruct* call);
// Render close: frees the grid, the spheres and the materials; the radius box stays.
void ResetVoxelHook(VoxelHook& hook);
