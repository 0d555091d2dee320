// SPDX-License-Identifier: MIT
#pragma once
// RenderRecord: a video post that turns a rendered frame back into cloud points. At render
// open it decides whether the render records (its kind, and a point-cloud object that
// wants a recording); every pixel whose ray hit a surface then adds a sample to the
// module's RenderRecordBuffer, and the frame close broadcasts the samples as a PointBatch
// to the active document. One render records at a time; the others stay disabled.

#include "point_records.h"
#include "sdk/render.h"

inline constexpr Int32 ID_RENDER_RECORD = 1037073;

// Render kinds the host reports in the call record.
enum : Int32 {
    RENDERKIND_PICTURE_VIEWER = 4,
    RENDERKIND_EDITOR = 6,
    RENDERKIND_PREVIEW = 24,
    RENDERKIND_BATCH = 101,
};

class RenderRecord : public VideoPostData {
  public:
    RenderRecord() = default;
    ~RenderRecord() override;
    RenderRecord(const RenderRecord&) = delete;
    RenderRecord& operator=(const RenderRecord&) = delete;

    Bool Init(GeListNode*) override { return true; }
    void Free(GeListNode*) override {}
    Int32 GetRenderInfo(BaseVideoPost*) override;
    Int32 Execute(BaseVideoPost* node, VideoPostStruct* vps) override;
    void ExecutePixel(BaseVideoPost* node, PixelPost* pp) override;
    Bool RenderEngineCheck(BaseVideoPost* node, Int32 engine) override;

    Int32 Disabled() const { return disabled_; }
    const CameraSnapshot& Camera() const { return camera_; }

  private:
    Int32 OpenRender(const VideoPostStruct& vps);
    void Disable();
    void CloseFrame();

    Int32 disabled_ = 0;
    CameraSnapshot camera_;
    Int32 kind101_ = 0;
    Int32 kind6_ = 0;  // kinds 6 and 4
    Int32 kind24_ = 0;
};

// Adds to list every object of the given type, depth first, children before their
// parent's successors, whose PCLOUD_RECORD_ONCE or PCLOUD_RECORD_MODE is non-zero.
void CollectRecordObjects(BaseObject* first, GeDynamicArray<BaseObject*>& list, Int32 type);

NodeData* AllocRenderRecord();
Bool RegisterRenderRecord();
