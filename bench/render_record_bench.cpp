// SPDX-License-Identifier: MIT
// The recorded-sample buffer filled with one sample per pixel of a 1920 x 1080 frame: from
// 8 threads through the locked append, as a render's threads fill it, beside the same
// appends from one thread without the lock. The growth block is the frame's pixel count
// plus 1, as a recording render sets it, so each array grows once per frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "bench_host.h"
#include "bench_memory.h"
#include "videopost/render_record_buffer.h"

namespace {

constexpr Int32 kWidth = 1920, kHeight = 1080, kPixels = kWidth * kHeight;
constexpr int kThreads = 8;

bool g_failed = false;

// The sample of pixel i; cheap enough not to hide the appends.
inline void AppendPixel(RenderRecordBuffer& b, Int32 i, bool locked) {
    const Float32 x = static_cast<Float32>(i % kWidth), y = static_cast<Float32>(i / kWidth);
    const Float32 point[3] = {x, y, 10.0f};
    const Float32 normal[3] = {0.0f, 0.0f, -1.0f};
    const UInt16 colour[3] = {static_cast<UInt16>(i), static_cast<UInt16>(i >> 3), 4096};
    if (locked)
        AppendRecordedSample(b, colour, point, normal);
    else
        AppendRecordedSampleUnlocked(b, colour, point, normal);
}

void StartFrame(RenderRecordBuffer& b) {
    ClearRenderRecordBuffer(b);
    b.SetBlocks(kPixels + 1);
}

void Check(benchmark::State& state, const RenderRecordBuffer& b) {
    if (b.colours.GetCount() == kPixels && b.hitPoints.GetCount() == kPixels &&
        b.normals.GetCount() == kPixels)
        return;
    state.SkipWithError("the buffer does not hold one sample per pixel");
    g_failed = true;
}

void BM_Baseline_OneThreadUnlocked(benchmark::State& state) {
    RenderRecordBuffer b;
    for (auto _ : state) {
        StartFrame(b);
        for (Int32 i = 0; i < kPixels; ++i) AppendPixel(b, i, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    Check(state, b);
}

// Each thread takes rows in turn, as render threads take buckets of a frame.
void BM_EightThreadsLocked(benchmark::State& state) {
    RenderRecordBuffer b;
    for (auto _ : state) {
        StartFrame(b);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&b, t] {
                for (Int32 row = t; row < kHeight; row += kThreads)
                    for (Int32 i = row * kWidth; i < (row + 1) * kWidth; ++i)
                        AppendPixel(b, i, true);
            });
        for (std::thread& th : threads) th.join();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    Check(state, b);
}

BENCHMARK(BM_Baseline_OneThreadUnlocked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EightThreadsLocked)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
