// SPDX-License-Identifier: MIT
// The voxel grid: its build for 1, 4 and 16 million spheres, and rays per second of the
// traversal through a 1-million-sphere cloud beside Embree on the same rays. Embree holds
// the same centres and radii as sphere points and collects every hit along a ray through
// an intersection filter that records and rejects each one (up to the same 1024), so both
// find all the spheres a ray passes; its closest-hit rate is shown for scale.
//
// The cloud is survey-like: a rolling terrain 400 x 400 units with points up to 6 units
// above it, radii 0.3 to 0.7; rays come down at an angle from above, as a camera's do.

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench_host.h"
#include "object/voxel/voxel_sphere.h"
#include "object/voxel/voxel_trace.h"

namespace {

constexpr Float kSide = 400.0;
constexpr Int32 kRays = 1 << 16;

struct Cloud {
    std::vector<VoxelSphere> spheres;
    BoundingBox scene;
    BoundingBox radii;
};

Float Terrain(Float x, Float z) {
    return 8.0 * std::sin(x * 0.02) * std::cos(z * 0.015) + 0.01 * x;
}

Cloud MakeCloud(Int64 n) {
    Cloud c;
    c.spheres.resize(static_cast<size_t>(n));
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<Float> u(0.0, 1.0);
    for (VoxelSphere& s : c.spheres) {
        const Float x = u(rng) * kSide, z = u(rng) * kSide;
        const Float y = Terrain(x, z) + u(rng) * 6.0;
        s = VoxelSphere{};
        SetSphereBounds(s, x, y, z, 0.3 + 0.4 * u(rng));
        s.unused = 1.0f;
        c.scene.Extend(Vector(s.min[0], s.min[1], s.min[2]));
        c.scene.Extend(Vector(s.max[0], s.max[1], s.max[2]));
        c.radii.Extend(Vector(s.radius));
    }
    return c;
}

struct Segment {
    Vector start, end;
};

std::vector<Segment> MakeRays(const BoundingBox& box) {
    std::vector<Segment> rays(kRays);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<Float> u(0.0, 1.0);
    const Vector centre = (box.min + box.max) * 0.5;
    for (Segment& r : rays) {
        // From a point 300 units out and 150 up, through a random point of the terrain.
        const Float angle = u(rng) * 6.283185307179586;
        const Vector target(box.min.x + u(rng) * kSide, centre.y, box.min.z + u(rng) * kSide);
        r.start = Vector(centre.x + 300.0 * std::cos(angle), box.max.y + 150.0,
                         centre.z + 300.0 * std::sin(angle));
        const Vector d = target - r.start;
        r.end = r.start + d * 3.0;
    }
    return rays;
}

headless::Host& BenchHost() {
    static headless::Host* host = [] {
        auto* h = new headless::Host;
        if (!AttachBenchModule(*h)) std::abort();
        return h;
    }();
    return *host;
}

void GridBuild(benchmark::State& state) {
    BenchHost();
    const Cloud cloud = MakeCloud(state.range(0));
    GridNodeArray nodes(4);
    for (auto _ : state) {
        if (BuildGrid(nodes, cloud.spheres.data(), static_cast<Int32>(cloud.spheres.size()),
                      cloud.scene, cloud.radii) != 0)
            state.SkipWithError("the grid build failed");
        state.PauseTiming();
        ClearGridNodes(nodes);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(GridBuild)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);
// 16 million spheres take 1.3 GB and tens of seconds a build: one build is enough.
BENCHMARK(GridBuild)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 1-million-sphere cloud, its grid, Embree's scene over the same spheres and the rays.
struct TraceInput {
    Cloud cloud = MakeCloud(1 << 20);
    GridNodeArray nodes{4};
    std::vector<Segment> rays;
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    RTCScene closestScene = nullptr;

    TraceInput() {
        BenchHost();
        if (BuildGrid(nodes, cloud.spheres.data(), static_cast<Int32>(cloud.spheres.size()),
                      cloud.scene, cloud.radii) != 0)
            std::abort();
        rays = MakeRays(nodes[0].bounds);
        device = rtcNewDevice(nullptr);
        scene = MakeEmbreeScene(true);
        closestScene = MakeEmbreeScene(false);
    }

    RTCScene MakeEmbreeScene(bool collect);
};

// Embree's per-ray context: the hits its filter recorded.
struct CollectContext {
    RTCIntersectContext context;  // first: Embree hands this pointer to the filter
    Int32 count = 0;
    float t[kMaxVoxelHits];
    unsigned primitive[kMaxVoxelHits];
};

void RecordAndReject(const RTCFilterFunctionNArguments* args) {
    auto* c = reinterpret_cast<CollectContext*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1) continue;
        if (c->count < kMaxVoxelHits) {
            c->t[c->count] = RTCRayN_tfar(args->ray, args->N, i);
            c->primitive[c->count] = RTCHitN_primID(args->hit, args->N, i);
            ++c->count;
        }
        args->valid[i] = 0;  // rejected: the traversal goes on past this sphere
    }
}

RTCScene TraceInput::MakeEmbreeScene(bool collect) {
    RTCScene s = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(
        g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), cloud.spheres.size()));
    for (size_t i = 0; i < cloud.spheres.size(); ++i) {
        const VoxelSphere& sp = cloud.spheres[i];
        v[4 * i + 0] = static_cast<float>(sp.min[0] + sp.radius);
        v[4 * i + 1] = static_cast<float>(sp.min[1] + sp.radius);
        v[4 * i + 2] = static_cast<float>(sp.min[2] + sp.radius);
        v[4 * i + 3] = static_cast<float>(sp.radius);
    }
    if (collect) rtcSetGeometryIntersectFilterFunction(g, RecordAndReject);
    rtcCommitGeometry(g);
    rtcAttachGeometry(s, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(s);
    return s;
}

TraceInput& Input() {
    static TraceInput* input = new TraceInput;
    return *input;
}

RTCRayHit EmbreeRay(const Segment& seg) {
    RTCRayHit rh{};
    const Vector d = seg.end - seg.start;
    const Float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    rh.ray.org_x = static_cast<float>(seg.start.x);
    rh.ray.org_y = static_cast<float>(seg.start.y);
    rh.ray.org_z = static_cast<float>(seg.start.z);
    rh.ray.dir_x = static_cast<float>(d.x / length);
    rh.ray.dir_y = static_cast<float>(d.y / length);
    rh.ray.dir_z = static_cast<float>(d.z / length);
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = static_cast<float>(length);
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    return rh;
}

void Finish(benchmark::State& state, Int64 rays, Int64 hits) {
    state.SetItemsProcessed(rays);
    state.counters["hits_per_ray"] = benchmark::Counter(
        rays ? static_cast<double>(hits) / rays : 0.0, benchmark::Counter::kAvgThreads);
    if (hits == 0) state.SkipWithError("no ray hit a sphere");
}

// Each benchmark thread takes its own share of the rays, with a buffer of its own.
void VoxelTraversal(benchmark::State& state) {
    TraceInput& in = Input();
    auto buffer = std::make_unique<HitBuffer>();
    InitHitBuffer(*buffer);
    Int64 rays = 0, hits = 0;
    size_t next = static_cast<size_t>(state.thread_index()) * 977;
    for (auto _ : state) {
        const Segment& seg = in.rays[next++ % in.rays.size()];
        VoxelRay ray;
        MakeVoxelRay(ray, seg.start, seg.end);
        RayClip clip;
        clip.limit = 1e20;
        ClipRayToBox(ray, in.nodes[0].bounds, clip);
        ResetHits(*buffer);
        if (clip.hit) TraverseGrid(in.nodes[0], ray, clip, *buffer);
        hits += buffer->count;
        ++rays;
    }
    Finish(state, rays, hits);
}
BENCHMARK(VoxelTraversal)->Threads(1)->Threads(8)->UseRealTime();

void EmbreeAllHits(benchmark::State& state) {
    TraceInput& in = Input();
    auto ctx = std::make_unique<CollectContext>();
    Int64 rays = 0, hits = 0;
    size_t next = static_cast<size_t>(state.thread_index()) * 977;
    for (auto _ : state) {
        RTCRayHit rh = EmbreeRay(in.rays[next++ % in.rays.size()]);
        rtcInitIntersectContext(&ctx->context);
        ctx->count = 0;
        rtcIntersect1(in.scene, &ctx->context, &rh);
        hits += ctx->count;
        ++rays;
    }
    Finish(state, rays, hits);
}
BENCHMARK(EmbreeAllHits)->Threads(1)->Threads(8)->UseRealTime();

void EmbreeClosestHit(benchmark::State& state) {
    TraceInput& in = Input();
    Int64 rays = 0, hits = 0;
    size_t next = static_cast<size_t>(state.thread_index()) * 977;
    for (auto _ : state) {
        RTCRayHit rh = EmbreeRay(in.rays[next++ % in.rays.size()]);
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        rtcIntersect1(in.closestScene, &context, &rh);
        hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        ++rays;
    }
    Finish(state, rays, hits);
}
BENCHMARK(EmbreeClosestHit)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
