// SPDX-License-Identifier: MIT
// The object's virtual-objects operation with its cache rule. outputs/ builds the output from
// the store's first floor(total x fraction) points.

#include "object/outputs/outputs.h"
#include "object/point_fraction.h"
#include "object/rerenderobject.h"

namespace {

constexpr Int32 kDirtyDataAndMatrix = DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX;

}  // namespace

BaseObject* BrumovisObject::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) {
    // Nothing may leave the module across the host boundary.
    try {
        return Generate(op, hh);
    } catch (...) {
        return nullptr;
    }
}

BaseObject* BrumovisObject::Generate(BaseObject* op, HierarchyHelp* hh) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return nullptr;
    if (!CheckCache(op, hh) && !IsDirty(op, kDirtyDataAndMatrix)) return GetCache(op, hh);
    // A change the output does not show keeps the cache once.
    BaseObject* cache = GetCache(op, hh);
    if (displayOnlyChanged_ && cache) {
        displayOnlyChanged_ = 0;
        return cache;
    }
    displayOnlyChanged_ = 0;
    Int32 k = FractionCount(store_.TotalPointCount(), bc->GetFloat(PCLOUD_FRACTION, 0.0));
    OutputArgs args{
        store_, op, hh, k, bc->GetFloat(PCLOUD_POINT_SIZE, 0.0), bc->GetFloat(PCLOUD_SIZE, 0.0),
        box_};
    BaseObject* output = BuildOutput(bc->GetInt32(PCLOUD_OUTPUT_MODE, 0), args);
    return output ? output : BaseObject::Alloc(Onull);
}
