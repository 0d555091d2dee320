// SPDX-License-Identifier: MIT
#pragma once
// Records of the host's render side: the video-post call record handed to every stage
// call, the render's parameter record (record 0), the render-initialisation record that
// gradients and shaders are prepared with, and the render result numbers.

#include "host_types.h"

class BaseDocument;
class BaseThread;
class VolumeData;
class Render;

// Stages of a render that the host calls every video post for, opening and closing. The
// frame stage brackets the render stage: frame open, render open, the ray work, render
// close, frame close.
enum : Int32 {
    VIDEOPOSTCALL_FRAME = 2,
    VIDEOPOSTCALL_RENDER = 4,
};

// Results of a stage call; anything but 0 stops the render.
enum : Int32 {
    RENDERRESULT_OK = 0,
    RENDERRESULT_OUTOFMEMORY = 1,
    RENDERRESULT_USERBREAK = 6,
};

// Video posts whose info has this bit run in every render, without being in the render
// settings' list (the host makes one instance of each per render).
enum : Int32 { PLUGINFLAG_VIDEOPOST_INHERENT = 0x10000000 };

// The video-post call record.
struct VideoPostStruct {
    Int32 version = 0;
    Int32 vp = 0;    // the stage: VIDEOPOSTCALL_FRAME or VIDEOPOSTCALL_RENDER
    Int32 open = 0;  // non-zero when the stage opens
    Float timeNumerator = 0.0;
    Float timeDenominator = 1.0;
    Int32 fps = 30;
    VolumeData* vd = nullptr;  // null outside a render's ray work set-up
    BaseDocument* doc = nullptr;
    BaseThread* thread = nullptr;  // the stage thread, for the break test; may be null
    Render* render = nullptr;
    Int32 renderKind = 0;  // how the render was started: 4, 6, 24 or 101
};

// Record 0 of a render: its parameters.
struct RenderParameters {
    Int32 width = 0;
    Int32 height = 0;
    Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the frame rectangle, inclusive
    Int32 quality = 0;                     // copied into the render-initialisation record unchanged
    Int32 antialiasing = 1;                // 1 none, 2 geometry, 3 best
};

// The render-initialisation record. The host's defaults: version 0, time 0 over 1, 30
// frames per second, an empty document path (host memory its holder releases).
struct InitRenderRecord {
    Int32 version = 0;
    Float timeNumerator = 0.0;
    Float timeDenominator = 1.0;
    Int32 fps = 30;
    VolumeData* vd = nullptr;
    BaseDocument* doc = nullptr;
    char* documentPath = nullptr;
    BaseThread* thread = nullptr;
    Int32 quality = 0;
    Int32 antialiasing = 0;  // 0, 1 or 2
};
