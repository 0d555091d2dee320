// SPDX-License-Identifier: MIT
#pragma once
// The render side of the framework: video-post and scene-hook plug-in bases, their
// registration, the render-initialisation record and the break test of a render thread.

#include "api/render_records.h"
#include "memory.h"
#include "plugins.h"

struct PixelPost;

// A render thread or the stage thread, as the host hands it to a video post.
class BaseThread {
  public:
    BaseThread() = delete;
    Bool TestBreak() { return Host().renderStage.testBreak(this); }
};

// What the renderer offers a video post while a render runs.
class VolumeData {
  public:
    VolumeData() = delete;
    // Record 0 is the render's RenderParameters; null when the host has none.
    void* GetRenderRecord(Int32 which) { return Host().renderStage.volumeRecord(this, which); }
    // The render thread making a ray call (-1 on the stage thread), and how many there are.
    Int32 GetThreadIndex() { return Host().rays.threadIndex(this); }
    Int32 GetThreadCount() { return Host().rays.threadCount(this); }
    // The ray a volumetric or shadow call shades, with what the call reads and writes.
    VolumeRay* GetVolumeRay() { return Host().rays.volumeRay(this); }
    // Lights a point on this thread; the host may make shadow calls from inside.
    void IlluminatePoint(const IlluminationRecord* rec, Vector* light1, Vector* light2) {
        Host().rays.illuminate(this, rec, light1, light2);
    }
};

// The render-initialisation record, made with the host's defaults. Its document path is
// host memory, released with the record.
class InitRenderStruct : public InitRenderRecord {
  public:
    InitRenderStruct() { Host().renderStage.initRenderRecord(this); }
    ~InitRenderStruct() { HostFree(documentPath); }
    InitRenderStruct(const InitRenderStruct&) = delete;
    InitRenderStruct& operator=(const InitRenderStruct&) = delete;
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

// A scene hook: the host keeps one instance per document.
class SceneHookData : public NodeData {};

inline BaseObject* GetRenderCamera(BaseDocument* doc) {
    return Host().renderStage.renderCamera(doc);
}

// description: the description resource's name (may be empty). priority and diskLevel are
// the two further numbers of the host's registration.
Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             const String& description, Int32 priority, Int32 diskLevel);
// Scene hooks have no description.
Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             Int32 priority, Int32 diskLevel);

// A shader node: linked from parameters, prepared for rendering before it is sampled.
class BaseShader : public BaseList2D {
  public:
    static void Free(BaseShader*& sh) {
        if (sh) Host().node.free(sh);
        sh = nullptr;
    }
    // 0 when the shader is ready.
    Int32 InitRender(const InitRenderRecord& rec) {
        return Host().clone.shaderInitRender(this, &rec);
    }
    void FreeRender() { Host().clone.shaderFreeRender(this); }
};

// Clones a group of nodes so that links among the originals lead among the copies.
class AliasTrans {
  public:
    AliasTrans() = delete;
    static AliasTrans* Alloc() { return Host().clone.aliasAlloc(); }
    static void Free(AliasTrans*& at) {
        if (at) Host().clone.aliasFree(at);
        at = nullptr;
    }
    GeListNode* Clone(GeListNode* n, Int32 flags) { return Host().clone.cloneWith(n, flags, this); }
    void Translate() { Host().clone.aliasTranslate(this); }
};
