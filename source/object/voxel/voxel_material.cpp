// SPDX-License-Identifier: MIT
// The voxel video post's parameter defaults and the frame's material slot built from them.

#include "object/voxel/voxel_material.h"

#include <algorithm>

#include "object/voxel/voxel_hook.h"
#include "object/voxel/voxel_ids.h"
#include "sdk/libraries.h"
#include "sdk/render.h"

namespace {

constexpr Float kPi = 3.141592653589793;
constexpr Int32 kShaderBase = 5707;

// Stores a spline-curve value through the given knot positions; the final step is run
// only when asked for. A value without curve data (no spline library) is stored as well: it
// replaces what id held, which then reads as no curve.
void SetCurveDefault(BaseContainer& bc, Int32 id, const Vector* knots, Int32 count,
                     bool finalStep) {
    // When id ends up holding nothing, CurveOf later returns null and RangeAt falls back to the
    // identity.
    CustomDataValue value(CUSTOMDATATYPE_SPLINE);
    auto* curve = static_cast<SplineData*>(value.Data());
    if (!curve) {
        bc.RemoveData(id);
        return;
    }
    // Knots are set only when MakeKnots succeeds; otherwise the curve is stored without them.
    if (curve->MakeKnots(count))
        for (Int32 i = 0; i < count; ++i) curve->SetKnot(i, knots[i]);
    if (finalStep) curve->FinalStep();
    bc.SetCustomData(id, CUSTOMDATATYPE_SPLINE, curve);
}

// Float start under id, Float end under id + 1, Int32 integer under id + 2 and the linear
// curve under id + 4.
void SetCurveGroupDefaults(BaseContainer& bc, Int32 id, Float start, Float end, Int32 integer) {
    // From (0, 0) to (1, 1), the curve maps x to itself, so RangeAt gives start + x * span. id + 3
    // is left untouched.
    static const Vector kLinear[2] = {Vector(0, 0, 0), Vector(1, 1, 0)};
    bc.SetFloat(id, start);
    bc.SetFloat(id + 1, end);
    bc.SetInt32(id + 2, integer);
    SetCurveDefault(bc, id + 4, kLinear, 2, false);
}

// Stores a gradient with the colours as evenly spaced knots.
Bool SetGradientDefault(BaseContainer& bc, Int32 id, const Vector* colours, Int32 count) {
    if (count <= 0) return false;
    Gradient* gradient = Gradient::Alloc();
    if (!gradient) return false;
    for (Int32 i = 0; i < count; ++i) {
        GradientKnot knot;
        knot.colour = colours[i];
        knot.brightness = 1.0;
        // Three colours sit at 0, 0.5 and 1; a single colour sits at 0.
        knot.position = count > 1 ? i * (1.0 / (count - 1)) : 0.0;
        knot.bias = 0.5;
        knot.index = 0;
        gradient->InsertKnot(knot);
    }
    bc.SetCustomData(id, CUSTOMDATATYPE_GRADIENT, gradient);
    Gradient::Free(gradient);
    return true;
}

CurveRange MakeRange(Float start, Float end, const SplineData* curve) {
    // span is end - start, so a reversed range has a negative span.
    return CurveRange{start, end, end - start, curve};
}

const SplineData* CurveOf(const BaseContainer& bc, Int32 id) {
    return static_cast<const SplineData*>(bc.GetCustomDataType(id, CUSTOMDATATYPE_SPLINE));
}

// A new container with copies of the gradient and the curves of bc, or null when the host
// cannot make one.
BaseContainer* CopyCustomData(const BaseContainer& bc) {
    BaseContainer* copy = BaseContainer::Alloc();
    if (!copy) return nullptr;
    // Only the gradient and the three curves are carried over. The slot's curve and gradient
    // pointers point into this copy, so they last until ReleaseMaterial frees it.
    if (const void* g = bc.GetCustomDataType(VOXEL_GRADIENT, CUSTOMDATATYPE_GRADIENT))
        copy->SetCustomData(VOXEL_GRADIENT, CUSTOMDATATYPE_GRADIENT, g);
    for (Int32 id : {VOXEL_SIZE_CURVE, VOXEL_TRANSPARENCY_CURVE, VOXEL_FALLOFF_CURVE})
        if (const void* curve = bc.GetCustomDataType(id, CUSTOMDATATYPE_SPLINE))
            copy->SetCustomData(id, CUSTOMDATATYPE_SPLINE, curve);
    return copy;
}

// Read as a host boolean and stored as a real, as the settings have always been read.
Float BoolAsReal(const BaseContainer& bc, Int32 id) {
    return bc.GetBool(id, 1000) ? 1.0 : 0.0;
}

}  // namespace

Float RangeAt(const CurveRange& range, Float x) {
    // Without a curve y is x: start 1, end 3 and x 0.25 give 1.5.
    Float y = range.curve ? range.curve->GetValue(x) : x;
    return range.start + y * range.span;
}

Bool InitVoxelParameters(GeListNode* node) {
    BaseContainer* bc = node ? node->GetDataInstance() : nullptr;
    // A node without a container is left as it is and still counts as success.
    if (!bc) return true;
    bc->SetInt32(VOXEL_SEED, 100);
    bc->SetInt32(VOXEL_SPARE_INTEGER, 0);
    SetCurveGroupDefaults(*bc, VOXEL_SIZE_MIN, 1.0, 1.0, 2);
    SetCurveGroupDefaults(*bc, VOXEL_TRANSPARENCY_MIN, 0.0, 0.0, 0);
    SetCurveGroupDefaults(*bc, VOXEL_FALLOFF_MIN, 0.0, 1.0, 0);
    bc->SetVector(VOXEL_COLOR, Vector(1, 1, 1));
    bc->SetFloat(VOXEL_DENSITY, 1.0);
    const Vector colours[3] = {Vector(1, 1, 1), Vector(0.90859, 1, 0.79688),
                               Vector(1, 0.88607, 0.72656)};
    SetGradientDefault(*bc, VOXEL_GRADIENT, colours, 3);
    // These flags start off here, but BuildMaterial reads a missing one as on.
    for (Int32 id : {1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1252, 1254, 1256})
        bc->SetBool(id, false);
    bc->SetFloat(VOXEL_SURFACE_FADE, 0.25);
    bc->SetFloat(VOXEL_REAL_1253, 1000);
    bc->SetFloat(VOXEL_REAL_1255, 10000);
    bc->SetFloat(VOXEL_REAL_1257, 10000);
    return true;
}

Bool BuildMaterial(VoxelMaterial& slot, GeListNode* videoPost, BaseObject* object,
                   InitRenderStruct& record) {
    BaseContainer* bc = videoPost ? videoPost->GetDataInstance() : nullptr;
    if (!bc) return false;
    slot.settings = CopyCustomData(*bc);
    if (!slot.settings) return false;
    const BaseContainer& own = *slot.settings;
    // flags and ids are parallel arrays: flags[i] gets 1 or 0 from ids[i], and 1 when that id is
    // missing.
    Int32* flags[] = {&slot.castShadows,      &slot.receiveShadows,     &slot.illumination,
                      &slot.seenInReflection, &slot.seenInTransparency, &slot.seenInRefraction,
                      &slot.flags1207,        &slot.flags1208,          &slot.flags1252,
                      &slot.flags1254,        &slot.flags1256};
    const Int32 ids[] = {1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1252, 1254, 1256};
    for (size_t i = 0; i < std::size(ids); ++i) *flags[i] = bc->GetBool(ids[i], true) ? 1 : 0;
    Float r1255 = BoolAsReal(*bc, VOXEL_REAL_1255);
    slot.reals[0] = BoolAsReal(*bc, VOXEL_REAL_1253);
    slot.reals[1] = r1255;
    // BoolAsReal gives 0 or 1, so reals[2] is 0 or 60.
    slot.reals[2] = 3.0 * (20.0 * r1255 * r1255);
    slot.reals[3] = BoolAsReal(*bc, VOXEL_REAL_1257);
    slot.surfaceFade = bc->GetFloat(VOXEL_SURFACE_FADE, 0.5);
    slot.spareInteger = bc->GetBool(VOXEL_SPARE_INTEGER, false) ? 1 : 0;
    slot.source = object;
    // The curves are read from the slot's own copy, not from bc, so they belong to the slot.
    slot.sizeRange = MakeRange(bc->GetFloat(VOXEL_SIZE_MIN, 1.0), bc->GetFloat(VOXEL_SIZE_MAX, 1.0),
                               CurveOf(own, VOXEL_SIZE_CURVE));
    // Both transparency ends are held to [0, 1]. The falloff range below always starts at 0.
    slot.transparencyRange =
        MakeRange(std::clamp(bc->GetFloat(VOXEL_TRANSPARENCY_MIN, 0.0), 0.0, 1.0),
                  std::clamp(bc->GetFloat(VOXEL_TRANSPARENCY, 0.5), 0.0, 1.0),
                  CurveOf(own, VOXEL_TRANSPARENCY_CURVE));
    slot.falloffRange =
        MakeRange(0.0, bc->GetFloat(VOXEL_FALLOFF, 1.0), CurveOf(own, VOXEL_FALLOFF_CURVE));
    // Angles are scaled by pi: a stored 0.5 becomes pi / 2.
    slot.angleRange = MakeRange(bc->GetFloat(VOXEL_ANGLE_MIN, 0.0) * kPi,
                                bc->GetFloat(VOXEL_ANGLE_MAX, 0.0) * kPi, nullptr);
    std::fill(std::begin(slot.gradients), std::end(slot.gradients), nullptr);
    auto* gradient =
        static_cast<Gradient*>(own.GetCustomDataType(VOXEL_GRADIENT, CUSTOMDATATYPE_GRADIENT));
    // Without a prepared gradient the slot fails. settings stays set, and the truncation in
    // NewMaterialSlot releases it.
    if (!gradient || !gradient->InitRender(record)) return false;
    slot.gradients[0] = gradient;
    auto* shader = static_cast<BaseShader*>(bc->GetLink(VOXEL_SHADER, record.doc, kShaderBase));
    // The clone's result is not checked, so a slot without a shader, or whose clone fails, still
    // succeeds with a null clone.
    CloneShader(slot.shaderClone, shader, record);
    return true;
}

Bool NewMaterialSlot(VoxelHook& hook, GeListNode* videoPost, BaseObject* object, UInt16* index,
                     InitRenderStruct& record) {
    // at, the count before the append, is the new slot's index. On failure, truncating to at
    // releases and drops the half-built slot.
    Int32 at = hook.materials.GetCount();
    VoxelMaterial* slot = hook.materials.Append();
    if (!slot) return false;
    if (BuildMaterial(*slot, videoPost, object, record)) {
        *index = static_cast<UInt16>(at);
        return true;
    }
    TruncateMaterials(hook.materials, at);
    return false;
}

Bool CloneShader(BaseShader*& field, BaseShader* shader, InitRenderStruct& record) {
    // field is nulled first, so every early return leaves no clone in it.
    field = nullptr;
    if (!shader) return false;
    AliasTrans* translator = AliasTrans::Alloc();
    if (!translator) return false;
    field = static_cast<BaseShader*>(translator->Clone(shader, 0));
    if (!field) {
        AliasTrans::Free(translator);
        return false;
    }
    translator->Translate();
    // InitRender returning 0 counts as ready; the translator is freed on both outcomes.
    bool ready = field->InitRender(record) == 0;
    if (!ready) BaseShader::Free(field);
    AliasTrans::Free(translator);
    return ready;
}

void FreeShaderClone(BaseShader*& field) {
    if (!field) return;
    // FreeRender matches the InitRender done in CloneShader and comes before the shader is freed.
    field->FreeRender();
    BaseShader::Free(field);
}

// The gradients live in the slot's settings copy: only their preparation ends here.
void ReleaseGradients(VoxelMaterial& slot) {
    for (Gradient* g : slot.gradients)
        if (g) g->FreeRender();
}

void ReleaseMaterial(VoxelMaterial& slot) {
    // The gradients are finished, and every pointer into the settings copy is nulled, before the
    // copy is freed.
    FreeShaderClone(slot.shaderClone);
    ReleaseGradients(slot);
    std::fill(std::begin(slot.gradients), std::end(slot.gradients), nullptr);
    slot.sizeRange.curve = slot.transparencyRange.curve = slot.falloffRange.curve = nullptr;
    BaseContainer::Free(slot.settings);
}

void TruncateMaterials(GeDynamicArray<VoxelMaterial>& slots, Int32 index) {
    // An index outside [0, count] changes nothing; otherwise each slot from index on is released
    // before the count drops.
    if (index < 0 || index > slots.GetCount()) return;
    for (Int32 i = index; i < slots.GetCount(); ++i) ReleaseMaterial(slots[i]);
    slots.SetCount(index);
}

void ReleaseMaterials(GeDynamicArray<VoxelMaterial>& slots) {
    // Truncating to 0 releases every slot and empties the array.
    TruncateMaterials(slots, 0);
}
