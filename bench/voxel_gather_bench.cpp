// SPDX-License-Identifier: MIT
// The voxel effect's frame open over a cloud of 10 million points (both point queries, the
// move into world space, colour mode, falloff sizes and one sphere per point) against a
// plain copy of the same positions and colours out of the store. Both report points per
// second.

#include <benchmark/benchmark.h>

#include <random>

#include "bench_host.h"
#include "bench_memory.h"
#include "object/rerenderobject.h"
#include "object/voxel/voxel_hook.h"
#include "object/voxel/voxel_ids.h"
#include "object/voxel/voxel_post.h"
#include "sdk/memory.h"

namespace {

constexpr Int32 kPoints = 10000000;

BaseDocument* g_doc = nullptr;
BaseObject* g_object = nullptr;
BaseVideoPost* g_post = nullptr;

PointStore& Store() {
    return static_cast<BrumovisObject*>(g_object->GetNodeData())->Store();
}
VoxelHook& Hook() {
    return *static_cast<VoxelHook*>(g_doc->FindSceneHook(ID_VOXEL_HOOK)->GetNodeData());
}

// Positions already in object space, random colours, in one block.
bool FillStore() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    PointBatch batch;
    batch.count = kPoints;
    batch.positions = static_cast<Float32*>(HostAlloc(12 * Int64{kPoints}, "bench", 1));
    batch.normals = static_cast<Float32*>(HostAllocClear(12 * Int64{kPoints}, "bench", 2));
    batch.colours = static_cast<UInt16*>(HostAlloc(6 * Int64{kPoints}, "bench", 3));
    if (!batch.HasArrays()) return false;
    for (Int64 i = 0; i < 3 * Int64{kPoints}; ++i) {
        batch.positions[i] = coord(rng);
        batch.colours[i] = static_cast<UInt16>(rng());
    }
    batch.frame.code = 0;
    bool ok = Store().AppendBlock(batch) != 0;
    batch.ReleaseArrays();
    return ok;
}

// What a render close leaves of the hook.
void EmptyHook() {
    VoxelHook& hook = Hook();
    hook.spheres.Release();
    ReleaseMaterials(hook.materials);
    hook.sceneBox.Reset();
}

void BM_GatherCloud(benchmark::State& state) {
    auto* post = static_cast<VoxelVideoPost*>(g_post->GetNodeData());
    VideoPostStruct call;
    call.vp = VIDEOPOSTCALL_FRAME;
    call.open = 1;
    call.doc = g_doc;
    for (auto _ : state) {
        Int32 result = post->Execute(g_post, &call);
        Int64 gathered = Hook().spheres.Count();
        state.PauseTiming();
        EmptyHook();
        state.ResumeTiming();
        if (result != RENDERRESULT_OK || gathered != kPoints) {
            state.SkipWithError("the frame open did not gather every point");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same positions and colours copied out of the store into one new array of reals.
void BM_PlainCopy(benchmark::State& state) {
    const PointBlock& block = *Store().BlockAt(0);
    for (auto _ : state) {
        auto* out =
            static_cast<Vector*>(HostAlloc(2 * Int64{kPoints} * Int64{sizeof(Vector)}, "bench", 4));
        if (!out) {
            state.SkipWithError("no memory");
            break;
        }
        for (Int32 i = 0; i < block.count; ++i) {
            const Float32* p = block.positions + 3 * Int64{i};
            const UInt16* c = block.colours + 3 * Int64{i};
            out[2 * Int64{i}] = Vector(p[0], p[1], p[2]);
            out[2 * Int64{i} + 1] = Vector(c[0] / 65535.0, c[1] / 65535.0, c[2] / 65535.0);
        }
        benchmark::DoNotOptimize(out);
        HostFree(out);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherCloud)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    g_doc = host.NewDocument();
    g_object = host.CreateObjectFromMenu(g_doc, ID_POINT_OBJECT);
    int rc = 1;
    if (g_object && !host.VideoPosts(g_doc).empty() && FillStore()) {
        g_post = host.VideoPosts(g_doc).front();
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    } else {
        std::fprintf(stderr, "cannot make the point-cloud object with its voxel effect\n");
    }
    benchmark::Shutdown();
    return rc;
}
