// SPDX-License-Identifier: MIT
#pragma once
// The render side of the framework: video-post and scene-hook plug-in bases, their
// registration, and the handles a render hands to a video post.

#include "api/render_records.h"
#include "memory.h"
#include "plugins.h"

struct PixelPost;

// A render thread or the stage thread, as the host hands it to a video post.
class BaseThread {
  public:
    BaseThread() = delete;
};

// What the renderer offers a video post while a render runs.
class VolumeData {
  public:
    VolumeData() = delete;
};

// Render-info flags a video post answers after the render stage opened.
enum : Int32 {
    VIDEOPOSTINFO_EXECUTEPIXEL = 32,
    VIDEOPOSTINFO_VOLUMETRIC = 256,
    VIDEOPOSTINFO_SHADOW = 512,
};

class VideoPostData : public NodeData {
  public:
    // One stage call, opening or closing; answers a render result number.
    virtual Int32 Execute(BaseVideoPost*, VideoPostStruct*) { return RENDERRESULT_OK; }
    virtual Int32 GetRenderInfo(BaseVideoPost*) { return 0; }
    virtual void ExecutePixel(BaseVideoPost*, PixelPost*) {}
    // Ray calls, made concurrently from the render threads.
    virtual void VolumetricCall(BaseVideoPost*, VolumeData*) {}
    virtual void ShadowCall(BaseVideoPost*, VolumeData*) {}
    virtual Bool RenderEngineCheck(BaseVideoPost*, Int32 /*engine*/) { return true; }
};

// description: the description resource's name (may be empty). priority and diskLevel are
// the two further numbers of the host's registration.
Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             const String& description, Int32 priority, Int32 diskLevel);
