// SPDX-License-Identifier: MIT
// brumovis render: renders a scene's active render settings, with their video posts, from
// the scene's camera (or one that frames the scene) into a PNG file.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "headless/png_image.h"
#include "headless/render.h"
#include "output_file.h"
#include "saving.h"
#include "session.h"
#include "view_image.h"

namespace app {
namespace {

struct RenderArgs {
    std::string scene;
    std::string output;
    Int32 width = 640;
    Int32 height = 360;
    Int32 threads = 0;  // one per hardware thread
};

bool ParseThreads(const std::string& text, Int32* threads) {
    int n = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d%c", &n, &tail) != 1 || n < 1 || n > 1024) return false;
    *threads = n;
    return true;
}

bool ParseArgs(const std::vector<std::string>& args, RenderArgs* out, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "-o" && hasValue) {
            out->output = args[++i];
        } else if (a == "--size" && hasValue) {
            if (!ParseImageSize(args[++i], &out->width, &out->height))
                return *error = kImageSizeRule + (", not " + args[i]), false;
        } else if (a == "--threads" && hasValue) {
            if (!ParseThreads(args[++i], &out->threads))
                return *error = "--threads takes a count from 1 to 1024", false;
        } else if (a.rfind("-", 0) == 0 || !out->scene.empty()) {
            return *error = "unexpected argument " + a, false;
        } else {
            out->scene = a;
        }
    }
    if (out->scene.empty() || out->output.empty())
        return *error = "usage: brumovis render SCENE -o RENDER.png [--size WxH] [--threads N]",
               false;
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
    headless::RenderOutcome outcome = headless::RenderDocument(host, doc, options);
    if (terminal) std::fprintf(stderr, "\r\033[K");
    if (outcome.result != 0) return *error = RenderStopped(outcome.result), false;
    if (!headless::WritePng(path, outcome.image.ToRgb8(), width, height, 3, error)) return false;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("rendered %dx%d in %.2f s: %s\n", width, height, took.count(), path.c_str());
    return true;
}

int RunRender(const Options& options, const std::vector<std::string>& args) {
    RenderArgs a;
    std::string error;
    if (!ParseArgs(args, &a, &error)) return Complain(error), kExitFailed;
    if (!OutputFile::Check(a.output, &error)) return Complain(error), kExitFailed;
    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    BaseDocument* doc = OpenScene(session.host(), a.scene, &error);
    if (!doc) return Complain(error), kExitFailed;
    session.EndProgress();
    if (!RenderToPng(session.host(), doc, a.output, a.width, a.height, a.threads, &error))
        return Complain(error), kExitFailed;
    return kExitOk;
}

}  // namespace app
