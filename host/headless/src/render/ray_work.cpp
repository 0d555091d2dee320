// SPDX-License-Identifier: MIT
#include "render/ray_work.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>

#include "colour/srgb_curve.h"
#include "headless/ray_probe.h"

namespace headless {
namespace {

constexpr Float kFar = 1e20;  // the distance of a ray that hits no surface

VolumeDataImpl* ImplOf(VolumeData* vd) {
    return reinterpret_cast<VolumeDataImpl*>(vd);
}
VolumeData* HandleOf(VolumeDataImpl& v) {
    return AsVolumeHandle(&v);
}

// A start just off a point, so a ray towards a light does not find the surface it left.
Vector Nudge(const Vector& p, const Vector& dir) {
    const Float scale = 1.0 + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    return p + dir * (1e-7 * scale);
}

// Lambert's cosine: one-sided for surfaces; a volume sample (angle above 0) is lit from
// every side, and a point without a normal fully.
Float Cosine(const IlluminationRecord& rec, const Vector& toLight) {
    const Vector& n = rec.normal1;
    if (Dot(n, n) == 0.0) return 1.0;
    const Float c = Dot(n, toLight);
    return rec.angle > 0.0 ? std::fabs(c) : std::max(c, 0.0);
}

}  // namespace

Int32 RenderThreadCount(const RenderOptions& options) {
    if (options.threads > 0) return options.threads;
    return static_cast<Int32>(std::max(1u, std::thread::hardware_concurrency()));
}

RayCaster::RayCaster(RenderJob& job, RenderScene scene, const PinholeCamera& camera)
    : job_(job),
      scene_(std::move(scene)),
      camera_(camera),
      background_(LinearFromSrgb(job.options.background.x),
                  LinearFromSrgb(job.options.background.y),
                  LinearFromSrgb(job.options.background.z)) {
    for (const RenderPost& p : job.posts) {
        if (p.info & VIDEOPOSTINFO_VOLUMETRIC) volumetric_.push_back(&p);
        if (p.info & VIDEOPOSTINFO_SHADOW) shadow_.push_back(&p);
        if (p.info & VIDEOPOSTINFO_EXECUTEPIXEL) pixel_.push_back(&p);
    }
}

Int32 RayCaster::Run() {
    const Int32 width = job_.parameters.width, height = job_.parameters.height;
    const Int32 n = RenderThreadCount(job_.options);
    RenderedImage& image = job_.image;
    try {
        image.width = width;
        image.height = height;
        image.threads = n;
        // Zero, but left unwritten here: each row's pages are first touched by the thread
        // that renders it.
        image.colour = RenderedImage::Colours(static_cast<size_t>(width) * height * 3);
        for (Int32 i = 0; i < n; ++i)
            threads_.push_back(std::make_unique<RenderThreadState>(
                RenderThreadState{{{}, &job_, i, {}}, {{}, &job_, i, {}}}));
    } catch (const std::bad_alloc&) {
        return RENDERRESULT_OUTOFMEMORY;
    }
    // A break asked for before the work starts stops the render at once.
    if (BreakAsked(job_.options)) return RENDERRESULT_USERBREAK;
    std::atomic<Int32> finished{0};
    std::vector<std::thread> pool;
    try {
        pool.reserve(static_cast<size_t>(n));
        for (Int32 i = 0; i < n; ++i)
            pool.emplace_back([this, i, &finished] {
                RenderRowsGuarded(i);
                ++finished;
            });
    } catch (const std::exception&) {
        // Fewer threads than asked (the system refused more): rows are taken one at a time,
        // so those started share the image; with none this thread renders it.
        if (pool.empty()) RenderRowsGuarded(0);
    }
    const Int32 started = static_cast<Int32>(pool.size());
    // The stage thread reports progress and asks for a break while the pool works; nothing
    // it calls may leave it before the pool is joined.
    for (;;) {
        const bool done = finished.load() == started;
        const Int32 reported = Guarded([&] {
            if (job_.options.progress)
                job_.options.progress(static_cast<Float>(rowsDone_.load()) / std::max(height, 1));
            return RENDERRESULT_OK;
        });
        if (reported != RENDERRESULT_OK) Fail(reported);
        if (done) break;
        if (BreakAsked(job_.options)) stop_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& t : pool) t.join();
    if (failure_ != RENDERRESULT_OK) return failure_;
    return stop_ && rowsDone_.load() < height ? RENDERRESULT_USERBREAK : RENDERRESULT_OK;
}

// A render thread's rows: what its work throws stops every thread and fails the render.
void RayCaster::RenderRowsGuarded(Int32 index) {
    const Int32 result = Guarded([&] {
        RenderRows(index);
        return RENDERRESULT_OK;
    });
    if (result != RENDERRESULT_OK) Fail(result);
}

void RayCaster::Fail(Int32 result) {
    failure_ = result;
    stop_ = true;
}

void RayCaster::RenderRows(Int32 index) {
    RenderThreadState& t = *threads_[index];
    const Int32 width = job_.image.width, height = job_.image.height;
    const Int32 k = std::max(job_.options.samplesPerAxis, 1);
    const Float weight = 1.0 / (k * k);
    for (Int32 y = nextRow_++; y < height && !stop_; y = nextRow_++) {
        for (Int32 x = 0; x < width; ++x) {
            PixelSurface surface;
            Vector sum;
            for (Int32 j = 0; j < k; ++j)
                for (Int32 i = 0; i < k; ++i) {
                    PixelSurface* first = i == 0 && j == 0 ? &surface : nullptr;
                    sum = sum + ShadePixel(t, x + (i + 0.5) / k, y + (j + 0.5) / k, first);
                }
            const Vector colour = sum * weight;
            job_.image.Set(x, y, colour);
            if (!pixel_.empty()) FinishPixel(t, x + 0.5 / k, y + 0.5 / k, surface, colour);
        }
        ++rowsDone_;
    }
}

Vector RayCaster::ShadePixel(RenderThreadState& t, Float px, Float py,
                             PixelSurface* surface) const {
    const HostRay ray = camera_.PrimaryRay(px, py);
    SurfaceHit hit;
    Vector colour = background_;
    Float distance = kFar;
    if (scene_.Intersect(ray, kFar, &hit)) {
        IlluminationRecord rec;
        rec.point = hit.point;
        rec.normal1 = rec.normal2 = rec.normal3 = hit.normal;
        rec.rayDirection = ray.v;
        rec.switches[0] = rec.switches[1] = rec.switches[2] = 1;
        rec.shadow = 1;
        Vector light;
        Illuminate(t.camera, rec, &light);
        colour = Mul(hit.colour, light + job_.options.ambient);
        distance = hit.distance;
        if (surface) *surface = {true, hit.point, hit.normal, hit.distance, colour};
    }
    return VolumeAlong(t, ray, distance, colour);
}

// The per-pixel posts see the pixel's first sample: its eye ray, the surface it hit and
// the surface's shaded colour (the pixel's colour where the ray left the scene).
void RayCaster::FinishPixel(RenderThreadState& t, Float px, Float py, const PixelSurface& s,
                            const Vector& colour) const {
    const HostRay ray = camera_.PrimaryRay(px, py);
    t.camera.hit = {&ray, s.point, s.normal, s.hit ? s.distance : kFar};
    t.camera.inPixelCall = true;
    PixelPost pp;
    pp.vd = HandleOf(t.camera);
    const Vector& c = s.hit ? s.colour : colour;
    pp.colour[0] = static_cast<Float32>(c.x);
    pp.colour[1] = static_cast<Float32>(c.y);
    pp.colour[2] = static_cast<Float32>(c.z);
    for (const RenderPost* post : pixel_)
        post->data->ExecutePixel(AsHandle<BaseVideoPost>(post->node), &pp);
    t.camera.inPixelCall = false;
}

// Every volumetric post in list order lays its volume over what lies behind.
Vector RayCaster::VolumeAlong(RenderThreadState& t, const HostRay& ray, Float distance,
                              Vector behind) const {
    for (const RenderPost* post : volumetric_) {
        VolumeRay& vr = t.camera.ray;
        vr = VolumeRay();
        vr.ambient = job_.options.ambient;
        vr.ray = ray;
        vr.distance = distance;
        post->data->VolumetricCall(AsHandle<BaseVideoPost>(post->node), HandleOf(t.camera));
        behind = vr.colour + Mul(vr.transparency, behind);
    }
    return behind;
}

void RayCaster::Illuminate(VolumeDataImpl& vd, const IlluminationRecord& rec, Vector* light) const {
    VolumeDataImpl& shadowVd = threads_[static_cast<size_t>(vd.threadIndex)]->shadow;
    Vector sum;
    for (const SceneLight& l : scene_.lights) {
        Vector toLight = l.direction * -1.0;
        Float reach = kFar;
        if (!l.distant) {
            const Vector d = l.position - rec.point;
            reach = std::sqrt(Dot(d, d));
            if (reach == 0.0) continue;
            toLight = d * (1.0 / reach);
        }
        const Float cosine = Cosine(rec, toLight);
        if (cosine <= 0.0) continue;
        Vector pass(1.0);
        if (rec.shadow &&
            !ShadowTransparency(shadowVd, rec.point, rec.point + toLight * reach, &pass))
            continue;
        sum = sum + Mul(l.colour * cosine, pass);
    }
    *light = sum;
}

// What passes from a point to a light: nothing past a surface, else what every shadow post
// lets through. False when a surface blocks the light.
bool RayCaster::ShadowTransparency(VolumeDataImpl& vd, const Vector& from, const Vector& to,
                                   Vector* pass) const {
    const Vector d = to - from;
    const Float reach = std::sqrt(Dot(d, d));
    const HostRay ray{from, d * (1.0 / reach)};
    SurfaceHit hit;
    if (scene_.Intersect({Nudge(from, ray.v), ray.v}, reach, &hit)) return false;
    RayLightRecord lightEnd{to};
    for (const RenderPost* post : shadow_) {
        VolumeRay& vr = vd.ray;
        vr = VolumeRay();
        vr.ambient = job_.options.ambient;
        vr.ray = ray;
        vr.distance = reach;
        vr.light = &lightEnd;
        post->data->ShadowCall(AsHandle<BaseVideoPost>(post->node), HandleOf(vd));
        *pass = Mul(*pass, vr.transparency);
    }
    return true;
}

void ChooseRenderCamera(RenderJob& job) {
    const Int32 w = job.parameters.width, h = job.parameters.height;
    BaseObject* object = RenderCamera(reinterpret_cast<BaseDocument*>(job.doc));
    job.view =
        object ? PinholeCamera(AsNode(object)->mg, w, h)
               : PinholeCamera::Framing(CollectScene(job.doc).box, w, h, job.options.framingMargin);
    job.camera.matrix = job.view->GetMatrix();
    job.camera.camera = object;
    job.hasCamera = true;
    job.ray = [view = *job.view](Float x, Float y) { return view.PrimaryRay(x, y); };
}

Int32 RunRayWork(RenderJob& job) {
    RenderScene scene = CollectScene(job.doc);
    if (!job.view) ChooseRenderCamera(job);
    const PinholeCamera camera = *job.view;
    AddDefaultLight(scene, camera);
    RayCaster caster(job, std::move(scene), camera);
    job.caster = &caster;
    // The pool is joined before anything Run throws leaves it.
    const Int32 result = Guarded([&] { return caster.Run(); });
    job.caster = nullptr;
    return result;
}

Int32 RayThreadIndex(VolumeData* vd) {
    return vd ? ImplOf(vd)->threadIndex : -1;
}

Int32 RayThreadCount(VolumeData* vd) {
    if (!vd) return 1;
    if (ImplOf(vd)->probe) return ImplOf(vd)->probe->ThreadCount();
    return ImplOf(vd)->job ? RenderThreadCount(ImplOf(vd)->job->options) : 1;
}

VolumeRay* RayOfVolume(VolumeData* vd) {
    return vd ? &ImplOf(vd)->ray : nullptr;
}

void RayIlluminate(VolumeData* vd, const IlluminationRecord* rec, Vector* light1, Vector* light2) {
    if (light1) *light1 = Vector();
    if (light2) *light2 = Vector();
    VolumeDataImpl* v = vd ? ImplOf(vd) : nullptr;
    if (v && rec && light1 && v->probe) return v->probe->Illuminate(*rec, light1, light2);
    if (!v || !rec || !light1 || !v->job || !v->job->caster || v->threadIndex < 0) return;
    v->job->caster->Illuminate(*v, *rec, light1);
}

HostRayApi RayApi() {
    return {
        .threadIndex = RayThreadIndex,
        .threadCount = RayThreadCount,
        .volumeRay = RayOfVolume,
        .illuminate = RayIlluminate,
    };
}

}  // namespace headless
