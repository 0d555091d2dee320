// SPDX-License-Identifier: MIT
// The choice of output by mode, and the polygon and hair outputs.

#include "object/outputs/outputs.h"

#include "sdk/feedback.h"
#include "sdk/libraries.h"

namespace {

// Line tag handed to HostAlloc with the module name for the temporary position buffer below.
constexpr Int32 kHairTempLine = 845;
// Each guide runs this far along +y from its point. A point at (1, 2, 3) gets its tip at (1, 2.01,
// 3).
constexpr Float kHairGuideLength = 0.01;

// Makes a vertex map after pred filled with one channel of the points; null when refused.
VariableTag* AddChannelMap(PolygonObject* op, Int32 count, const Vector* points,
                           Float Vector::*channel, BaseTag* pred, const char* name) {
    // The tag is placed after pred, so calling this with red, then green, then blue keeps the
    // three maps in that order. Each entry is the chosen member of point i, narrowed to Float32.
    VariableTag* tag = MakeVariableTag(op, Tvertexmap, count, pred);
    if (!tag) return nullptr;
    auto* entries = static_cast<Float32*>(tag->GetDataAddressW());
    if (entries && points)
        for (Int32 i = 0; i < count; ++i) entries[i] = static_cast<Float32>(points[i].*channel);
    tag->SetName(name);
    return tag;
}

// Writes guide i from position i straight up by the guide length.
void WriteGuides(const OutputArgs& a, Vector* guidePoints) {
    // The size is computed in Int64 so that a large k times sizeof(Vector) cannot overflow Int32.
    auto* positions =
        static_cast<Vector*>(HostAlloc(static_cast<Int64>(a.k) * static_cast<Int64>(sizeof(Vector)),
                                       "rerenderobject", kHairTempLine));
    if (!positions) return;
    // Flag 0 asks the export for positions. The export also rebuilds a.box. Guide i then takes
    // entries 2i (root) and 2i+1 (tip), so k = 3 fills six guide points.
    if (a.k >= 1) a.store.ExportPoints(positions, a.k, a.box, a.displaySize, 0);
    for (Int32 i = 0; guidePoints && i < a.k; ++i) {
        guidePoints[2 * Int64{i}] = positions[i];
        guidePoints[2 * Int64{i} + 1] = positions[i] + Vector(0.0, kHairGuideLength, 0.0);
    }
    // Only this scratch buffer is released here. The guide points belong to the guides handed to
    // the hair object.
    HostFree(positions);
}

}  // namespace

// Modes 0 (the Init default) and 2 reach the default branch. Particles mode fills the group and
// still answers null. For both, Generate substitutes a new null object.
BaseObject* BuildOutput(Int32 mode, const OutputArgs& args) {
    switch (mode) {
        case kOutputPolygon:
            return BuildPolygonOutput(args);
        case kOutputHair:
            return BuildHairOutput(args);
        case kOutputParticles:
            FillParticleGroup(args);
            return nullptr;
        case kOutputEmitter:
            return BuildEmitterOutput(args);
        case kOutputSpline:
            return BuildSplineOutput(args);
        default:
            return nullptr;
    }
}

BaseObject* BuildPolygonOutput(const OutputArgs& a) {
    PolygonObject* op = PolygonObject::Alloc(a.k, 0);
    if (!op) return nullptr;
    Vector* points = op->GetPointW();
    // The points carry the colours first, for the vertex maps, then the positions.
    if (a.k >= 1) a.store.ExportPoints(points, a.k, a.box, a.displaySize, 1);
    AddColorVertexMaps(op);
    if (a.k >= 1) a.store.ExportPoints(points, a.k, a.box, a.displaySize, 0);
    return op;
}

// Answers 0 for a null object, without making any tag.
Int32 AddColorVertexMaps(PolygonObject* op) {
    if (!op) return 0;
    Int32 count = op->GetPointCount();
    const Vector* points = op->GetPointW();
    VariableTag* red = AddChannelMap(op, count, points, &Vector::x, nullptr, "Red");
    VariableTag* green = AddChannelMap(op, count, points, &Vector::y, red, "Green");
    VariableTag* blue = AddChannelMap(op, count, points, &Vector::z, green, "Blue");
    // A refused tag still lets the later ones be made. Each one then follows whatever tag came
    // before it, or none.
    return red && green && blue ? 1 : 0;
}

// Every step between BeginEdit and EndEdit runs inside the library's edit bracket. EndEdit runs
// whether or not the guides were made.
BaseObject* BuildHairOutput(const OutputArgs& a) {
    BaseObject* hair = BaseObject::Alloc(Ohair);
    if (!hair) {
        GePrint("could not create hair");
        return nullptr;
    }
    hair->SetEditorMode(1);
    BaseDocument* doc = a.hh ? a.hh->GetDocument() : nullptr;
    HostLibrary lib(LIBRARY_HAIR);
    lib.Run<hairlib::BeginEdit>(hairlib::kBeginEdit, hair, doc, a.hh ? a.hh->GetThread() : nullptr,
                                0, 0);
    HairGuides* guides = lib.Call<hairlib::NewGuides>(hairlib::kNewGuides,
                                                      static_cast<HairGuides*>(nullptr), a.k, 1);
    auto handOver = lib.Entry<hairlib::SetGuides>(hairlib::kSetGuides);
    if (guides && !handOver) {  // guides nobody would own
        lib.Run<hairlib::FreeGuides>(hairlib::kFreeGuides, guides);
        guides = nullptr;
    }
    if (guides) {
        // The guides go to the hair object first. Their point array is then filled with the first
        // k positions.
        handOver(hair, guides, 0);
        WriteGuides(a, lib.Call<hairlib::GuidePoints>(hairlib::kGuidePoints,
                                                      static_cast<Vector*>(nullptr), guides));
    }
    lib.Run<hairlib::EndEdit>(hairlib::kEndEdit, hair);
    // The hair object is executed only when the generator's tags were copied onto it.
    if (CopyTagsTo(a.node, hair, 1, 0, 0, nullptr)) ExecuteObject(hair, doc, nullptr, 0, 4);
    return hair;
}
