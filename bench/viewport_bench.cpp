// SPDX-License-Identifier: MIT
// The viewport on 10 million points: FillPointVertices (240 MB of vertices through the
// display mapping) beside a memcpy of the same 240 MB, and the whole draw of those points
// into a 1920 x 1080 view on Mesa's llvmpipe, beside a draw that finds the buffer filled.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_host.h"
#include "bench_memory.h"
#include "glpoint.h"
#include "headless/viewport.h"
#include "object/draw/point_vertex.h"
#include "object/point_object_ids.h"
#include "object/rerenderobject.h"

namespace {

// Builds a ten-block point object once and times two pairs of rows against it: vertex filling
// beside a plain copy of the same byte count, and full-HD draws with and without a forced refill.
// The first call to TheInput, made before any timed loop, creates the host, document, object and
// blocks; the viewport is created by the first draw run and kept in the same Input, so later draw
// runs reuse it. Each timed row runs its work once before the loop so first-touch and first-upload
// costs stay out of the timings.
constexpr Int32 kPoints = 10'000'000;
constexpr Int32 kBlocks = 10;
// Counts 24 bytes per point, 10,000,000 × 24 = 240,000,000, the byte figure the fill and memcpy
// rows both report.
constexpr Int64 kVertexBytes = Int64{kPoints} * 24;

// Ten file blocks of one survey (code 1), built once and kept to the end of the process.
struct Input {
    headless::Host host;
    BaseDocument* doc = nullptr;
    BaseObject* op = nullptr;
    std::unique_ptr<headless::Viewport> view;

    Input() {
        if (!AttachBenchModule(host)) std::abort();
        doc = host.NewDocument();
        op = host.CreateObject(doc, ID_POINT_OBJECT);
        if (!op) std::abort();
        for (Int32 b = 0; b < kBlocks; ++b) AppendBlock(b);
    }

    void AppendBlock(Int32 b) {
        // 10,000,000 / 10 = 1,000,000 points per block with no remainder, so the ten blocks hold
        // exactly kPoints.
        Int64 n = kPoints / kBlocks;
        PointBatch batch;
        batch.count = static_cast<Int32>(n);
        // Three Float32 per position (12 bytes) and three UInt16 per colour (6 bytes); only the
        // normals are zeroed.
        batch.positions = static_cast<Float32*>(HostAlloc(12 * n, "bench", 1));
        batch.normals = static_cast<Float32*>(HostAllocClear(12 * n, "bench", 2));
        batch.colours = static_cast<UInt16*>(HostAlloc(6 * n, "bench", 3));
        if (!batch.HasArrays()) std::abort();
        for (Int64 i = 0; i < n; ++i) {
            // Example: block 3, i = 1234 gives x = 300 + 234 × 0.1 = 323.4, y = (1234 × 7919 mod
            // 1000) × 0.05 = 46 × 0.05 = 2.3 and z = (1234 / 1000) × 0.1 = 0.1 with integer
            // division.
            batch.positions[3 * i] = static_cast<Float32>(b * 100 + (i % 1000) * 0.1);
            batch.positions[3 * i + 1] = static_cast<Float32>((i * 7919) % 1000) * 0.05f;
            batch.positions[3 * i + 2] = static_cast<Float32>(i / 1000) * 0.1f;
            for (int c = 0; c < 3; ++c)
                batch.colours[3 * i + c] = static_cast<UInt16>((i * 2654435761u) >> (8 + 4 * c));
        }
        batch.frame.sourceLeft = 0.0;
        batch.frame.sourceRight = 1000.0;
        batch.frame.sourceBottom = 0.0;
        batch.frame.sourceTop = 100.0;
        batch.frame.sourceMaxZ = 50.0;
        batch.frame.scale = 0.2;
        batch.frame.aspect = 0.1;
        batch.frame.code = 1;
        if (!Object().Store().AppendBlock(batch)) std::abort();
        batch.ReleaseArrays();
    }

    BrumovisObject& Object() { return *static_cast<BrumovisObject*>(op->GetNodeData()); }
};

// The Input is never destroyed, so its host, document and viewport live until the process ends.
Input& TheInput() {
    static Input* input = new Input;  // kept: its GL context outlives every benchmark
    return *input;
}

void BM_FillPointVertices(benchmark::State& state) {
    Input& in = TheInput();
    std::vector<PointVertex> out(kPoints);
    BoundingBox box;
    FillPointVertices(in.Object().Store(), out.data(), kPoints, box, 200.0);  // touch once
    for (auto _ : state) {
        FillPointVertices(in.Object().Store(), out.data(), kPoints, box, 200.0);
        benchmark::DoNotOptimize(out.data());
    }
    // The box is checked only after the loop; if it is still invalid, FillPointVertices wrote
    // nothing and the row is skipped.
    if (!box.valid) state.SkipWithError("no vertex was written");
    state.SetBytesProcessed(state.iterations() * kVertexBytes);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_MemcpySameBytes(benchmark::State& state) {
    std::vector<char> from(static_cast<size_t>(kVertexBytes), 1),
        to(static_cast<size_t>(kVertexBytes));
    // An untimed copy first, as in the fill row, so page faults on the fresh vectors do not count.
    std::memcpy(to.data(), from.data(), to.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kVertexBytes);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Arg 1: the store changed before every draw (refill and upload); 0: only the GPU draw.
void BM_DrawPointsFullHd(benchmark::State& state) {
    Input& in = TheInput();
    // Only the first draw run creates the view; the run that follows finds it already set and
    // framed.
    if (!in.view) {
        headless::ViewSettings settings;
        settings.width = 1920;
        settings.height = 1080;
        in.view = std::make_unique<headless::Viewport>(in.host, settings);
        if (!in.view->Ready()) {
            state.SkipWithError(in.view->Error().c_str());
            return;
        }
        in.view->Frame(Vector(0, 0, 0), 120.0);
    }
    bool refill = state.range(0) != 0;
    // One untimed draw, so the first upload of the store does not count in either row.
    in.view->DrawDocument(in.doc);
    in.view->Finish();
    for (auto _ : state) {
        if (refill) in.Object().Store().changed = 1;
        in.view->DrawDocument(in.doc);
        in.view->Finish();
    }
    if (in.view->Counters().drawCalls == 0) state.SkipWithError("nothing was drawn");
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

// Real time is used because the time a run spends waiting in Finish for the draw to complete does
// not show up as CPU time.
BENCHMARK(BM_FillPointVertices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawPointsFullHd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
