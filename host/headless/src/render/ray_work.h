// SPDX-License-Identifier: MIT
#pragma once
// The ray caster of a render: a pool of render threads, each with its index, shades rows of
// pixels (surfaces lit by the scene's lights, then every volumetric video post along the
// camera ray), and answers the module's illumination of a point with shadow rays that run
// through the shadow video posts on the same thread.

#include <atomic>
#include <memory>
#include <vector>

#include "render/render_job.h"
#include "render/render_scene.h"

namespace headless {

// What one render thread owns: its volume data for camera rays and for shadow rays (kept
// apart, so a shadow ray made inside a camera ray's call leaves that ray's data alone).
struct RenderThreadState {
    VolumeDataImpl camera;
    VolumeDataImpl shadow;
};

// What a pixel's first camera ray hit, for the per-pixel posts. Kept only for the pixel in
// hand: a frame keeps nothing per pixel but its colour.
struct PixelSurface {
    bool hit = false;  // false: the ray left the scene (background)
    Vector point;
    Vector normal;  // facing the camera
    Float distance = 0.0;
    Vector colour;  // the surface's shaded colour, before any volume
};

class RayCaster {
  public:
    RayCaster(RenderJob& job, RenderScene scene, const PinholeCamera& camera);
    // Renders every row into the job's image; answers a render result number.
    Int32 Run();

    // The light falling on rec's point from every light, through the shadow posts when the
    // record asks for shadows. Runs on the render thread of vd.
    void Illuminate(VolumeDataImpl& vd, const IlluminationRecord& rec, Vector* light) const;

  private:
    void RenderRows(Int32 index);
    void RenderRowsGuarded(Int32 index);
    // Stops every render thread; the render then answers result.
    void Fail(Int32 result);
    void FinishPixel(RenderThreadState& t, Float px, Float py, const PixelSurface& s,
                     const Vector& colour) const;
    Vector ShadePixel(RenderThreadState& t, Float px, Float py, PixelSurface* surface) const;
    Vector VolumeAlong(RenderThreadState& t, const HostRay& ray, Float distance,
                       Vector behind) const;
    bool ShadowTransparency(VolumeDataImpl& vd, const Vector& from, const Vector& to,
                            Vector* pass) const;

    RenderJob& job_;
    RenderScene scene_;
    PinholeCamera camera_;
    Vector background_;  // linear
    std::vector<const RenderPost*> volumetric_;
    std::vector<const RenderPost*> shadow_;
    std::vector<const RenderPost*> pixel_;
    std::vector<std::unique_ptr<RenderThreadState>> threads_;
    std::atomic<Int32> nextRow_{0};
    std::atomic<Int32> rowsDone_{0};
    std::atomic<bool> stop_{false};
    std::atomic<Int32> failure_{RENDERRESULT_OK};  // what a render thread's work threw
};

// Render threads of a render: the option's count, or one per hardware thread.
Int32 RenderThreadCount(const RenderOptions& options);

// Table entries of the ray work, and the table's part that holds them.
Int32 RayThreadIndex(VolumeData* vd);
Int32 RayThreadCount(VolumeData* vd);
VolumeRay* RayOfVolume(VolumeData* vd);
void RayIlluminate(VolumeData* vd, const IlluminationRecord* rec, Vector* light1, Vector* light2);
HostRayApi RayApi();

}  // namespace headless
