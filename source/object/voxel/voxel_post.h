// SPDX-License-Identifier: MIT
#pragma once
// voxel/: the voxel render effect, which renders the points as soft volumetric spheres.
// Its plug-ins: the video post the user sees in the render settings, which gathers the
// frame's spheres into the document's hook when a frame opens; its hidden builder pass; and
// their registration with the scene hook.

#include "object/voxel/voxel_hook.h"
#include "sdk/render.h"

class VoxelVideoPost : public VideoPostData {
  public:
    Bool Init(GeListNode* node) override;
    Int32 Execute(BaseVideoPost* node, VideoPostStruct* call) override;

    VoxelHook* hook = nullptr;  // the hook of the document being rendered; not owned
};

NodeData* AllocVoxelVideoPost();

// Registers the video post, then the builder, then the scene hook, each only after the
// one before succeeded.
Bool RegisterVoxelRender();
