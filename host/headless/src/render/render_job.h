// SPDX-License-Identifier: MIT
#pragma once
// One render in progress: its document, parameters, video posts and the handles the
// module receives for its threads and volume data.

#include <vector>

#include "headless/render.h"
#include "headless/render_context.h"
#include "host_state.h"
#include "sdk/render.h"

namespace headless {

struct RenderJob;

// What a BaseThread handle points at: the stage thread (index -1) or a render thread.
struct RenderThreadImpl {
    RenderJob* job = nullptr;
    Int32 index = -1;
};

// What a VolumeData handle points at; its first part is what the per-pixel call reads.
struct VolumeDataImpl : PixelVolume {
    RenderJob* job = nullptr;
    Int32 threadIndex = -1;
};

struct RenderPost {
    Node* node = nullptr;
    VideoPostData* data = nullptr;
    bool inherent = false;  // made for this render and freed after it
    Int32 info = 0;         // render info, asked after the render stage opened
};

// What a Render handle points at; its first part holds the records and the eye rays.
struct RenderJob : RenderContext {
    Document* doc = nullptr;
    RenderOptions options;
    RenderThreadImpl stageThread;
    VolumeDataImpl stageVolume;
    std::vector<RenderPost> posts;
    std::vector<VideoPostCall> calls;
};

inline BaseThread* AsThreadHandle(RenderThreadImpl* t) {
    return reinterpret_cast<BaseThread*>(t);
}
inline VolumeData* AsVolumeHandle(VolumeDataImpl* v) {
    return reinterpret_cast<VolumeData*>(v);
}

// The ray work between render open and render close. Answers a render result number.
Int32 RunRayWork(RenderJob& job);

// Table entries of the render side.
Bool RenderTestBreak(BaseThread* bt);
void* RenderVolumeRecord(VolumeData* vd, Int32 which);
void RenderInitRecordDefaults(InitRenderRecord* rec);
BaseObject* RenderCamera(BaseDocument* doc);

}  // namespace headless
