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
#include "terminal_text.h"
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

// What an RGB picture of a single colour shows: nothing of the scene when that colour is the
// background (as a render writes the display colour it is given), one colour only otherwise
// (the camera inside a sphere, say, or a picture of one pixel). Empty when its pixels differ.
std::string OneColour(const std::vector<std::uint8_t>& rgb, const Vector& background) {
    for (std::size_t k = 3; k < rgb.size(); ++k)
        if (rgb[k] != rgb[k % 3]) return {};
    const double given[3] = {background.x, background.y, background.z};
    for (std::size_t c = 0; c < 3 && c < rgb.size(); ++c)
        if (rgb[c] != std::lround(std::clamp(given[c], 0.0, 1.0) * 255.0))
            return "shows one colour only: every pixel has the same colour";
    return "shows nothing of the scene: every pixel is the background";
}

// The voxel effects put a sphere around every point: of radius 0.3 x the cloud's point size x
// the effect's largest size for a cloud, of that largest size for a polygon object. A render
// without a camera frames the boxes grown by the largest such radius: the camera then stands
// outside every sphere, also for a cloud of one spot.
Float SphereMargin(headless::Host& host, BaseDocument* doc) {
    constexpr Float kRadiusPerSize = 0.3;
    Float perSize = HasSurface(host, doc) ? 1.0 : 0.0;
    for (BaseObject* op : PointObjects(host, doc))
        perSize = std::max(
            perSize, kRadiusPerSize * RealParameterByName(host, op, "PCLOUD_POINT_SIZE", 1.0));
    Float largest = 0.0;
    for (const VoxelEffect& e : VoxelEffects(host, doc)) {
        const Float radius = perSize * RealParameterByName(host, e.post, "VOXEL_SIZE_MAX", 0.0);
        if (e.source && std::isfinite(radius)) largest = std::max(largest, radius);
    }
    return largest;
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
    options.framingMargin = SphereMargin(host, doc);
    const auto start = std::chrono::steady_clock::now();
    std::string blank;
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
        blank = OneColour(rgb, options.background);
        return headless::WritePng(out.TempPath(), rgb, width, height, 3, why);
    });
    if (!written) return false;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("rendered %dx%d in %.2f s: %s\n", width, height, took.count(),
                Escaped(path).c_str());
    if (std::string why = WhyNothingRenders(host, doc); !why.empty())
        Complain(why);
    else if (!blank.empty())
        Complain(path + " " + blank);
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
