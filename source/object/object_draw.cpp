// SPDX-License-Identifier: MIT
// The point-cloud object's viewport drawing: one vertex per stored point in the host's
// vertex buffer (refilled only when the store changed), the generated point program, its
// 19 uniform values per pass, and one pass per visible clone of a cloning parent. The
// pieces are draw/'s; here is the object's draw operation that holds them together.

#include <cmath>
#include <cstdint>
#include <limits>

#include "object/draw/draw_passes.h"
#include "object/draw/point_program.h"
#include "object/draw/point_vertex.h"
#include "object/draw/program_tables.h"
#include "object/draw/viewport_draw.h"
#include "object/rerenderobject.h"
#include "sdk/draw.h"
#include "sdk/maths.h"
#include "sdk/memory.h"

namespace {

// A view parameter read at the start of DrawPoints; when it holds 0 the draw reports success
// without touching the program point size or any buffer.
constexpr Int32 kViewDrawsObjects = 1888;
// Object state checked once per pass after its uniforms are set; a 0 result skips only that pass's
// buffer draw.
constexpr Int32 kShownState = 2;
// Source line passed with the temporary vertex array's allocation in RefillVertices.
constexpr Int32 kVertexTempLine = 2176;

// A real as Int32, truncated toward zero and held to the Int32 range (NaN gives 0).
Int32 TruncatedInt32(Float v) {
    // Only NaN compares unequal to itself, so this is the NaN test.
    if (!(v == v)) return 0;
    if (v >= static_cast<Float>(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    if (v <= static_cast<Float>(std::numeric_limits<Int32>::min()))
        return std::numeric_limits<Int32>::min();
    return static_cast<Int32>(v);
}

// The Int64 counterpart: values at or beyond ±9.2e18, a little inside the Int64 range, are held at
// the limits so the cast never meets an out-of-range value.
Int64 TruncatedInt64(Float v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<Int64>::max();
    if (v <= -9.2e18) return std::numeric_limits<Int64>::min();
    return static_cast<Int64>(v);
}

// The output modes in which the object draws its points.
bool DrawsPoints(Int32 outputMode) {
    // Draw and DimensionBox both use this, so in any other output mode (2, for instance) the
    // object neither draws nor reports a box from its store.
    return outputMode == 0 || outputMode == 1 || outputMode == 3;
}

}  // namespace

// Only the object pass is handled here; every other pass goes to the base class unchanged.
Int32 BrumovisObject::Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) {
    try {
        if (pass != DRAWPASS_OBJECT) return ObjectData::Draw(op, pass, bd, bh);
        BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
        if (!bc || !bd || !bh) return DRAWRESULT_SKIP;
        if (!DrawsPoints(bc->GetInt32(PCLOUD_OUTPUT_MODE, 0))) return DRAWRESULT_SKIP;
        Float size = bc->GetFloat(PCLOUD_SIZE, 0.0);
        Float fraction = bc->GetFloat(PCLOUD_FRACTION, 0.0);
        bd->SetPointSize(2.0);
        return DrawPoints(op, bd, bh, fraction, size) ? DRAWRESULT_OK : DRAWRESULT_SKIP;
    } catch (...) {
        // An exception can leave the program point size switched on by DrawPoints, so it is
        // switched off before the draw is reported as done.
        SetProgramPointSize(false);
        return DRAWRESULT_OK;
    }
}

// A valid cached box wins; otherwise, in a drawing mode, the box is mapped from the store's total
// point count and the size setting.
BoundingBox BrumovisObject::DimensionBox(BaseObject* op) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (box_.valid || !bc || !DrawsPoints(bc->GetInt32(PCLOUD_OUTPUT_MODE, 0))) return box_;
    return store_.MappedBox(store_.TotalPointCount(), bc->GetFloat(PCLOUD_SIZE, 0.0));
}

// The values every pass of one draw sets.
struct BrumovisObject::PassValues {
    // The ramp defaults to 0 to 1 so its delta is 1 until the container gives other bounds.
    Float time = 0.0, rampMin = 0.0, rampMax = 1.0, rampScale = 0.0;
    Int32 stop = 0, count = 0, step = 1;
    Vector normal, position;
    Int32 falloffType = 0, falloffAction = 0;
    Float radius = 0.0, power = 0.0, pointSize = 0.0;
    Int32 invert = 0, colourMode = 0;
    Float minHeight = 0.0, maxHeight = 0.0;
};

Bool BrumovisObject::DrawPoints(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh, Float fraction,
                                Float size) {
    // Returns before SetProgramPointSize(true), so this exit has nothing to switch back off.
    if (bd->GetParameterData(kViewDrawsObjects).GetInt32() == 0) return true;
    // Every later exit turns this off again: the empty-store return, and the end of the method
    // after DrawBuffers, whatever DrawBuffers returned early on.
    SetProgramPointSize(true);
    BaseObject* camera = bd->GetSceneCamera(op->GetDocument());
    // The camera can still be null here; ReadFalloff then keeps the stored falloff position and
    // rotation.
    if (!camera) camera = bd->GetEditorCamera();
    Int32 n = store_.TotalPointCount();
    if (n <= 0) {
        SetProgramPointSize(false);
        return true;
    }
    const BaseContainer& bc = *op->GetDataInstance();
    PassValues values;
    values.count = n;
    values.step = DrawThinningStep(bc.GetInt32(PCLOUD_THINNING, 0));
    values.falloffType = bc.GetInt32(PCLOUD_FALLOFF_TYPE, 0);
    // The falloff plane's normal is the second axis of the matrix built from the stored HPB
    // rotation.
    values.normal = HPBToMatrix(bc.GetVector(PCLOUD_FALLOFF_ROT, Vector()), ROTATIONORDER_HPB).v2;
    values.position = bc.GetVector(PCLOUD_FALLOFF_POS, Vector());
    values.time = GetDocumentTime(bh->GetDocument());
    values.rampScale = bc.GetFloat(PCLOUD_MO_SCALE, 0.0);
    values.rampMin = bc.GetFloat(PCLOUD_MO_MIN, 0.0);
    values.rampMax = bc.GetFloat(PCLOUD_MO_MAX, 1.0);
    // -1 marks an unset key; once set, it is derived from the object's address cut to 32 bits and
    // is the key for both the vertex buffer and the program factory.
    if (glCacheKey_ == -1)
        glCacheKey_ = static_cast<Int32>(static_cast<UInt32>(reinterpret_cast<std::uintptr_t>(op)));
    // For n = 1000 and fraction 0.25, stop is 250; a fraction above 1 gives a stop past n, and
    // TruncatedInt32 holds very large values to the Int32 range.
    Float stop = std::floor(static_cast<Float>(n) * fraction);
    values.stop = TruncatedInt32(stop);
    // With stop 250 and step 4 the shown count is 62 (62.5 truncated).
    WriteInfoTexts(op, String::IntToString(TruncatedInt64(stop / values.step)), n);
    DrawBuffers(op, bd, bh, size, camera, values);
    SetProgramPointSize(false);
    return true;
}

// Blocks are summed over every group in 64 bits before the three info texts are written.
void BrumovisObject::WriteInfoTexts(BaseObject* op, const String& shown, Int32 total) {
    Int64 blocks = 0;
    for (Int32 g = 0; g < store_.groups.GetCount(); ++g)
        blocks += store_.groups[g].blocks.GetCount();
    op->SetParameter(DescID(PCLOUD_INFO_SHOWN), GeData(shown), 0);
    op->SetParameter(DescID(PCLOUD_INFO_TOTAL), GeData(String::IntToString(total)), 0);
    op->SetParameter(DescID(PCLOUD_INFO_BLOCKS), GeData(String::IntToString(blocks)), 0);
}

Bool BrumovisObject::RefillVertices(GlVertexBuffer* vb, BaseDraw* bd, Int32 n, Float size) {
    Int64 bytes = static_cast<Int64>(n) * static_cast<Int64>(sizeof(PointVertex));
    void* memory = HostAlloc(bytes, "rerenderobject", kVertexTempLine);
    // The previous sub-buffer stays, and so does the changed mark: the next draw tries again.
    if (!memory) return false;
    FillPointVertices(store_, static_cast<PointVertex*>(memory), n, box_, size);
    vertexBuffer_ = vb->AllocSubBuffer(bd, 0, bytes, memory);
    HostFree(memory);
    if (!vertexBuffer_) return false;
    vb->SetFlag(1);
    // Cleared only once the sub-buffer exists, so a failed allocation above keeps the refill
    // pending.
    store_.changed = 0;
    return true;
}

void BrumovisObject::DrawBuffers(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh, Float size,
                                 BaseObject* camera, PassValues& values) {
    GlVertexBuffer* vb = GlVertexBuffer::GetVertexBuffer(bd, op, 0, &glCacheKey_, 4, 0);
    if (!vb) return;
    // A failed refill skips the whole draw rather than drawing with a stale or missing sub-buffer.
    if (store_.changed && !RefillVertices(vb, bd, values.count, size)) return;
    if (!PointAttributes || !PointVaryings) return;
    GlProgramFactory* factory =
        GlProgramFactory::GetFactory(bd, op, 0, 0, &glCacheKey_, 4, 0, 0, 0,
                                     PointVaryings->pointers, 2, PointAttributes->pointers, 2, 0);
    if (!factory) return;
    // From here on, each exit must unlock the factory: the build-failure return below and the
    // normal end both do.
    factory->LockFactory();
    factory->BindToView(bd);
    // The program is built once per factory; BuildPointProgram also fills programIds_, which
    // SetPassUniforms reads on every pass.
    if (!factory->IsProgram(kAnyProgram) && !BuildPointProgram(factory, programIds_)) {
        factory->UnlockFactory();
        return;
    }
    Matrix objectMatrix = bh->GetMg();
    factory->BindPrograms();
    {
        DrawPasses passes(op, objectMatrix);
        // Read once per draw, before the loop, so every pass sends the same falloff values.
        ReadFalloff(op, camera, values);
        for (Int32 i = 0; i < passes.Count(); ++i) {
            if (!passes.Shows(i)) continue;
            bd->SetMatrix_Matrix(op, passes.PassMatrix(i));
            factory->SetParameterMatrixTransform(
                factory->GetParameterHandle(kVertexProgram, "transmatrix"));
            SetPassUniforms(factory, values);
            // The uniforms above are still set for a pass skipped here.
            if (GetObjectState(op, kShownState) == 0) continue;
            Int32 attributeCount = 0;
            const GlAttributeBinding* const* attributes = nullptr;
            factory->GetVertexAttributes(attributeCount, attributes);
            // All n vertices are always submitted; fraction and thinning reach the program only as
            // the stop, count and step uniforms.
            const Int32 record[3] = {5, values.count, 0};
            GlVertexBuffer::DrawSubBuffer(bd, vertexBuffer_, 0, 1, record, attributeCount,
                                          attributes, 0, 0);
        }
    }
    factory->UnbindPrograms();
    factory->BindToView(nullptr);
    factory->UnlockFactory();
}

// Falloff type 2 faces the camera: a plane through the object's position whose normal
// points at the camera (without a camera the stored position and rotation stay).
void BrumovisObject::ReadFalloff(BaseObject* op, BaseObject* camera, PassValues& values) {
    const BaseContainer& bc = *op->GetDataInstance();
    // Type 2 becomes type 1 with a plane through the object's world position facing the camera:
    // object at the origin, camera at (0, 0, 10) gives normal (0, 0, 1) after normalising.
    if (values.falloffType == 2) {
        values.falloffType = 1;
        if (camera) {
            values.position = op->GetMg().off;
            values.normal = camera->GetMg().off - values.position;
        }
    }
    Float length = Len(values.normal);
    // A zero-length normal, such as a camera sitting at the object's position, becomes the zero
    // vector instead of a division by zero.
    values.normal = length == 0.0 ? Vector() : values.normal * (1.0 / length);
    values.falloffAction = bc.GetInt32(PCLOUD_FALLOFF_ACTION, 0);
    values.radius = bc.GetFloat(PCLOUD_FALLOFF_RADIUS, 0.0);
    values.power = bc.GetFloat(PCLOUD_FALLOFF_POWER, 0.0);
    values.pointSize = bc.GetFloat(PCLOUD_POINT_SIZE, 0.0);
    values.invert = bc.GetBool(PCLOUD_COLOR_INVERT, false) ? 1 : 0;
    values.colourMode = bc.GetInt32(PCLOUD_COLOR_MODE, 0);
    // Without a valid box the height range is 0 to 0.
    values.minHeight = box_.valid ? box_.min.y : 0.0;
    values.maxHeight = box_.valid ? box_.max.y : 0.0;
}

void BrumovisObject::SetPassUniforms(GlProgramFactory* f, const PassValues& v) {
    const String(&id)[kProgramSlots] = programIds_;
    SetUniformValue(f, id[kMoTime], GeData(v.time), kVertexProgram);
    SetUniformValue(f, id[kMoMin], GeData(v.rampMin), kVertexProgram);
    SetUniformValue(f, id[kMoMax], GeData(v.rampMax), kVertexProgram);
    // Bounds 0.2 and 0.8 give a delta of 0.6; bounds in either order give the same positive delta.
    SetUniformValue(f, id[kMoDelta], GeData(std::fabs(v.rampMax - v.rampMin)), kVertexProgram);
    // The scale setting is sent at a tenth: 5 becomes 0.5.
    SetUniformValue(f, id[kMoNScale], GeData(v.rampScale * 0.1), kVertexProgram);
    SetUniformValue(f, id[kIndexStop], GeData(v.stop), kVertexProgram);
    SetUniformValue(f, id[kIndexCount], GeData(v.count), kVertexProgram);
    SetUniformValue(f, id[kIndexNth], GeData(v.step), kVertexProgram);
    SetUniformValue(f, id[kFalloffNormal], GeData(v.normal), kVertexProgram);
    SetUniformValue(f, id[kFalloffType], GeData(v.falloffType), kVertexProgram);
    SetUniformValue(f, id[kFalloffAction], GeData(v.falloffAction), kVertexProgram);
    SetUniformValue(f, id[kFalloffPos], GeData(v.position), kVertexProgram);
    SetUniformValue(f, id[kFalloffRad], GeData(v.radius), kVertexProgram);
    SetUniformValue(f, id[kFalloffFunc], GeData(v.power), kVertexProgram);
    SetUniformValue(f, id[kPointSize], GeData(v.pointSize), kVertexProgram);
    SetUniformValue(f, id[kVColorInvert], GeData(v.invert), kVertexProgram);
    SetUniformValue(f, id[kVColorMode], GeData(v.colourMode), kVertexProgram);
    SetUniformValue(f, id[kMinHeight], GeData(v.minHeight), kVertexProgram);
    SetUniformValue(f, id[kMaxHeight], GeData(v.maxHeight), kVertexProgram);
}
