// SPDX-License-Identifier: MIT
// The ASC export of a million points, pressed as the host presses the button, against the
// plain way of writing the same lines: an ofstream with its default number format, the
// same mapping and the same host colour conversion per point. Both report points per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_host.h"
#include "bench_memory.h"
#include "display_mapping.h"
#include "headless/host.h"
#include "object/point_object_ids.h"
#include "object/rerenderobject.h"
#include "sdk/memory.h"
#include "sdk/module_entry.h"
#include "sdk/plugins.h"

namespace {

// Both benchmarks read the same one-block store, which main fills through FillStore before any
// run. Each benchmark then writes its file to the scratch folder, and Check counts that file's
// lines once timing ends. A wrong count sets g_failed, and main then returns 1. The globals below
// are set in main before RunSpecifiedBenchmarks and are read by every benchmark.
constexpr Int32 kPoints = 1000000;

headless::Host* g_host = nullptr;
BaseObject* g_object = nullptr;
std::filesystem::path g_dir;
bool g_failed = false;

// Assumes g_object is non-null and is a point object; main checks g_object before FillStore calls
// this.
PointStore& Store() {
    return static_cast<BrumovisObject*>(g_object->GetNodeData())->Store();
}

// Survey-like positions and colours in one geo-referenced block.
bool FillStore() {
    // A fixed seed gives every run the same points, so the timings compare like with like.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> east(665000.0f, 666000.0f), north(5648000.0f, 5649000.0f),
        height(200.0f, 300.0f);
    PointBatch batch;
    batch.count = kPoints;
    // Twelve bytes per point is three Float32 per position or normal; six bytes is three UInt16
    // per colour.
    batch.positions = static_cast<Float32*>(HostAlloc(12 * Int64{kPoints}, "bench", 1));
    batch.normals = static_cast<Float32*>(HostAllocClear(12 * Int64{kPoints}, "bench", 2));
    batch.colours = static_cast<UInt16*>(HostAlloc(6 * Int64{kPoints}, "bench", 3));
    // If any array is missing, nothing is appended, FillStore returns false and main reports that
    // the object cannot be made.
    if (!batch.HasArrays()) return false;
    for (Int32 i = 0; i < kPoints; ++i) {
        Float32* p = batch.positions + 3 * Int64{i};
        p[0] = east(rng);
        // Height goes in slot 1 and north in slot 2, so positions are stored with y up.
        p[1] = height(rng);
        p[2] = north(rng);
        // The engine's 32-bit output is truncated to its low 16 bits for each colour channel.
        for (int c = 0; c < 3; ++c) batch.colours[3 * Int64{i} + c] = static_cast<UInt16>(rng());
    }
    batch.frame = {0,        0,     0,     0,   5649000.0, 665000.0, 5648000.0,
                   666000.0, 200.0, 300.0, 0.2, 1.0,       0.0,      1};
    // Returns a nonzero value when the block was added; the batch's arrays are released either
    // way.
    bool ok = Store().AppendBlock(batch) != 0;
    batch.ReleaseArrays();
    return ok;
}

// A file that cannot be opened counts as zero lines, so Check fails it too.
std::size_t CountLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    return lines;
}

// This looks only at the file left by the last iteration, after the timed loop.
void Check(benchmark::State& state, const std::filesystem::path& path) {
    if (CountLines(path) != static_cast<std::size_t>(kPoints)) {
        g_failed = true;
        state.SkipWithError("wrong line count");
    }
}

void BM_ExportAsc(benchmark::State& state) {
    std::filesystem::path out = g_dir / "export.ASC";
    for (auto _ : state) {
        // Each press uses up one queued file answer, so one is queued per iteration for the
        // export's file dialog.
        g_host->Log().fileAnswers.push_back(out.string());
        g_host->PressButton(g_object, PCLOUD_EXPORT_ASC);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    Check(state, out);
}

// Clamps to 0..255 and truncates: 0.5 gives 127, 1.2 gives 255, and -0.1 or NaN gives 0.
Int32 Byte(Float c) {
    return c > 0.0 ? c >= 1.0 ? 255 : static_cast<Int32>(c * 255.0) : 0;
}

void BM_Baseline_Ofstream(benchmark::State& state) {
    std::filesystem::path out = g_dir / "baseline.ASC";
    for (auto _ : state) {
        // Reopening on each iteration truncates the previous output, so the line count covers one
        // pass.
        std::ofstream file(out);
        FrameChooser chooser;
        PointBlock& block = *Store().BlockAt(0);
        block.frame.DeriveDisplayFields(200.0);
        DisplayMapping mapping(chooser.Choose(block.frame));
        for (Int32 j = 0; j < block.count; ++j) {
            Float32 p[3];
            mapping.Map(block.positions + 3 * Int64{j}, p);
            Vector c = TransformColor(ColourToUnit(block.colours + 3 * Int64{j}), 1);
            // Slots 0, 2, 1 turn the stored y-up order back into east, north, height.
            file << p[0] << " " << p[2] << " " << p[1] << " " << Byte(c.x) << " " << Byte(c.y)
                 << " " << Byte(c.z) << "\n";
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    Check(state, out);
}

BENCHMARK(BM_Baseline_Ofstream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAsc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    g_host = &host;
    g_object = host.CreateObject(host.NewDocument(), ID_POINT_OBJECT);
    g_dir = MakeBenchFolder();
    int rc = 1;
    if (g_object && FillStore()) {
        benchmark::RunSpecifiedBenchmarks();
        rc = g_failed ? 1 : 0;
    } else {
        std::fprintf(stderr, "cannot make the point-cloud object\n");
    }
    benchmark::Shutdown();
    std::error_code ec;
    // Removal errors are ignored, so they never change the exit code.
    std::filesystem::remove_all(g_dir, ec);
    return rc;
}
