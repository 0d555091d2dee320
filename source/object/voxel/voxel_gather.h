// SPDX-License-Identifier: MIT
#pragma once
// Frame gathering of the voxel effect: when a frame opens, the objects of the video post's
// source are turned into spheres in the document's hook. One record holds what every
// gatherer of a frame shares: the material slot, the progress count and the
// render-initialisation record.

#include "object/voxel/voxel_hook.h"
#include "sdk/modeling.h"
#include "sdk/random.h"
#include "sdk/render.h"

class VoxelVideoPost;

// Counts items and asks the host whether to stop (every 1023rd item, when there is a
// thread) and turns the spinner (every 8191st).
struct GatherProgress {
    BaseThread* thread = nullptr;
    Int32 count = 0;
};
// True when the user asked the render to stop.
Bool CheckProgress(GatherProgress& progress);

struct FrameGathering {
    VideoPostStruct* call = nullptr;
    GeListNode* videoPost = nullptr;
    VoxelHook* hook = nullptr;
    InitRenderStruct* record = nullptr;
    GatherProgress progress;
    UInt16 slot = 0;  // the frame's material slot, once built
    Bool materialBuilt = false;

    // Builds the frame's material once, for the first item that needs it.
    Bool MaterialStep(BaseObject* op);
    VoxelMaterial& Material() { return hook->materials[slot]; }
};

// The frame-open body: 0 (also when nothing is gathered), 1 out of memory, 6 user break.
Int32 GatherFrame(VoxelVideoPost& post, VideoPostStruct& call, GeListNode* videoPost);
// Appends every object of the wanted type under op (op included), descending into the
// deformed copy or the cache instead of an object that has one.
void CollectObjects(BaseObject* op, AtomArray& array, Int32 type);
// Hands every object of the array to its gatherer, each with a fresh copy of one generator
// seeded with VOXEL_SEED.
Int32 GatherObjects(VideoPostStruct& call, GeListNode* videoPost, AtomArray& array, VoxelHook& hook,
                    InitRenderStruct& record, BaseThread* thread);

// The gatherers, one per object kind: 0, 1 or 6 as above.
Int32 GatherCloud(FrameGathering& frame, BaseObject* op, Random rng);
Int32 GatherPolygon(FrameGathering& frame, BaseObject* op, Random rng);
Int32 GatherSpline(FrameGathering& frame, BaseObject* op, Random rng);

// The object's first vertex-map tag of that name, in any letter case; null when none.
BaseTag* FindVertexMap(BaseObject* op, const char* name);

// A point in object space moved into world space by the global matrix.
inline Vector ToWorld(const Matrix& m, const Vector& p) {
    return m.off + m.v1 * p.x + m.v2 * p.y + m.v3 * p.z;
}
