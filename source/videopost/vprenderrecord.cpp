// SPDX-License-Identifier: MIT
#include "videopost/vprenderrecord.h"

#include <atomic>
#include <new>

#include "camera_snapshot.h"
#include "object/point_object_ids.h"
#include "sdk/render_context.h"
#include "videopost/render_record_buffer.h"

namespace {

// An engine whose id is in this list makes RenderEngineCheck refuse the effect; any other engine
// id is accepted.
constexpr Int32 kRefusedEngines[] = {1, 1016630, 300001061};
// A hit whose distance is not below this value counts as no surface, so ExecutePixel skips it.
constexpr Float kNoHit = 1000000.0;
constexpr Int32 kRouteAll = 4;

// The recorder whose render fills the buffer now; null while no render records. The
// buffer is one for the module, so a second render that holds the effect stays disabled.
std::atomic<RenderRecord*> g_recording{nullptr};

// Takes the recording slot when it is free, or confirms that this recorder already holds it. It
// fails only while another recorder holds the slot.
bool Claim(RenderRecord* self) {
    RenderRecord* expected = nullptr;
    return g_recording.compare_exchange_strong(expected, self) || expected == self;
}

// Frees the slot only if this recorder holds it, so a recorder that lost the race cannot clear
// another recorder's claim.
void Release(RenderRecord* self) {
    RenderRecord* expected = self;
    g_recording.compare_exchange_strong(expected, nullptr);
}

bool Busy(RenderRecord* self) {
    RenderRecord* holder = g_recording.load();
    return holder != nullptr && holder != self;
}

UInt16 ColourWord(Float32 c) {
    Float v = c;
    if (!(v > 0.0)) v = 0.0;  // NaN too
    if (v > 1.0) v = 1.0;
    return static_cast<UInt16>(v * 65535.0);
}

}  // namespace

// Recurses into an object's children before testing the object itself, so a matching child enters
// the list ahead of its matching parent. Objects without a data container are passed over.
void CollectRecordObjects(BaseObject* first, GeDynamicArray<BaseObject*>& list, Int32 type) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        if (BaseObject* child = op->GetDown()) CollectRecordObjects(child, list, type);
        if (op->GetType() != type) continue;
        BaseContainer* bc = op->GetDataInstance();
        if (!bc) continue;
        if (bc->GetInt32(PCLOUD_RECORD_ONCE, 0) != 0 || bc->GetInt32(PCLOUD_RECORD_MODE, 0) != 0)
            list.Push(op);
    }
}

// A recorder destroyed mid-render gives up the slot, so a later render can still claim it.
RenderRecord::~RenderRecord() {
    Release(this);
}

// A disabled recorder asks for no per-pixel calls.
Int32 RenderRecord::GetRenderInfo(BaseVideoPost*) {
    return disabled_ ? 0 : VIDEOPOSTINFO_EXECUTEPIXEL;
}

Bool RenderRecord::RenderEngineCheck(BaseVideoPost*, Int32 engine) {
    for (Int32 refused : kRefusedEngines)
        if (engine == refused) return false;
    return true;
}

Int32 RenderRecord::Execute(BaseVideoPost*, VideoPostStruct* vps) {
    // Nothing may leave the module across the host boundary.
    try {
        if (!vps) return RENDERRESULT_OK;
        // Only the render's opening and the frame's closing matter here; every other call passes
        // with OK.
        if (vps->vp == VIDEOPOSTCALL_RENDER && vps->open) return OpenRender(*vps);
        if (vps->vp == VIDEOPOSTCALL_FRAME && !vps->open) CloseFrame();
        return RENDERRESULT_OK;
    } catch (...) {
        // Any exception, a failed allocation among them, becomes an out-of-memory result instead
        // of crossing into the host.
        return RENDERRESULT_OUTOFMEMORY;
    }
}

Int32 RenderRecord::OpenRender(const VideoPostStruct& vps) {
    // Only batch renders and editor or picture-viewer renders can record. These flags also choose
    // the batch's kind at frame close.
    kind101_ = vps.renderKind == RENDERKIND_BATCH ? 1 : 0;
    kind6_ =
        vps.renderKind == RENDERKIND_EDITOR || vps.renderKind == RENDERKIND_PICTURE_VIEWER ? 1 : 0;
    kind24_ = vps.renderKind == RENDERKIND_PREVIEW ? 1 : 0;
    GeDynamicArray<BaseObject*> wanting(4);
    if ((kind101_ || kind6_) && vps.doc)
        CollectRecordObjects(vps.doc->GetFirstObject(), wanting, ID_POINT_OBJECT);
    // Claim is tested last, so a render with nothing to record, or of the wrong kind, never takes
    // the slot.
    if (wanting.GetCount() == 0 || !(kind101_ || kind6_) || !Claim(this)) {
        Disable();
        return RENDERRESULT_OK;
    }
    auto* parameters =
        vps.render
            ? static_cast<const RenderParameters*>(vps.render->GetRecord(RENDERRECORD_PARAMETERS))
            : nullptr;
    // Without render parameters the slot is handed back before failing, which leaves it free for
    // another render.
    if (!parameters) {
        Release(this);
        return RENDERRESULT_OUTOFMEMORY;
    }
    ClearRenderRecordBuffer(g_recordBuffer);
    // The growth block is one frame's pixel count plus one, computed in UInt32. For example, 640
    // by 480 gives 307201.
    g_recordBuffer.SetBlocks(static_cast<Int32>(
        static_cast<UInt32>(parameters->width) * static_cast<UInt32>(parameters->height) + 1u));
    CaptureCamera(camera_, vps.render);
    // An earlier render with nothing to record must not keep this one from recording.
    disabled_ = 0;
    return RENDERRESULT_OK;
}

void RenderRecord::Disable() {
    disabled_ = 1;
    // While another render records, the buffer is its: leave it alone.
    if (Busy(this)) return;
    Release(this);
    ClearRenderRecordBuffer(g_recordBuffer);
    g_recordBuffer.SetBlocks(1);
}

void RenderRecord::CloseFrame() {
    // Only the recorder holding the slot hands on samples.
    if (g_recording.load() != this) return;
    if (g_recordBuffer.colours.GetCount() > 0) {
        disabled_ = 0;
        if (BaseDocument* doc = GetActiveDocument()) {
            PointBatch batch;
            // The batch points into the buffer's own storage, so the buffer is cleared only after
            // the broadcast has been sent.
            batch.positions = reinterpret_cast<Float32*>(g_recordBuffer.hitPoints.GetArray());
            batch.normals = reinterpret_cast<Float32*>(g_recordBuffer.normals.GetArray());
            batch.colours = reinterpret_cast<UInt16*>(g_recordBuffer.colours.GetArray());
            batch.count = g_recordBuffer.colours.GetCount();
            batch.box = g_recordBuffer.box;
            batch.camera = camera_;
            // A batch render sends kind 2; an editor or picture-viewer render sends kind 1.
            if (kind101_)
                batch.kind = 2;
            else if (kind6_ || kind24_)
                batch.kind = 1;
            doc->MultiMessage(kRouteAll, MSG_POINTS_RECORDED, &batch);
            ClearRenderRecordBuffer(g_recordBuffer);
        }
    }
    // The slot is given back at every frame close, whether or not there were samples.
    Release(this);
}

void RenderRecord::ExecutePixel(BaseVideoPost*, PixelPost* pp) {
    if (!pp) return;
    const PixelHit* hit = GetSurfaceHit(pp->vd);
    // The negated comparison also skips a NaN distance.
    if (!hit || !hit->ray || !(hit->distance < kNoHit)) return;
    const UInt16 colour[3] = {ColourWord(pp->colour[0]), ColourWord(pp->colour[1]),
                              ColourWord(pp->colour[2])};
    const Float32 point[3] = {static_cast<Float32>(hit->point.x),
                              static_cast<Float32>(hit->point.y),
                              static_cast<Float32>(hit->point.z)};
    const Float32 normal[3] = {static_cast<Float32>(hit->normal.x),
                               static_cast<Float32>(hit->normal.y),
                               static_cast<Float32>(hit->normal.z)};
    AppendRecordedSample(g_recordBuffer, colour, point, normal);
}

NodeData* AllocRenderRecord() {
    // The recorder is built by placement new in zeroed host memory; a failed allocation gives
    // null.
    void* memory = HostAllocClear(sizeof(RenderRecord), "vprenderrecord", 87);
    return memory ? new (memory) RenderRecord : nullptr;
}

Bool RegisterRenderRecord() {
    return RegisterVideoPostPlugin(ID_RENDER_RECORD, String("Kelmaro RenderRecord"), 6,
                                   AllocRenderRecord, String(), 10000, 0);
}
