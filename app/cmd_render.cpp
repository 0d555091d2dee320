// SPDX-License-Identifier: MIT
// brumovis render: renders a scene's active render settings, with their video posts, from
// the scene's camera (or one that frames the scene) into a PNG file.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <vector>

#include "commands.h"
#include "headless/png_image.h"
#include "headless/render.h"
#include "output_file.h"
#include "point_cloud.h"
#include "session.h"
#include "view_image.h"

namespace app {
namespace {

// Why nothing in doc shows in its render, or empty when something does: the renderer draws
// floors and polygon objects, and the points only through a voxel effect with a source.
std::string WhyNothingRenders(headless::Host& host, BaseDocument* doc) {
    if (HasSurface(host, doc)) return {};
    for (const VoxelEffect& e : VoxelEffects(host, doc))
        if (e.source) return {};
    std::string why =
        "nothing in the scene renders: it holds no floor or polygon object and its render "
        "settings no voxel effect with a source";
    if (!PointObjects(host, doc).empty()) why += "; load with --voxel to render the points";
    return why;
}

// Whether every pixel of an RGB picture is the background, which a render writes as the
// display colour it is given.
bool OnlyBackground(const std::vector<std::uint8_t>& rgb, const Vector& background) {
    const double given[3] = {background.x, background.y, background.z};
    std::uint8_t level[3];
    for (int c = 0; c < 3; ++c)
        level[c] = static_cast<std::uint8_t>(std::lround(std::clamp(given[c], 0.0, 1.0) * 255.0));
    for (std::size_t k = 0; k < rgb.size(); ++k)
        if (rgb[k] != level[k % 3]) return false;
    return true;
}

}  // namespace

std::string RenderStopped(Int32 result) {
    switch (result) {
        case RENDERRESULT_OUTOFMEMORY:
            return "the render ran out of memory";
        case RENDERRESULT_USERBREAK:
            return "the render was stopped before it ended";
        default:
            return "the render stopped with result " + std::to_string(result);
    }
}

bool RenderToPng(headless::Host& host, BaseDocument* doc, const std::string& path, Int32 width,
                 Int32 height, Int32 threads, std::string* error) {
    headless::RenderOptions options;
    options.width = width;
    options.height = height;
    options.threads = threads;
    const bool terminal = isatty(STDERR_FILENO);
    if (terminal)
        options.progress = [](Float done) {
            std::fprintf(stderr, "\r\033[KRendering  %d%%", static_cast<int>(done * 100.0));
        };
    const auto start = std::chrono::steady_clock::now();
    bool blank = false;
    // The temporary file is there while the render runs: an interrupted run removes it.
    const bool written = WriteThrough(path, error, [&](OutputFile& out, std::string* why) {
        headless::RenderOutcome outcome = headless::RenderDocument(host, doc, options);
        if (terminal) std::fprintf(stderr, "\r\033[K");
        if (outcome.result != 0) return *why = RenderStopped(outcome.result), false;
        std::vector<std::uint8_t> rgb;
        try {
            rgb = outcome.image.ToRgb8();
        } catch (const std::bad_alloc&) {
            return *why = RenderStopped(RENDERRESULT_OUTOFMEMORY), false;
        }
        blank = OnlyBackground(rgb, options.background);
        return headless::WritePng(out.TempPath(), rgb, width, height, 3, why);
    });
    if (!written) return false;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("rendered %dx%d in %.2f s: %s\n", width, height, took.count(), path.c_str());
    if (std::string why = WhyNothingRenders(host, doc); !why.empty())
        Complain(why);
    else if (blank)
        Complain(path + " shows nothing of the scene: every pixel is the background");
    return true;
}

int RunRender(const Options& options, const Arguments& args) {
    const std::string& scene = args.positional[0];
    const std::string output = args.Value("-o");
    int width = 640, height = 360, threads = 0;  // 0: one per hardware thread
    if (args.Has("--size")) ParseImageSize(args.Value("--size"), &width, &height);
    if (args.Has("--threads")) ParseWholeNumber(args.Value("--threads"), 1, 1024, &threads);
    Session session;
    SceneOpening opened;
    if (!OpenSceneFor(session, options.modulePath, scene, output, false, &opened))
        return kExitFailed;
    session.EndProgress();
    std::string error;
    if (!RenderToPng(session.host(), opened.doc, output, width, height, threads, &error))
        return Complain(error), kExitFailed;
    return kExitOk;
}

}  // namespace app
