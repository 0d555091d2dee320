// SPDX-License-Identifier: MIT
// LAZ decode rate of lasread on the large autzen file: every point through read_point with the
// chunks decoded in the reading thread (the baseline) and ahead on 2, 4 and 8 worker threads,
// in the same run. items_per_second is points per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench_memory.h"
#include "lasread/las_reader.h"

namespace {

constexpr std::uint32_t kBufferSize = 524288;  // what the import asks for
constexpr std::int64_t kPoints = 2750000;

bool failed = false;  // any benchmark that could not do its work fails the program

const std::string kLazPath = std::string(BRUMOVIS_TESTDATA_DIR) + "/las/large/autzen-5x5.laz";

// Arg: decompression threads (1: serial).
void BM_ReadLaz(benchmark::State& state) {
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        LASreadOpener opener;
        opener.set_io_ibuffer_size(kBufferSize);
        opener.set_decompression_threads(threads);
        opener.set_file_name(kLazPath.c_str());
        std::unique_ptr<LASreader> reader(opener.open());
        if (!reader) {
            failed = true;
            return state.SkipWithError("cannot open the file");
        }
        // One field read back keeps the loop honest without timing a consumer.
        std::int64_t sum = 0;
        while (reader->read_point()) sum += reader->point.X;
        benchmark::DoNotOptimize(sum);
        if (reader->p_count != kPoints) {
            failed = true;
            return state.SkipWithError("wrong number of points");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_ReadLaz)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
