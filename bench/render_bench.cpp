// SPDX-License-Identifier: MIT
// A render of the demo's survey (340,000 points drawn by the voxel effect the menu puts into
// the render settings) through the headless host's ray caster, at 1024 and 4096 pixels a
// side on 1 and 8 render threads, into the 8-bit picture a PNG file takes, beside the baseline
// of filling that picture's bytes alone. Each reports the process's resident size before it
// and its peak while it ran (megabytes), and the peak's growth per pixel (bytes): a render's
// memory should grow with its picture, not with a record per pixel of the frame. The render
// also reports how long the picture's conversion to display values took (to_rgb8_ms).
// Pages a process touches the first time cost far more than pages it reuses, so compare
// thread counts each in a process of its own (--benchmark_filter).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_memory.h"
#include "headless/render.h"
#include "object/point_object_ids.h"
#include "object/rerenderobject.h"
#include "prefs_ids.h"
#include "sdk/container.h"
#include "survey.h"

namespace {

headless::Host* g_host = nullptr;
BaseDocument* g_doc = nullptr;
bool g_failed = false;

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
long long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1);
    return -1;
}

// The resident size and the peak since the last reset, around the timed loop.
class PeakMeter {
  public:
    PeakMeter() {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        before_ = StatusKilobytes("VmRSS");
    }
    void Report(benchmark::State& state, long long pixels) const {
        const long long peak = StatusKilobytes("VmHWM");
        state.counters["rss_before_MB"] = static_cast<double>(before_) / 1024.0;
        state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
        state.counters["growth_B_per_px"] = static_cast<double>(peak - before_) * 1024.0 / pixels;
    }

  private:
    long long before_ = 0;
};

void Fail(benchmark::State& state, const char* why) {
    g_failed = true;
    state.SkipWithError(why);
}

// As `brumovis demo` writes it; the points it holds.
Int64 WriteSurvey(const std::filesystem::path& folder) {
    using namespace app;
    const DemoSurvey survey = MakeDemoSurvey();
    const bool written = WriteSurveyLas((folder / kDemoSiteFile).string(), survey.site) &&
                         WriteSurveyXyz((folder / kDemoWalkwayFile).string(), survey.walkway);
    return written ? static_cast<Int64>(survey.site.size() + survey.walkway.size()) : -1;
}

// The survey's folder loaded into a point-cloud object made as the menu makes it (which puts
// the voxel effect, linked to it, into the render settings), all of its points. The geo lookup
// stays off.
bool LoadDemoScene(const std::filesystem::path& folder, Int64 points) {
    AutoContainer prefs;
    prefs->SetString(PREFS_GEO_SERVICE, "");
    g_host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
    g_doc = g_host->NewDocument();
    BaseObject* op = g_host->CreateObjectFromMenu(g_doc, ID_POINT_OBJECT);
    if (!op) return false;
    g_host->Log().fileAnswers.push_back(folder.string());
    g_host->PressButton(op, PCLOUD_LOAD_FOLDER);
    auto& cloud = *static_cast<BrumovisObject*>(op->GetNodeData());
    return points > 0 && cloud.Store().TotalPointCount() == points;
}

void BM_Baseline_FillPictureBytes(benchmark::State& state) {
    const long long side = state.range(0), pixels = side * side;
    const PeakMeter meter;
    for (auto _ : state) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(pixels) * 3);
        std::memset(picture.data(), 0x5a, picture.size());
        benchmark::DoNotOptimize(picture.data());
    }
    meter.Report(state, pixels);
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_RenderDemoScene(benchmark::State& state) {
    const long long side = state.range(0), pixels = side * side;
    headless::RenderOptions options;
    options.width = options.height = static_cast<Int32>(side);
    options.threads = static_cast<Int32>(state.range(1));
    const PeakMeter meter;
    std::chrono::duration<double, std::milli> converting{0};
    for (auto _ : state) {
        headless::RenderOutcome out = headless::RenderDocument(*g_host, g_doc, options);
        if (out.result != RENDERRESULT_OK) return Fail(state, "the render failed");
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t> picture = out.image.ToRgb8();
        converting += std::chrono::steady_clock::now() - start;
        if (static_cast<long long>(picture.size()) != pixels * 3)
            return Fail(state, "the picture is not the frame's size");
        benchmark::DoNotOptimize(picture.data());
    }
    meter.Report(state, pixels);
    state.counters["to_rgb8_ms"] = converting.count() / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * pixels);
}

// One iteration each: the peak is the figure here, and a render of 4096 x 4096 takes seconds.
BENCHMARK(BM_Baseline_FillPictureBytes)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_RenderDemoScene)
    ->ArgNames({"side", "threads"})
    ->ArgsProduct({{1024, 4096}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    g_host = &host;
    const std::filesystem::path folder = MakeBenchFolder();
    const bool ready = AttachBenchModule(host) && LoadDemoScene(folder, WriteSurvey(folder));
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    else
        std::fprintf(stderr, "no demo scene to render\n");
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return ready && !g_failed ? 0 : 1;
}
