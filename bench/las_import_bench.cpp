// SPDX-License-Identifier: MIT
// LoadLasFile on the large autzen LAZ file (2.75 million points) against the bare lasread
// decode of the same file with the same LAZ workers (open, then read_point for every point touching
// X, Y and Z). Both report points per second; the import may add at most a quarter to the decode's
// time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bare_decode.h"
#include "bench_host.h"
#include "bench_memory.h"
#include "headless/host.h"
#include "lasread/las_reader.h"
#include "object/loading/las_import.h"
#include "point_records.h"
#include "sdk/memory.h"
#include "sdk/module_entry.h"

namespace {

constexpr Int64 kPoints = 2750000;
constexpr lasread::U32 kBufferSize = 524288;  // what the import asks for

const std::string kPath = std::string(BRUMOVIS_TESTDATA_DIR) + "/las/large/autzen-5x5.laz";
bool g_failed = false;  // a run that read the wrong number of points fails the program

void Fail(benchmark::State& state, const char* why) {
    g_failed = true;
    state.SkipWithError(why);
}

void BM_BareDecode(benchmark::State& state) {
    for (auto _ : state)
        if (DecodeEveryPoint(kPath, kBufferSize, 0) != kPoints)
            return Fail(state, "wrong number of points");
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_LoadLasFile(benchmark::State& state) {
    for (auto _ : state) {
        Int32 count = 0;
        GeoFrame frame;
        LoadedPoint* records = LoadLasFile(kPath.c_str(), count, 200.0, frame, 2147483647, 1);
        benchmark::DoNotOptimize(records);
        HostFree(records);
        if (count != kPoints) return Fail(state, "wrong number of points");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The decoding runs on worker threads: the rates are of real time, not of this thread's CPU.
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLasFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first load of a process also pays the first touch of 176 MB of fresh pages (about as
// long as the decode itself on a virtual machine), which a host pays once per session, not
// once per file: one untimed load first, whose memory the timed ones reuse.
void TouchRecordMemory() {
    Int32 count = 0;
    GeoFrame frame;
    LoadedPoint* records = LoadLasFile(kPath.c_str(), count, 200.0, frame, 2147483647, 1);
    HostFree(records);
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    TouchRecordMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
