// SPDX-License-Identifier: MIT
// The point store on 10 million points (32 bytes each): append, deep copy and export
// beside a plain memcpy of the same bytes; a scene save plus load through the host's
// stream and a file beside one fwrite plus one fread of the same bytes.
//
// The process keeps freed memory for reuse, as a host's own allocator does: left to
// glibc, every large block is a fresh mapping, and first-touch page faults (about 3 ms
// per MB on some virtual machines) would swamp the copies measured here. The cost of
// that first touch is shown by its own baseline, a memcpy into freshly mapped pages.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "glpoint.h"
#include "headless/host.h"
#include "headless/stream.h"
#include "sdk/module_entry.h"

namespace {

constexpr Int32 kPoints = 10'000'000;
constexpr Int64 kPayload = 32 * Int64{kPoints};

// Built once, outside every timed loop, and kept to the end of the process.
struct Input {
    headless::Host host;
    PointBatch batch;
    PointStore store;  // one block holding the batch
    std::string file;

    Input() {
        std::string error;
        if (!host.AttachModule(c4d_main, ".", &error)) std::abort();
        Int64 n = kPoints;
        batch.count = kPoints;
        batch.positions = static_cast<Float32*>(HostAlloc(12 * n, "bench", 1));
        batch.normals = static_cast<Float32*>(HostAlloc(12 * n, "bench", 2));
        batch.colours = static_cast<UInt16*>(HostAlloc(6 * n, "bench", 3));
        batch.flags = static_cast<UInt16*>(HostAlloc(2 * n, "bench", 4));
        if (!batch.HasArrays() || !batch.flags) std::abort();
        for (Int64 i = 0; i < 3 * n; ++i) {
            batch.positions[i] = static_cast<Float32>(i % 100003) * 0.01f;
            batch.normals[i] = (i % 3 == 1) ? 1.0f : 0.0f;
            batch.colours[i] = static_cast<UInt16>(i * 2654435761u >> 16);
        }
        for (Int64 i = 0; i < n; ++i) batch.flags[i] = static_cast<UInt16>(i & 1);
        batch.frame.sourceRight = 1000.0;
        batch.frame.sourceTop = 1000.0;
        batch.frame.sourceMaxZ = 1000.0;
        batch.frame.scale = 0.2;
        batch.frame.code = 1;
        if (!store.AppendBlock(batch)) std::abort();
        file = (std::filesystem::temp_directory_path() /
                ("brumovis-bench-" + std::to_string(getpid()) + ".bin"))
                   .string();
    }
};

Input& In() {
    static Input* input = new Input;
    return *input;
}

void CountCheck(benchmark::State& state, const PointStore& store) {
    if (store.TotalPointCount() != kPoints) state.SkipWithError("the store lost points");
}

void Report(benchmark::State& state, Int64 bytesEach) {
    state.SetItemsProcessed(state.iterations() * Int64{kPoints});
    state.SetBytesProcessed(state.iterations() * bytesEach);
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const PointBatch& b = In().batch;
    std::vector<std::uint8_t> dst(static_cast<size_t>(kPayload), 1);
    const Int64 n = kPoints;
    for (auto _ : state) {
        std::uint8_t* p = dst.data();
        std::memcpy(p, b.positions, 12 * n);
        std::memcpy(p + 12 * n, b.normals, 12 * n);
        std::memcpy(p + 24 * n, b.colours, 6 * n);
        std::memcpy(p + 30 * n, b.flags, 2 * n);
        benchmark::ClobberMemory();
    }
    if (dst[static_cast<size_t>(kPayload) - 1] != (b.flags[n - 1] >> 8))
        state.SkipWithError("no copy");
    Report(state, kPayload);
}

void BM_MemcpyIntoFreshPagesBaseline(benchmark::State& state) {
    const PointBatch& b = In().batch;
    const Int64 n = kPoints;
    for (auto _ : state) {
        void* map =
            mmap(nullptr, kPayload, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        auto* p = static_cast<std::uint8_t*>(map);
        std::memcpy(p, b.positions, 12 * n);
        std::memcpy(p + 12 * n, b.normals, 12 * n);
        std::memcpy(p + 24 * n, b.colours, 6 * n);
        std::memcpy(p + 30 * n, b.flags, 2 * n);
        benchmark::ClobberMemory();
        munmap(map, kPayload);
    }
    Report(state, kPayload);
}

void BM_AppendBlock(benchmark::State& state) {
    PointStore store;
    for (auto _ : state) {
        if (!store.AppendBlock(In().batch)) state.SkipWithError("append failed");
        state.PauseTiming();
        CountCheck(state, store);
        store.ClearStore();
        state.ResumeTiming();
    }
    Report(state, kPayload);
}

void BM_CopyStore(benchmark::State& state) {
    PointStore dest;
    for (auto _ : state) {
        if (!In().store.CopyStore(dest)) state.SkipWithError("copy failed");
        state.PauseTiming();
        CountCheck(state, dest);
        dest.ClearStore();
        state.ResumeTiming();
    }
    Report(state, kPayload);
}

// Reads 12 bytes and writes one 24-byte vector per point.
void BM_ExportPositions(benchmark::State& state) {
    std::vector<Vector> out(static_cast<size_t>(kPoints));
    BoundingBox box;
    for (auto _ : state) {
        In().store.ExportPoints(out.data(), kPoints, box, 200.0, 0);
        benchmark::ClobberMemory();
    }
    if (box.valid != 1 || out.back().x == 0.0) state.SkipWithError("nothing exported");
    Report(state, 24 * Int64{kPoints});
}

std::vector<std::uint8_t> StoreBytes() {
    headless::ScratchStream w = headless::ScratchStream::ForWriting();
    if (!In().store.WriteStore(w.hf())) std::abort();
    return w.Bytes();
}

bool WriteFile(const std::string& path, const std::uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool ReadFile(const std::string& path, std::uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fread(data, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

void BM_FwriteFreadBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = StoreBytes();
    std::vector<std::uint8_t> back(bytes.size());
    auto round = [&] {
        return WriteFile(In().file, bytes.data(), bytes.size()) &&
               ReadFile(In().file, back.data(), back.size());
    };
    round();  // warms the file's pages, as a later save of the same scene finds them
    for (auto _ : state)
        if (!round()) state.SkipWithError("file i/o failed");
    if (back != bytes) state.SkipWithError("file changed the bytes");
    std::remove(In().file.c_str());
    Report(state, static_cast<Int64>(bytes.size()));
}

// Save: the store through the host's stream into a file. Load: the file back through a
// reading stream into a store.
bool SaveAndLoad(PointStore& loaded, Int64* size) {
    {
        headless::ScratchStream w = headless::ScratchStream::ForWriting();
        if (!In().store.WriteStore(w.hf())) return false;
        *size = static_cast<Int64>(w.Bytes().size());
        if (!WriteFile(In().file, w.Bytes().data(), w.Bytes().size())) return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<size_t>(*size));
    if (!ReadFile(In().file, bytes.data(), bytes.size())) return false;
    headless::ScratchStream r = headless::ScratchStream::ForReading(std::move(bytes));
    return loaded.ReadStore(r.hf()) == 1;
}

void BM_SceneSaveLoad(benchmark::State& state) {
    PointStore loaded;
    Int64 size = 0;
    SaveAndLoad(loaded, &size);  // warms the file's pages, as the baseline does
    loaded.ClearStore();
    for (auto _ : state) {
        if (!SaveAndLoad(loaded, &size)) state.SkipWithError("save or load failed");
        state.PauseTiming();
        CountCheck(state, loaded);
        loaded.ClearStore();
        state.ResumeTiming();
    }
    std::remove(In().file.c_str());
    Report(state, size);
}

}  // namespace

BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyIntoFreshPagesBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPositions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FwriteFreadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneSaveLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
