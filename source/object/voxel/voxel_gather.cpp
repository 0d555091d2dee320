// SPDX-License-Identifier: MIT
// The voxel video post's frame open: finds the hook and the source, collects the objects
// to gather and hands each to its gatherer.

#include "object/voxel/voxel_gather.h"

#include "object/voxel/voxel_ids.h"
#include "object/voxel/voxel_post.h"
#include "sdk/feedback.h"

namespace {

constexpr Int32 kUngatheredType = 5109;

// The copied settings of the render's parameter record, when the call has volume data.
void FillRenderRecord(InitRenderStruct& record, const VideoPostStruct& call) {
    auto* parameters =
        call.vd ? static_cast<RenderParameters*>(call.vd->GetRenderRecord(0)) : nullptr;
    if (!parameters) return;
    record.version = call.version;
    record.timeNumerator = call.timeNumerator;
    record.timeDenominator = call.timeDenominator;
    record.fps = call.fps;
    record.vd = call.vd;
    record.doc = call.doc;
    record.thread = call.thread;
    record.quality = parameters->quality;
    record.antialiasing = parameters->antialiasing == 1 ? 0 : parameters->antialiasing == 2 ? 1 : 2;
}

bool Contains(const AtomArray& array, GeListNode* n) {
    for (Int32 i = 0; i < array.GetCount(); ++i)
        if (array.GetIndex(i) == n) return true;
    return false;
}

// A point-cloud source: itself and, when it has a parent, the point-cloud objects below it.
// Not rendered at all while it shows another output or waits for a one-shot recording.
void CollectCloudSource(BaseObject* source, AtomArray& array) {
    BaseContainer* bc = source->GetDataInstance();
    if (bc &&
        (bc->GetInt32(PCLOUD_OUTPUT_MODE, 0) != 0 || bc->GetInt32(PCLOUD_RECORD_ONCE, 0) != 0))
        return;
    if (source->GetUp()) {
        CollectObjects(source, array, ID_POINT_OBJECT);
        GePrint(String::IntToString(array.GetCount()));
    }
    // The walk lists a source without cache itself; listing it again would gather its
    // spheres twice and double their opacity.
    if (!Contains(array, source)) array.Append(source);
}

// Any other source: the objects the host's "current state to object" makes of it. False
// when there are none to gather.
bool CollectConverted(BaseObject* source, BaseDocument* doc, AtomArray& array,
                      ModelingCommandData& command) {
    command.doc = doc;
    command.op = source;
    if (!SendModelingCommand(MCOMMAND_CURRENTSTATETOOBJECT, command) || !command.result)
        return false;
    for (Int32 i = 0; i < command.result->GetCount(); ++i)
        if (!array.Append(command.result->GetIndex(i))) return false;
    return true;
}

void FreeConverted(ModelingCommandData& command) {
    for (Int32 i = 0; command.result && i < command.result->GetCount(); ++i) {
        auto* op = static_cast<BaseObject*>(command.result->GetIndex(i));
        BaseObject::Free(op);
    }
}

}  // namespace

Bool CheckProgress(GatherProgress& progress) {
    ++progress.count;
    if (progress.thread && progress.count % 1023 == 0 && progress.thread->TestBreak()) return true;
    if (progress.count % 8191 == 0) StatusSetSpin();
    return false;
}

Bool FrameGathering::MaterialStep(BaseObject* op) {
    if (!materialBuilt) materialBuilt = NewMaterialSlot(*hook, videoPost, op, &slot, *record);
    return materialBuilt;
}

void CollectObjects(BaseObject* op, AtomArray& array, Int32 type) {
    if (BaseObject* deformed = GetDeformCache(op))
        CollectObjects(deformed, array, type);
    else if (BaseObject* cache = GetCache(op))
        CollectObjects(cache, array, type);
    else if (op->GetType() == type)
        array.Append(op);
    for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
        CollectObjects(child, array, type);
}

Int32 GatherObjects(VideoPostStruct& call, GeListNode* videoPost, AtomArray& array, VoxelHook& hook,
                    InitRenderStruct& record, BaseThread* thread) {
    BaseContainer* bc = videoPost->GetDataInstance();
    FrameGathering frame;
    frame.call = &call;
    frame.videoPost = videoPost;
    frame.hook = &hook;
    frame.record = &record;
    frame.progress.thread = thread;
    Random seeded;
    seeded.Init(static_cast<UInt32>(bc ? bc->GetInt32(VOXEL_SEED, 0) : 0));
    for (Int32 i = 0; i < array.GetCount(); ++i) {
        auto* op = static_cast<BaseObject*>(array.GetIndex(i));
        if (!op) continue;
        Int32 result = RENDERRESULT_OK;
        switch (op->GetType()) {
            case Opolygon:
                result = GatherPolygon(frame, op, seeded);
                break;
            case Ospline:
                result = GatherSpline(frame, op, seeded);
                break;
            case ID_POINT_OBJECT:
                result = GatherCloud(frame, op, seeded);
                break;
            default:
                break;
        }
        if (result != RENDERRESULT_OK) return result;
    }
    return RENDERRESULT_OK;
}

Int32 GatherFrame(VoxelVideoPost& post, VideoPostStruct& call, GeListNode* videoPost) {
    post.hook = nullptr;
    BaseSceneHook* hookNode = call.doc ? call.doc->FindSceneHook(ID_VOXEL_HOOK) : nullptr;
    if (hookNode) post.hook = static_cast<VoxelHook*>(hookNode->GetNodeData());
    if (!post.hook) return RENDERRESULT_OK;
    BaseContainer* bc = videoPost->GetDataInstance();
    auto* source = bc ? static_cast<BaseObject*>(bc->GetLink(VOXEL_SOURCE, call.doc)) : nullptr;
    if (!source) return RENDERRESULT_OK;
    AtomArray* array = AtomArray::Alloc();
    if (!array) return RENDERRESULT_OUTOFMEMORY;
    InitRenderStruct record;
    FillRenderRecord(record, call);
    ModelingCommandData command;
    Int32 result = RENDERRESULT_OK;
    bool gather = true;
    if (source->GetType() == kUngatheredType)
        array->Append(source);
    else if (source->GetType() == ID_POINT_OBJECT)
        CollectCloudSource(source, *array);
    else
        gather = CollectConverted(source, call.doc, *array, command);
    if (gather) result = GatherObjects(call, videoPost, *array, *post.hook, record, call.thread);
    FreeConverted(command);
    AtomArray::Free(array);
    return result;
}
