// SPDX-License-Identifier: MIT
#pragma once
// Rendering a document: the host runs its video posts' stage calls on a render-stage
// thread of its own (never the caller's), frame open, render open, the ray work, render
// close, frame close, and records every call for tests and the brumovis command.

#include <functional>
#include <thread>
#include <vector>

#include "api/render_records.h"
#include "rendered_image.h"

class BaseDocument;

namespace headless {

class Host;

// One stage call of one video post.
struct VideoPostCall {
    Int32 postType = 0;
    VideoPostStruct record;  // as handed to the post
    Int32 result = 0;
    std::thread::id thread;  // the thread that made the call
};

struct RenderOptions {
    Int32 width = 320;
    Int32 height = 240;
    Int32 renderKind = 4;  // 4 picture viewer, 6, 24 or 101 (batch)
    Float timeNumerator = 0.0;
    Float timeDenominator = 1.0;
    Int32 fps = 30;
    Int32 quality = 0;
    Int32 antialiasing = 1;
    // A render without a camera object frames its objects' boxes grown by this much on every
    // side: room for what the boxes leave out, such as the spheres an effect puts around
    // points, so that the camera stands outside them.
    Float framingMargin = 0.0;
    // Asked by every break test of the render; true stops it. Runs on the asking thread.
    std::function<bool()> userBreak;
    // Called on the stage thread right after every stage call, to look at what it left.
    std::function<void(const VideoPostCall&)> afterStageCall;
    // The ray work: render threads (0: one per hardware thread), camera rays per pixel
    // (samplesPerAxis squared), the light every point gets, what rays that leave the
    // scene see, and the share of rows done, reported on the calling thread.
    Int32 threads = 0;
    Int32 samplesPerAxis = 1;
    Vector ambient{0.1, 0.1, 0.1};  // linear light
    // A display colour, as a colour chooser gives it: the picture shows it as given (the
    // render itself works with its linear value).
    Vector background{0.18, 0.2, 0.24};
    std::function<void(Float done)> progress;
};

struct RenderOutcome {
    Int32 result = RENDERRESULT_OK;
    std::vector<VideoPostCall> calls;
    std::thread::id stageThread;
    std::thread::id callerThread;
    RenderedImage image;  // empty when the ray work did not run
};

// Renders doc's active render settings with their video posts (and every inherent post).
// Blocks until the render-stage thread has finished.
RenderOutcome RenderDocument(Host& host, BaseDocument* doc, const RenderOptions& options);

}  // namespace headless
