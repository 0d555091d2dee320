// SPDX-License-Identifier: MIT
#pragma once
// One render in progress: its document, parameters, video posts and the handles the
// module receives for its threads and volume data.

#include <optional>
#include <vector>

#include "api/ray_records.h"
#include "headless/render.h"
#include "headless/render_context.h"
#include "host_state.h"
#include "render/render_camera.h"
#include "sdk/render.h"

namespace headless {

struct RenderJob;
class RayCaster;
class RayProbe;

// What a BaseThread handle points at: the stage thread (index -1) or a render thread.
struct RenderThreadImpl {
    RenderJob* job = nullptr;
    Int32 index = -1;
};

// What a VolumeData handle points at; its first part is what the per-pixel call reads.
struct VolumeDataImpl : PixelVolume {
    RenderJob* job = nullptr;
    Int32 threadIndex = -1;
    VolumeRay ray;              // the ray of the current volumetric or shadow call
    RayProbe* probe = nullptr;  // a test's handle outside any render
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
    std::vector<VideoPostCall> calls;  // room for every call is made before the stages run
    // What failed in the host's own work around the stage calls (RENDERRESULT_OK when nothing).
    Int32 failure = RENDERRESULT_OK;
    RayCaster* caster = nullptr;  // while the ray work runs
    RenderedImage image;
    std::optional<PinholeCamera> view;  // set by ChooseRenderCamera
};

inline BaseThread* AsThreadHandle(RenderThreadImpl* t) {
    return reinterpret_cast<BaseThread*>(t);
}
inline VolumeData* AsVolumeHandle(VolumeDataImpl* v) {
    return reinterpret_cast<VolumeData*>(v);
}

// Host work on a render's stage or render threads: whatever it throws (a refused allocation)
// fails the render as out of memory instead of leaving the thread.
template <class Work>
Int32 Guarded(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return RENDERRESULT_OUTOFMEMORY;
    }
}

// The caller's break test; one that throws counts as a break.
bool BreakAsked(const RenderOptions& options) noexcept;

// Chooses the render's camera before the render stage opens: the record its posts read,
// the eye rays, and the camera the ray work looks through.
void ChooseRenderCamera(RenderJob& job);
// The ray work between render open and render close. Answers a render result number.
Int32 RunRayWork(RenderJob& job);

// Table entries of the render side.
Bool RenderTestBreak(BaseThread* bt);
void* RenderVolumeRecord(VolumeData* vd, Int32 which);
void RenderInitRecordDefaults(InitRenderRecord* rec);
BaseObject* RenderCamera(BaseDocument* doc);
// The table's render-stage part (the entries above, render_stages.cpp), and its calls on a
// running render (render_context.cpp).
HostRenderStageApi RenderStageApi();
HostRenderContextApi RenderContextApi();

}  // namespace headless
