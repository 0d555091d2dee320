// SPDX-License-Identifier: MIT
// The point-cloud object's lifecycle: allocation and registration, initial parameters,
// scene-file read and write, copy, description, dimension and the falloff handle.

#include "object/rerenderobject.h"

#include <new>

#include "object/draw/program_tables.h"
#include "object/recorded_batches.h"
#include "sdk/draw.h"
#include "sdk/memory.h"

namespace {

// The segment-length parameter is shown only in this output mode.
constexpr Int32 kOutputSpline = 6;
constexpr Int32 kHandleConstraint = 2;
constexpr Int32 kHandleKind = 3;

}  // namespace

BrumovisObject::~BrumovisObject() {
    // Queued batches hold a pointer to this object. Dropping them first keeps ApplyRecordedBatches
    // from calling into an object that no longer exists.
    DropRecordedBatches(this);
    store_.ClearStore();
}

Bool BrumovisObject::Init(GeListNode* node) {
    BaseContainer* bc = node ? node->GetDataInstance() : nullptr;
    if (!bc) return true;
    bc->SetInt32(PCLOUD_FALLOFF_ACTION, 0);
    bc->SetFloat(PCLOUD_FALLOFF_RADIUS, 100.0);
    // Fraction 1.0 makes FractionCount take every stored point.
    bc->SetFloat(PCLOUD_FRACTION, 1.0);
    bc->SetFloat(PCLOUD_RESERVED_1001, 0.0);
    bc->SetFloat(PCLOUD_POINT_SIZE, 1.0);
    bc->SetInt32(PCLOUD_RECORD_MODE, 0);
    // Output mode 0 builds nothing of its own, so the generator answers a null object until a mode
    // is chosen.
    bc->SetInt32(PCLOUD_OUTPUT_MODE, 0);
    bc->SetFloat(PCLOUD_SIZE, 200.0);
    bc->SetFloat(PCLOUD_SEGMENT_LENGTH, 10.0);
    bc->SetInt32(PCLOUD_THINNING, 0);
    bc->SetInt32(PCLOUD_RESERVED_1011, 0);
    bc->SetInt32(PCLOUD_COLOR_MODE, 0);
    bc->SetBool(PCLOUD_COLOR_INVERT, false);
    bc->SetInt32(PCLOUD_FALLOFF_TYPE, 0);
    bc->SetFloat(PCLOUD_FALLOFF_POWER, 1.0);
    bc->SetVector(PCLOUD_FALLOFF_POS, Vector());
    bc->SetVector(PCLOUD_FALLOFF_ROT, Vector());
    bc->SetInt32(PCLOUD_LOAD_NTH, 1);
    bc->SetInt32(PCLOUD_MAX_MILLIONS, 60);
    bc->SetFloat(PCLOUD_MO_MIN, 0.0);
    bc->SetFloat(PCLOUD_MO_MAX, 100.0);
    bc->SetFloat(PCLOUD_MO_SCALE, 1.0);
    bc->SetInt32(PCLOUD_RESERVED_1016, 0);
    return true;
}

// The host keeps this node's vertex buffer and program in every view that drew it.
void BrumovisObject::Free(GeListNode* node) {
    if (!node) return;
    // Releases the buffers and programs kept for this node in every view.
    GlVertexBuffer::RemoveObject(node, 0);
    GlProgramFactory::RemoveObject(node, 0);
}

Bool BrumovisObject::Read(GeListNode*, HyperFile* hf, Int32) {
    // Only the point store is saved and loaded. The container's parameters are not part of it.
    return store_.ReadStore(hf) != 0;
}

Bool BrumovisObject::Write(GeListNode*, HyperFile* hf) {
    return store_.WriteStore(hf) != 0;
}

Bool BrumovisObject::CopyTo(NodeData* dest, GeListNode*, GeListNode*, Int32, void*) {
    auto* target = static_cast<BrumovisObject*>(dest);
    if (!target) return false;
    // Only the store is copied into the target. Other members of the target keep their own values.
    return store_.CopyStore(target->store_) != 0;
}

Bool BrumovisObject::GetDDescription(GeListNode* node, Description* description, Int32& flags) {
    if (!node || !description) return false;
    if (!(flags & DESCFLAGS_DESC_LOADED) && description->LoadDescription(node->GetType()))
        flags |= DESCFLAGS_DESC_LOADED;
    BaseContainer* bc = node->GetDataInstance();
    Int32 mode = bc ? bc->GetInt32(PCLOUD_OUTPUT_MODE, 0) : 0;
    // Rechecked on every description request, so switching the output mode shows or hides the
    // field at once.
    if (BaseContainer* entry = description->GetParameterI(DescID(PCLOUD_SEGMENT_LENGTH)))
        entry->SetBool(DESC_HIDE, mode != kOutputSpline);
    return ObjectData::GetDDescription(node, description, flags);
}

void BrumovisObject::GetDimension(BaseObject* op, Vector* centre, Vector* half) {
    const BoundingBox box = DimensionBox(op);
    Vector c, h;
    // An invalid box leaves centre and half at zero. For a box from (0,0,0) to (10,4,2), both
    // centre and half are (5,2,1).
    if (box.valid) {
        c = (box.min + box.max) * 0.5;
        h = (box.max - box.min) * 0.5;
    }
    if (centre) *centre = c;
    if (half) *half = h;
}

Int32 BrumovisObject::GetHandleCount(BaseObject*) {
    // The single handle is the falloff position.
    return 1;
}

void BrumovisObject::GetHandle(BaseObject* op, Int32 index, HandleInfo& info) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return;
    // The type is set for any index, but only index 0 has a position.
    if (index == 0) info.position = bc->GetVector(PCLOUD_FALLOFF_POS, Vector());
    info.type = kHandleConstraint;
}

void BrumovisObject::SetHandle(BaseObject* op, Int32 index, Vector position, const HandleInfo&) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return;
    HandleInfo fresh;
    GetHandle(op, index, fresh);
    // Moving handle 0 writes the falloff position straight into the container.
    if (index == 0) bc->SetVector(PCLOUD_FALLOFF_POS, position);
}

void BrumovisObject::DrawHandles(BaseObject* op, BaseDraw* bd) {
    if (!bd) return;
    Int32 count = GetHandleCount(op);
    HandleInfo info;
    info.radius = 100.0;
    for (Int32 i = 0; i < count; ++i) {
        GetHandle(op, i, info);
        bd->DrawHandle(info.position, kHandleKind, 0);
    }
}

NodeData* AllocPointObject() {
    // The object is constructed in host memory that has been cleared first.
    void* memory = HostAllocClear(sizeof(BrumovisObject), "rerenderobject", 1061);
    if (!memory) return nullptr;
    return new (memory) BrumovisObject;
}

Bool RegisterPointObject() {
    String name = GeLoadString(10000);
    // A name string without content skips registration but still reports success.
    if (!name.Content()) return true;
    // The program tables must be built before registration; a failure stops it with false.
    if (!BuildPointProgramTables()) return false;
    // The bitmap belongs to the registration call; without it the object has no icon. It is
    // freed on every way out, a refused allocation in the path's texts included.
    struct Icon {
        BaseBitmap* bitmap = BaseBitmap::Alloc();
        ~Icon() { BaseBitmap::Free(bitmap); }
    } icon;
    if (icon.bitmap &&
        !icon.bitmap->Init(GeGetPluginPath() + Filename("res") + Filename("Brumovis.tif")))
        BaseBitmap::Free(icon.bitmap);
    return RegisterObjectPlugin(ID_POINT_OBJECT, name, 4, AllocPointObject, String("Orenderrecord"),
                                icon.bitmap, 0);
}
