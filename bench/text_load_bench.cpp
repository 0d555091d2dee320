// SPDX-License-Identifier: MIT
// LoadTextFile against a plain reader of the same file (std::ifstream, std::getline and
// std::strtod per field), on a generated million-line XYZ file with six columns and a PTS
// file with seven. Both report bytes per second; the floor row is the cost of writing a
// million records into memory alone.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_memory.h"
#include "headless/host.h"
#include "object/loading/load_text_file.h"
#include "object/loading/text_loader.h"
#include "point_records.h"
#include "sdk/memory.h"
#include "sdk/module_entry.h"

namespace {

constexpr Int32 kLines = 1000000;

struct BenchFiles {
    std::filesystem::path dir;
    std::string xyz;
    std::string pts;
};
BenchFiles g_files;
bool g_failed = false;  // a run that read the wrong number of points fails the program

void Fail(benchmark::State& state, const char* why) {
    g_failed = true;
    state.SkipWithError(why);
}

// Survey-like values: six digits before and after the point, colours 0-255, intensities
// of either sign.
std::string WriteFile(const std::filesystem::path& path, bool pts) {
    std::mt19937_64 rng(pts ? 7 : 3);
    std::uniform_real_distribution<double> east(665000.0, 666000.0), north(5648000.0, 5649000.0),
        height(200.0, 300.0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    if (pts) std::fprintf(f, "%d\n", kLines);
    for (Int32 i = 0; i < kLines; ++i) {
        const unsigned r = rng() % 256, g = rng() % 256, b = rng() % 256;
        if (pts)
            std::fprintf(f, "%.6f %.6f %.6f %d %u %u %u\n", east(rng), north(rng), height(rng),
                         static_cast<int>(rng() % 4096) - 2048, r, g, b);
        else
            std::fprintf(f, "%.6f %.6f %.6f %u %u %u\n", east(rng), north(rng), height(rng), r, g,
                         b);
    }
    std::fclose(f);
    return path.string();
}

double FileBytes(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path));
}

template <class Loader>
void LoadTextFileRun(benchmark::State& state, const std::string& path) {
    Loader loader;
    GeoFrame frame;
    for (auto _ : state) {
        Int32 count = 0;
        LoadedPoint* records =
            LoadTextFile(loader, Filename(path.c_str()), count, 100.0, frame, 2000000000, 1);
        benchmark::DoNotOptimize(records);
        HostFree(records);
        if (count != kLines) {
            Fail(state, "wrong point count");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(path)));
}

// Reads every line and converts its first `fields` fields with strtod into fresh records,
// as a load must (reserved at once, so the memory work matches the loader's).
void BaselineRun(benchmark::State& state, const std::string& path, int fields) {
    for (auto _ : state) {
        std::vector<LoadedPoint> records;
        records.reserve(kLines);
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const char* p = line.c_str();
            double v[7] = {};
            char* end = nullptr;
            int n = 0;
            for (; n < fields; ++n, p = end) {
                v[n] = std::strtod(p, &end);
                if (end == p) break;
            }
            if (n < fields) continue;
            LoadedPoint r{v[0], v[1], v[2], 0.0, 1.0, 0.0, 0, 0, 0, 0, 0};
            r.red = static_cast<UInt16>(v[fields - 3]);
            r.green = static_cast<UInt16>(v[fields - 2]);
            r.blue = static_cast<UInt16>(v[fields - 1]);
            if (fields == 7) r.intensity = static_cast<Int32>(v[3]);
            records.push_back(r);
        }
        benchmark::DoNotOptimize(records.data());
        if (records.size() != static_cast<size_t>(kLines)) {
            Fail(state, "wrong point count");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(path)));
}

// What any load pays to write a million fresh records into host memory (first touch of
// 64 MB): the floor under both rows above, shown against the XYZ file's size.
void BM_RecordMemoryFloor(benchmark::State& state) {
    const LoadedPoint record{1.0, 2.0, 3.0, 0.0, 1.0, 0.0, 0, 4, 5, 6, 0};
    for (auto _ : state) {
        auto* records = static_cast<LoadedPoint*>(
            HostAlloc(Int64{kLines} * Int64{sizeof(LoadedPoint)}, "bench", 1));
        if (!records) {
            Fail(state, "no memory");
            break;
        }
        for (Int32 i = 0; i < kLines; ++i) records[i] = record;
        benchmark::DoNotOptimize(records);
        HostFree(records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(g_files.xyz)));
}

void BM_LoadTextFile_Xyz(benchmark::State& s) {
    LoadTextFileRun<TextLoader_XYZ>(s, g_files.xyz);
}
void BM_Baseline_Xyz(benchmark::State& s) {
    BaselineRun(s, g_files.xyz, 6);
}
void BM_LoadTextFile_Pts(benchmark::State& s) {
    LoadTextFileRun<TextLoader_PTS>(s, g_files.pts);
}
void BM_Baseline_Pts(benchmark::State& s) {
    BaselineRun(s, g_files.pts, 7);
}

BENCHMARK(BM_Baseline_Xyz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile_Xyz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Pts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile_Pts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMemoryFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    g_files.dir = MakeBenchFolder();
    g_files.xyz = WriteFile(g_files.dir / "bench.xyz", false);
    g_files.pts = WriteFile(g_files.dir / "bench.pts", true);
    int rc = 0;
    if (g_files.xyz.empty() || g_files.pts.empty()) {
        std::fprintf(stderr, "cannot write the benchmark files in %s\n", g_files.dir.c_str());
        rc = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
        rc = g_failed ? 1 : 0;
    }
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_files.dir, ec);
    return rc;
}
