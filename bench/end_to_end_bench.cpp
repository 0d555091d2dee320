// SPDX-License-Identifier: MIT
// What `brumovis load`, `info` and `export` do, through the headless host with the module
// attached, on the large autzen LAZ file (2.75 million points), each beside its baseline in
// the same run:
// - BM_DecodeOneThread: lasread alone, decoding and reading every point on one thread;
// - BM_DecodeWorkers: lasread alone with the LAZ worker threads the load uses;
// - BM_LoadAndSave: the object's file button on that file, then the scene saved;
// - BM_ReadSceneBytes: the saved scene file's bytes read once;
// - BM_OpenScene: the scene opened and the object's totals read, as `brumovis info` does;
// - BM_ExportAsc: the scene opened and the object's ASC export, as `brumovis export` does.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bare_decode.h"
#include "bench_host.h"
#include "bench_memory.h"
#include "headless/host.h"
#include "headless/viewport.h"

namespace {

constexpr long long kPoints = 2750000;
constexpr Int32 kPointObject = 1037074;

const std::string kPath = std::string(BRUMOVIS_TESTDATA_DIR) + "/las/large/autzen-5x5.laz";

headless::Host* g_host = nullptr;
std::filesystem::path g_folder;
bool g_failed = false;

void Fail(benchmark::State& state, const char* why) {
    g_failed = true;
    state.SkipWithError(why);
}

std::string ScenePath() {
    return (g_folder / "autzen.scn").string();
}

Int32 ParameterId(BaseObject* op, const std::string& name) {
    for (const headless::ParameterInfo& p : g_host->Describe(op))
        if (p.ident == name) return p.id;
    return 0;
}

// Presses a button whose dialog asks for a file, answered by path.
void PressWithFile(BaseObject* op, const char* button, const std::string& path) {
    g_host->Log().fileAnswers.push_back(path);
    g_host->PressButton(op, ParameterId(op, button));
}

BaseObject* PointObject(BaseDocument* doc) {
    for (BaseObject* op : g_host->Objects(doc))
        if (g_host->NodeType(op) == kPointObject) return op;
    return nullptr;
}

// The object's total as it shows it once drawn.
long long ShownTotal(BaseObject* op) {
    headless::ViewSettings settings;
    settings.pixels = false;
    headless::Viewport view(*g_host, settings);
    view.DrawObject(op, 0);
    const Int32 id = ParameterId(op, "PCLOUD_INFO_TOTAL");
    for (const headless::ParameterValue& p : g_host->Parameters(op))
        if (p.id == id) return std::atoll(p.text.c_str());
    return -1;
}

bool LoadAndSave() {
    BaseDocument* doc = g_host->NewDocument();
    BaseObject* op = g_host->CreateObject(doc, kPointObject);
    PressWithFile(op, "PCLOUD_LOAD_FILE", kPath);
    std::string error;
    bool saved = g_host->SaveScene(doc, ScenePath(), &error);
    g_host->CloseDocument(doc);
    return saved;
}

// threads: the LAZ worker threads, 1 for the decode on the reading thread alone.
void Decode(benchmark::State& state, lasread::U32 threads) {
    for (auto _ : state)
        if (DecodeEveryPoint(kPath, 524288, threads) != kPoints)
            return Fail(state, "wrong number of points");
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_DecodeOneThread(benchmark::State& state) {
    Decode(state, 1);
}

void BM_DecodeWorkers(benchmark::State& state) {
    Decode(state, 0);
}

void BM_LoadAndSave(benchmark::State& state) {
    for (auto _ : state)
        if (!LoadAndSave()) return Fail(state, "the scene could not be saved");
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ReadSceneBytes(benchmark::State& state) {
    const std::size_t size = std::filesystem::file_size(ScenePath());
    for (auto _ : state) {
        std::vector<char> bytes(size);
        std::FILE* f = std::fopen(ScenePath().c_str(), "rb");
        const std::size_t got = f ? std::fread(bytes.data(), 1, size, f) : 0;
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
        if (got != size) return Fail(state, "the scene could not be read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_OpenScene(benchmark::State& state) {
    const std::size_t size = std::filesystem::file_size(ScenePath());
    for (auto _ : state) {
        std::string error;
        BaseDocument* doc = g_host->LoadScene(ScenePath(), &error);
        BaseObject* op = doc ? PointObject(doc) : nullptr;
        const long long total = op ? ShownTotal(op) : -1;
        if (doc) g_host->CloseDocument(doc);
        if (total != kPoints) return Fail(state, "the scene did not give its points");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ExportAsc(benchmark::State& state) {
    const std::string asc = (g_folder / "autzen.ASC").string();
    for (auto _ : state) {
        std::string error;
        BaseDocument* doc = g_host->LoadScene(ScenePath(), &error);
        BaseObject* op = doc ? PointObject(doc) : nullptr;
        if (op) PressWithFile(op, "PCLOUD_EXPORT_ASC", asc);
        if (doc) g_host->CloseDocument(doc);
        if (!op || g_host->Log().statusText != "Saved to : " + asc)
            return Fail(state, "nothing was exported");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_DecodeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSceneBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportAsc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    g_host = &host;
    g_folder = MakeBenchFolder();
    // The scene the reading benchmarks open, and the untimed first load whose memory the
    // timed ones reuse, as a host's session does.
    bool ready = LoadAndSave();
    if (ready) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder);
    return ready && !g_failed ? 0 : 1;
}
