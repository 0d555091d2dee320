// SPDX-License-Identifier: MIT
#include "object/voxel_builder.h"

#include <new>

Int32 VoxelVideoPost_Builder::GetRenderInfo(BaseVideoPost*) {
    // Returns the stored renderInfo field unchanged.
    return renderInfo;
}

Int32 VoxelVideoPost_Builder::Execute(BaseVideoPost*, VideoPostStruct*) {
    // Does no work, so every call succeeds.
    return RENDERRESULT_OK;
}

NodeData* AllocVoxelBuilder() {
    void* memory = HostAllocClear(sizeof(VoxelVideoPost_Builder), "laz_renderer", 1332);
    if (!memory) return nullptr;
    return new (memory) VoxelVideoPost_Builder;
}

void ClearGridNodes(GeDynamicArray<GridNode>& nodes) {
    // Empties the node array through FreeArray.
    nodes.FreeArray();
}
