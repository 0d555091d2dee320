// SPDX-License-Identifier: MIT
// The point-cloud object's message operation: buttons, reactions to parameter changes (the
// geo lookup), the point queries, recorded render points and the voxel post on creation.

#include <cmath>

#include "object/asc_export.h"
#include "object/loading/geo_lookup.h"
#include "object/loading_commands.h"
#include "object/point_fraction.h"
#include "object/recorded_batches.h"
#include "object/rerenderobject.h"
#include "object/timer_message.h"
#include "sdk/memory.h"

namespace {

constexpr Int32 kRecordOneFrameCommand = 12163;
constexpr Int32 kRecordUntilChangedCommand = 12099;

// Parameters whose change leaves the generated output valid, so it may keep its cache.
constexpr Int32 kDisplayOnly[] = {PCLOUD_POINT_SIZE,   PCLOUD_PARTICLE_GROUP, PCLOUD_THINNING,
                                  PCLOUD_COLOR_INVERT, PCLOUD_COLOR_MODE,     PCLOUD_FALLOFF_POS,
                                  PCLOUD_FALLOFF_ROT,  PCLOUD_FALLOFF_RADIUS, PCLOUD_FALLOFF_ACTION,
                                  PCLOUD_EPSG};

bool IsDisplayOnly(const DescID& id) {
    for (Int32 p : kDisplayOnly)
        if (id == DescID(p)) return true;
    return false;
}

void SetInt(GeListNode* node, Int32 id, Int32 value) {
    node->SetParameter(DescID(id), GeData(value), 0);
}
void SetText(GeListNode* node, Int32 id, const String& value) {
    node->SetParameter(DescID(id), GeData(value), 0);
}

String Degrees(Float v) {
    return String::FloatToString(v, -1, 8, false, '0');
}

// PCLOUD_RECORD_ONCE when set, else PCLOUD_RECORD_MODE; 0 without a container.
Int32 RecordMode(GeListNode* node) {
    BaseContainer* bc = node->GetDataInstance();
    if (!bc) return 0;
    Int32 once = bc->GetInt32(PCLOUD_RECORD_ONCE, 0);
    return once != 0 ? once : bc->GetInt32(PCLOUD_RECORD_MODE, 0);
}

// Mode 1 takes the batches of single-frame renders, mode 2 those of batch renders.
bool TakesKind(Int32 mode, Int32 kind) {
    return (mode == 1 || mode == 2) && kind == mode;
}

}  // namespace

Bool BrumovisObject::Message(GeListNode* node, Int32 type, void* data) {
    // Nothing may leave the module across the host boundary.
    try {
        return Dispatch(node, type, data);
    } catch (...) {
        return true;
    }
}

Bool BrumovisObject::Dispatch(GeListNode* node, Int32 type, void* data) {
    if (type == MSG_MENUPREPARE) {
        if (data) AddVoxelPost(node, static_cast<BaseDocument*>(data));
    } else if (type == MSG_DESCRIPTION_CHECKUPDATE) {
        auto* update = static_cast<DescriptionCheckUpdate*>(data);
        if (update && update->descid) OnCheckUpdate(node, *update->descid);
    } else if (type == MSG_GET_POINT_COLORS || type == MSG_GET_POINT_POSITIONS) {
        return AnswerPointQuery(node, data, type == MSG_GET_POINT_COLORS);
    } else if (type == MSG_POINTS_RECORDED) {
        // Sent from a render's frame stage: the batch is copied here and appended on the
        // host's main thread (ApplyRecordedPoints).
        auto* batch = static_cast<const PointBatch*>(data);
        if (batch && TakesKind(RecordMode(node), batch->kind))
            QueueRecordedBatch(this, node, *batch);
        return true;
    } else if (type == MSG_DESCRIPTION_COMMAND) {
        auto* command = static_cast<DescriptionCommand*>(data);
        if (command && node->GetDocument()) OnCommand(node, command->id[0].id);
    }
    return ObjectData::Message(node, type, data);
}

void BrumovisObject::OnCommand(GeListNode* node, Int32 button) {
    auto* op = static_cast<BaseObject*>(node);
    switch (button) {
        case PCLOUD_LOAD_TEXT:
            LoadTextCloudCommand(op, store_);
            break;
        case PCLOUD_LOAD_FILE:
            LoadFilesCommand(op, node->GetDocument(), store_, false);
            break;
        case PCLOUD_LOAD_FOLDER:
            LoadFilesCommand(op, node->GetDocument(), store_, true);
            break;
        case PCLOUD_RECORD_BUTTON_1:
            SetInt(node, PCLOUD_RECORD_ONCE, 1);
            PendingCommand = kRecordOneFrameCommand;
            break;
        case PCLOUD_RECORD_BUTTON_2:
            SetInt(node, PCLOUD_RECORD_ONCE, 2);
            PendingCommand = kRecordUntilChangedCommand;
            break;
        case PCLOUD_EXPORT_ASC:
            ExportAscCommand(op, store_);
            break;
        default:
            break;
    }
}

void BrumovisObject::OnCheckUpdate(GeListNode* node, const DescID& id) {
    if (id == DescID(PCLOUD_EPSG)) RunGeoLookup(node);
    if (id == DescID(PCLOUD_SIZE)) store_.changed = 1;
    if (IsDisplayOnly(id)) displayOnlyChanged_ = 1;
}

void BrumovisObject::RunGeoLookup(GeListNode* node) {
    String width, north, south, east, west, centre;
    BaseContainer* bc = node->GetDataInstance();
    String epsg = bc ? bc->GetString(PCLOUD_EPSG, String()) : String();
    Int32 code = epsg.Content() ? epsg.ToInt32() : 0;
    PointBlock* block = code >= 1 ? store_.BlockAt(0) : nullptr;
    if (block) {
        GeoFrame frame = block->frame;
        Float left = frame.sourceLeft, top = frame.sourceTop;
        Float right = frame.sourceRight, bottom = frame.sourceBottom;
        if (ProjectCorners(left, top, right, bottom, code)) {
            width = Degrees(GreatCircleDistance(top, left, top, right) * 1000.0);
            north = Degrees(top);
            south = Degrees(bottom);
            east = Degrees(right);
            west = Degrees(left);
            // The latitude keeps the conversion's default digits.
            centre = String("  ") + String::FloatToString((bottom - top) * 0.5 + top) +
                     String(" , ") + Degrees((left - right) * 0.5 + right);
        }
    }
    SetText(node, PCLOUD_GEO_WIDTH, width);
    SetText(node, PCLOUD_GEO_NORTH, north);
    SetText(node, PCLOUD_GEO_SOUTH, south);
    SetText(node, PCLOUD_GEO_EAST, east);
    SetText(node, PCLOUD_GEO_WEST, west);
    SetText(node, PCLOUD_GEO_CENTER, centre);
}

Bool BrumovisObject::AnswerPointQuery(GeListNode* node, void* data, bool colours) {
    auto* query = static_cast<PointArrayQuery*>(data);
    BaseContainer* bc = node->GetDataInstance();
    if (!query || !bc) return true;
    Float size = bc->GetFloat(PCLOUD_SIZE, 0.0);
    Int32 count = FractionCount(store_.TotalPointCount(), bc->GetFloat(PCLOUD_FRACTION, 0.0));
    query->count = count;
    if (count <= 0) return true;
    query->points = static_cast<Vector*>(
        HostAlloc(static_cast<Int64>(count) * static_cast<Int64>(sizeof(Vector)), "rerenderobject",
                  colours ? 1604 : 1629));
    // Points that could not be given are a failure, not an empty cloud.
    if (!query->points) return false;
    // The voxel effect asks from the render's stage thread, while a view may read or widen
    // the object's box: the query's box is its own.
    BoundingBox box;
    store_.ExportPoints(query->points, count, box, size, colours ? 1 : 0);
    return true;
}

void BrumovisObject::ApplyRecordedPoints(GeListNode* node, const PointBatch& batch) {
    Int32 mode = RecordMode(node);
    if (!TakesKind(mode, batch.kind)) return;
    if (mode == 2) {
        store_.AppendBlock(batch);
        return;
    }
    SetInt(node, PCLOUD_RECORD_ONCE, 0);
    BaseDocument* doc = node->GetDocument();
    bool grouped = doc && doc->StartUndo();
    if (grouped) doc->AddUndo(UNDOTYPE_CHANGE, node);
    if (store_.AppendBlock(batch) && batch.camera.cameraObject) {
        if (BaseObject* clone = batch.camera.cameraObject->GetClone(0)) {
            clone->SetEditorMode(1);
            clone->InsertUnderLast(node);
            clone->MakeTag(Tprotection);
            if (grouped) doc->AddUndo(UNDOTYPE_NEW, clone);
        }
    }
    if (grouped) doc->EndUndo();
}

// The voxel post's plug-in may be missing (not registered): then nothing changes.
void BrumovisObject::AddVoxelPost(GeListNode* node, BaseDocument* doc) {
    RenderData* rd = doc->GetActiveRenderData();
    BaseVideoPost* post = rd ? BaseVideoPost::Alloc(ID_VOXEL_POST) : nullptr;
    if (!post) return;
    if (BaseContainer* bc = post->GetDataInstance()) bc->SetLink(VOXEL_SOURCE, node);
    rd->InsertVideoPostLast(post);
}
