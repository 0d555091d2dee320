// SPDX-License-Identifier: MIT
// The builder pass: the grid build at render open with the render threads' hit buffers,
// the ray calls, and the hook's reset at render close.

#include "object/voxel/voxel_builder.h"

#include <new>

#include "object/voxel/voxel_ids.h"

namespace {

constexpr Int32 kRenderInfoRays = VIDEOPOSTINFO_VOLUMETRIC | VIDEOPOSTINFO_SHADOW;  // 768

// With no hook the scene's nodes stay null, so HasGrid is false and both ray calls leave their ray
// at no colour and full transparency.
VoxelScene SceneOf(const VoxelHook* hook) {
    VoxelScene scene;
    if (!hook) return scene;
    scene.nodes = &hook->gridNodes;
    scene.spheres = hook->spheres.Data();
    scene.materials = hook->materials.GetArray();
    scene.materialCount = hook->materials.GetCount();
    return scene;
}

}  // namespace

VoxelVideoPost_Builder::~VoxelVideoPost_Builder() {
    ReleaseHitBuffers();
}

void VoxelVideoPost_Builder::ReleaseHitBuffers() {
    // Destroys both halves, primary and shadow, which are 2 × bufferCount_ buffers. Zeroing the
    // count makes the next reserve allocate afresh.
    for (Int32 i = 0; i < bufferCount_ * 2; ++i) hitBuffers_[i].~HitBuffer();
    HostFree(hitBuffers_);
    bufferCount_ = 0;
}

// One camera and one shadow buffer for every render thread, so that no two threads share
// one however many the host runs.
Bool VoxelVideoPost_Builder::ReserveHitBuffers(Int32 threads) {
    if (threads < 1) threads = 1;
    // Buffers only grow, so a render with fewer threads reuses the larger set.
    if (threads <= bufferCount_) return true;
    ReleaseHitBuffers();
    // The size is computed in 64 bits. For example, 8 threads give 16 buffers: the first 8 are
    // primary and the last 8 are shadow, as Buffers splits them.
    const Int64 bytes = static_cast<Int64>(threads) * 2 * static_cast<Int64>(sizeof(HitBuffer));
    void* p = HostAlloc(bytes, "laz_renderer", 1340);
    // The release above has already set the count to 0, so after a failed reserve the ray calls
    // see no buffers and trace nothing.
    if (!p) return false;
    hitBuffers_ = static_cast<HitBuffer*>(p);
    for (Int32 i = 0; i < threads * 2; ++i) InitHitBuffer(*new (&hitBuffers_[i]) HitBuffer());
    bufferCount_ = threads;
    return true;
}

HitBufferSet VoxelVideoPost_Builder::Buffers() const {
    // The shadow buffers start right after the primary ones.
    return {hitBuffers_, hitBuffers_ + bufferCount_, bufferCount_};
}

Int32 VoxelVideoPost_Builder::GetRenderInfo(BaseVideoPost*) {
    return renderInfo;
}

Int32 VoxelVideoPost_Builder::Execute(BaseVideoPost*, VideoPostStruct* vps) {
    // Only render-stage calls act: the open builds the grid, and the close resets the hook's
    // render data.
    if (!vps || vps->vp != VIDEOPOSTCALL_RENDER) return RENDERRESULT_OK;
    if (vps->open) return BuildVoxelGrid(*this, vps);
    if (hook) ResetVoxelHook(*hook);
    return RENDERRESULT_OK;
}

void VoxelVideoPost_Builder::VolumetricCall(BaseVideoPost*, VolumeData* vd) {
    if (vd) VoxelVolumetricCall(SceneOf(hook), Buffers(), vd);
}

void VoxelVideoPost_Builder::ShadowCall(BaseVideoPost*, VolumeData* vd) {
    if (vd) VoxelShadowCall(SceneOf(hook), Buffers(), vd);
}

Int32 BuildVoxelGrid(VoxelVideoPost_Builder& builder, VideoPostStruct* vps) {
    // These are cleared first so that every early return reports no ray calls.
    builder.renderInfo = 0;
    builder.hook = nullptr;
    BaseSceneHook* node = vps->doc ? vps->doc->FindSceneHook(ID_VOXEL_HOOK) : nullptr;
    if (!node) return RENDERRESULT_OK;
    VoxelHook* hook = static_cast<VoxelHook*>(node->GetNodeData());
    builder.hook = hook;
    if (!hook) return RENDERRESULT_OK;
    const Int64 n = hook->spheres.Count();
    // An empty cloud, or one past the Int32 range, builds nothing and is not treated as a failure.
    if (n <= 0 || n > 0x7fffffff) return RENDERRESULT_OK;
    // Without volume data, one buffer pair is reserved.
    const Int32 threads = vps->vd ? vps->vd->GetThreadCount() : 1;
    if (!builder.ReserveHitBuffers(threads)) return RENDERRESULT_OUTOFMEMORY;
    if (BuildGrid(hook->gridNodes, hook->spheres.Data(), static_cast<Int32>(n), hook->sceneBox,
                  hook->radiusBox) != 0)
        return RENDERRESULT_OUTOFMEMORY;
    // The ray flags are set only once the grid exists.
    builder.renderInfo = kRenderInfoRays;
    return RENDERRESULT_OK;
}

void ResetVoxelHook(VoxelHook& hook) {
    hook.sceneBox.Reset();
    ClearGridNodes(hook.gridNodes);
    hook.spheres.Release();
    ReleaseMaterials(hook.materials);
    hook.spare.FreeArray();
    // The radius box stays: later renders of the document size their cells by it too.
}

NodeData* AllocVoxelBuilder() {
    // Returns cleared host memory with the builder built in it, or null when the host refuses the
    // memory.
    void* memory = HostAllocClear(sizeof(VoxelVideoPost_Builder), "laz_renderer", 1332);
    if (!memory) return nullptr;
    return new (memory) VoxelVideoPost_Builder;
}
