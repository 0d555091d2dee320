// SPDX-License-Identifier: MIT
// Opening scene files whose document container holds n entries, the ids in rising and in
// shuffled order (15 bytes an entry: 2^20 entries make a 15 MB file), beside reading the
// same file's bytes; and reading a preferences file of n lines. Each reports its fit to
// n log n, the bound that reading a container of n entries must keep whatever the order of
// its ids, so that a crafted file cannot stall the host (a 15 MB one opens in well under a
// second; a quadratic reader took minutes).

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "headless/host.h"

namespace {

constexpr std::int64_t kFewest = 1 << 12;
constexpr std::int64_t kMost = 1 << 20;

enum Order { kRising, kShuffled };

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto dir =
            std::filesystem::temp_directory_path() / ("brumovis-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(0x01);  // the stream's kind byte of a 32-bit integer
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
}

template <class T>
void PutRaw(std::vector<std::uint8_t>& out, T v) {
    for (unsigned k = 0; k < sizeof v; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::vector<std::int32_t> Ids(std::int64_t n, Order order) {
    std::vector<std::int32_t> ids(static_cast<std::size_t>(n));
    std::iota(ids.begin(), ids.end(), 1000);
    if (order == kShuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    return ids;
}

// A scene of no objects whose document container holds n 32-bit integers.
std::string SceneFile(std::int64_t n, Order order) {
    std::filesystem::path path =
        Folder() / ("container-" + std::to_string(n) + "-" + std::to_string(order) + ".scn");
    if (std::filesystem::exists(path)) return path.string();
    std::vector<std::uint8_t> body;
    body.reserve(static_cast<std::size_t>(15 * n + 20));
    PutInt32(body, static_cast<std::int32_t>(n));
    for (std::int32_t id : Ids(n, order)) {
        PutInt32(body, id);
        PutInt32(body, static_cast<std::int32_t>(ValueType::Int32));
        PutInt32(body, id);
    }
    PutInt32(body, 0);  // objects
    PutInt32(body, 0);  // render settings
    std::vector<std::uint8_t> file = {'B', 'R', 'U', 'M', 'S', 'C', 'N', '1'};
    PutRaw<std::uint32_t>(file, 1);
    PutRaw<std::uint64_t>(file, body.size());
    PutRaw<std::uint32_t>(
        file, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    file.insert(file.end(), body.begin(), body.end());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !ok) return {};
    return path.string();
}

// A preferences file of n lines, one 32-bit integer each.
std::string PrefsFile(std::int64_t n, Order order) {
    std::filesystem::path path =
        Folder() / ("prefs-" + std::to_string(n) + "-" + std::to_string(order));
    if (std::filesystem::exists(path)) return path.string();
    std::string text = "BRUMOVIS-PREFS 1\n";
    for (std::int32_t id : Ids(n, order)) text += std::to_string(id) + " LONG 1\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) return {};
    return path.string();
}

void Report(benchmark::State& state, const std::string& path) {
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// Baseline: the file's bytes read once, as the scene reader does before it decodes them.
void BM_ReadSceneBytesBaseline(benchmark::State& state) {
    const std::string path = SceneFile(state.range(0), kShuffled);
    std::vector<char> bytes(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            state.SkipWithError("read failed");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, path);
}

void BM_OpenScene(benchmark::State& state, Order order) {
    const std::string path = SceneFile(state.range(0), order);
    headless::Host host;
    auto open = [&] {
        std::string error;
        BaseDocument* doc = host.LoadScene(path, &error);
        if (!doc) return state.SkipWithError(error.c_str()), false;
        host.CloseDocument(doc);
        return true;
    };
    // Once untimed, so that the memory a large container takes is the process's already, as
    // it is in a host that has been running: the first touch of fresh pages is not measured.
    if (!open()) return;
    for (auto _ : state)
        if (!open()) break;
    Report(state, path);
}

void BM_ReadPreferences(benchmark::State& state, Order order) {
    const std::string path = PrefsFile(state.range(0), order);
    for (auto _ : state) {
        headless::Host host;
        std::string error;
        if (!host.UsePreferencesFile(path, true, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    Report(state, path);
}

void SceneSizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(8)
        ->Range(kFewest, kMost)
        ->Complexity(benchmark::oNLogN)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Up to the largest preferences file the host reads.
void PrefsSizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(2)
        ->Range(kFewest, kFewest << 3)
        ->Complexity(benchmark::oNLogN)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

BENCHMARK(BM_ReadSceneBytesBaseline)->Apply(SceneSizes);
BENCHMARK_CAPTURE(BM_OpenScene, rising, kRising)->Apply(SceneSizes);
BENCHMARK_CAPTURE(BM_OpenScene, shuffled, kShuffled)->Apply(SceneSizes);
BENCHMARK_CAPTURE(BM_ReadPreferences, rising, kRising)->Apply(PrefsSizes);
BENCHMARK_CAPTURE(BM_ReadPreferences, shuffled, kShuffled)->Apply(PrefsSizes);

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
