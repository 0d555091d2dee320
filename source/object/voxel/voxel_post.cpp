// SPDX-License-Identifier: MIT
#include "object/voxel/voxel_post.h"

#include <new>

#include "object/voxel/voxel_builder.h"
#include "object/voxel/voxel_gather.h"
#include "object/voxel/voxel_ids.h"

// Loads the effect's defaults into the new node's container, and the shared function's result
// becomes Init's result.
Bool VoxelVideoPost::Init(GeListNode* node) {
    return InitVoxelParameters(node);
}

// Only the frame stage's open does work; a failure never leaves the module as a throw.
Int32 VoxelVideoPost::Execute(BaseVideoPost* node, VideoPostStruct* call) {
    if (!call || call->vp != VIDEOPOSTCALL_FRAME || !call->open) return RENDERRESULT_OK;
    try {
        return GatherFrame(*this, *call, node);
    } catch (...) {
        // Every exception, whatever its type, is reported to the renderer as out of memory.
        return RENDERRESULT_OUTOFMEMORY;
    }
}

NodeData* AllocVoxelVideoPost() {
    // The object is built with placement new in host-allocated memory, so a failed allocation
    // returns null instead of throwing.
    void* memory = HostAllocClear(sizeof(VoxelVideoPost), "laz_renderer", 686);
    if (!memory) return nullptr;
    return new (memory) VoxelVideoPost;
}

Bool RegisterVoxelRender() {
    String name = GeLoadString(10002);
    if (!RegisterVideoPostPlugin(ID_VOXEL_POST, name, 1, AllocVoxelVideoPost,
                                 String("VPbrumovisrender"), 1, 0))
        return false;
    // The builder and the hook take the post's loaded name plus a suffix, so all three plug-ins
    // share one display name.
    if (!RegisterVideoPostPlugin(ID_VOXEL_BUILDER, name + String(" Builder"), 0x10000002,
                                 AllocVoxelBuilder, String(), 99999999, 0))
        return false;
    return RegisterSceneHookPlugin(ID_VOXEL_HOOK, name + String(" Hook"), 0x20000000,
                                   AllocVoxelHook, 0, 0);
}
