// SPDX-License-Identifier: MIT
// The three gatherers that turn objects into spheres: point clouds through the point
// queries, polygon objects one sphere per point, splines sampled along their length.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "object/voxel/color_falloff.h"
#include "object/voxel/voxel_gather.h"
#include "object/voxel/voxel_ids.h"
#include "sdk/geometry.h"
#include "sdk/libraries.h"

namespace {

// Keeps a point when no value is drawn (density 1 or more) or its draw is at most density.
inline bool Survives(Random& rng, Float density) {
    return density >= 1.0 || rng.Get01() <= density;
}

// The arrays of one cloud's point queries, released on every return.
struct CloudArrays {
    PointArrayQuery colours;
    PointArrayQuery positions;
    Float32* sizes = nullptr;
    ~CloudArrays() {
        HostFree(sizes);
        HostFree(positions.points);
        HostFree(colours.points);
    }
};

bool Usable(const PointArrayQuery& q) {
    return q.count > 0 && q.points;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A map's values, or null when the object has no map of that name that covers its points.
const Float32* VertexMapValues(BaseObject* op, const char* name, Int32 points) {
    auto* tag = static_cast<VariableTag*>(FindVertexMap(op, name));
    if (!tag || tag->GetDataCount() < points) return nullptr;
    return static_cast<const Float32*>(tag->GetDataAddressW());
}

// The sphere count a spline segment of this length expects, held to what a list can take.
Int64 ExpectedSamples(Float length) {
    if (!(length > 0.0)) return 0;
    return length < 1e12 ? static_cast<Int64>(std::ceil(length)) : static_cast<Int64>(1e12);
}

}  // namespace

BaseTag* FindVertexMap(BaseObject* op, const char* name) {
    std::string wanted = Lower(name);
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
        if (tag->GetType() == Tvertexmap && Lower(tag->GetName().c_str()) == wanted) return tag;
    return nullptr;
}

Int32 GatherCloud(FrameGathering& frame, BaseObject* op, Random rng) {
    BaseObject* camera = GetRenderCamera(frame.call->doc);
    BaseContainer* bc = frame.videoPost->GetDataInstance();
    Float sizeFactor = bc->GetFloat(VOXEL_SIZE_MAX, 0.0);
    Float density = bc->GetFloat(VOXEL_DENSITY, 1.0);
    CloudArrays a;
    // A query answers false when the object could not allocate its points.
    if (!op->Message(MSG_GET_POINT_COLORS, &a.colours)) return RENDERRESULT_OUTOFMEMORY;
    if (!Usable(a.colours)) return RENDERRESULT_OK;
    if (!op->Message(MSG_GET_POINT_POSITIONS, &a.positions)) return RENDERRESULT_OUTOFMEMORY;
    if (!Usable(a.positions)) return RENDERRESULT_OK;
    // Both answers come from the same count; a mismatch must not read past either array.
    Int32 n = std::min(a.colours.count, a.positions.count);
    Matrix mg = op->GetMg();
    Vector* positions = a.positions.points;
    for (Int32 i = 0; i < a.positions.count; ++i) positions[i] = ToWorld(mg, positions[i]);
    ApplyColorMode(op, n, a.colours.points, positions, nullptr);
    a.sizes = static_cast<Float32*>(HostAlloc(static_cast<Int64>(n) * 4, "glpoint", 75));
    if (!a.sizes) return RENDERRESULT_OUTOFMEMORY;
    ComputeFalloffSizes(op, n, positions, a.sizes, camera);
    AutoBuffer<VoxelSphere>& list = frame.hook->spheres;
    PresizeSpheres(list, a.positions.count);
    for (Int32 i = 0; i < n; ++i) {
        if (!Survives(rng, density)) continue;
        if (CheckProgress(frame.progress)) return RENDERRESULT_USERBREAK;
        if (!frame.MaterialStep(op)) return RENDERRESULT_OK;
        Float radius = a.sizes[i] * 0.3 * sizeFactor;
        if (radius < 0.0001) continue;
        if (!AddSphere(*frame.hook,
                       MakeSphere(positions[i], radius, frame.slot, a.colours.points[i])))
            return RENDERRESULT_OUTOFMEMORY;
    }
    return RENDERRESULT_OK;
}

Int32 GatherPolygon(FrameGathering& frame, BaseObject* op, Random rng) {
    BaseContainer* bc = frame.videoPost->GetDataInstance();
    Vector fallback = bc->GetVector(VOXEL_COLOR, Vector(0, 0, 0));
    Float radius = bc->GetFloat(VOXEL_SIZE_MAX, 0.0);
    Float density = bc->GetFloat(VOXEL_DENSITY, 1.0);
    auto* poly = static_cast<PointObject*>(op);
    Matrix mg = op->GetMg();
    Int32 count = poly->GetPointCount();
    const Vector* points = poly->GetPointW();
    const Float32* red = VertexMapValues(op, "Red", count);
    const Float32* green = VertexMapValues(op, "Green", count);
    const Float32* blue = VertexMapValues(op, "Blue", count);
    PresizeSpheres(frame.hook->spheres, count);
    if (count <= 0 || !points) return RENDERRESULT_OK;
    for (Int32 i = 0; i < count; ++i) {
        if (!Survives(rng, density)) continue;
        if (CheckProgress(frame.progress)) return RENDERRESULT_USERBREAK;
        if (!frame.MaterialStep(op)) return RENDERRESULT_OK;
        Vector colour(red ? red[i] : fallback.x, green ? green[i] : fallback.y,
                      blue ? blue[i] : fallback.z);
        if (!AddSphere(*frame.hook, MakeSphere(ToWorld(mg, points[i]), radius, frame.slot, colour)))
            return RENDERRESULT_OUTOFMEMORY;
    }
    return RENDERRESULT_OK;
}

namespace {

// Samples one segment every quarter of the sample size along its length. Answers 0 when
// the segment ends (also when the material cannot be built), or 1 or 6.
Int32 SampleSegment(FrameGathering& frame, SplineObject* spline, Int32 segment,
                    SplineLengthData& measurer, const Matrix& mg, Float density, Random& rng) {
    Float length = measurer.GetLength();
    PresizeSpheres(frame.hook->spheres, ExpectedSamples(length));
    Float b = rng.Get01();
    Float c = rng.Get01();
    Float t = 0.0;
    for (;;) {
        if (CheckProgress(frame.progress)) return RENDERRESULT_USERBREAK;
        if (!frame.MaterialStep(spline)) return RENDERRESULT_OK;
        const VoxelMaterial& material = frame.Material();
        Float s = RangeAt(material.sizeRange, 1.0);
        if (density >= 1.0 || b < density) {
            Vector colour = material.gradients[0]->CalcGradientPixel(c);
            Vector p = ToWorld(mg, GetSplinePoint(spline, measurer.UniformToNatural(t), segment));
            Float radius = 0.01 * s + c * (2.0 * s - 0.01 * s);
            if (!AddSphere(*frame.hook, MakeSphere(p, radius, frame.slot, colour)))
                return RENDERRESULT_OUTOFMEMORY;
        }
        Float before = t;
        t = t + 1.0 / ((2.0 * length) / (0.5 * s));  // a step of s / 4 along the length
        if (t >= 1.0) return RENDERRESULT_OK;
        if (t < 0.0) t = 0.0;
        b = rng.Get01();
        c = rng.Get01();
        if (t == before || std::isnan(t)) return RENDERRESULT_OK;
    }
}

}  // namespace

Int32 GatherSpline(FrameGathering& frame, BaseObject* op, Random rng) {
    SplineLengthData* measurer = SplineLengthData::Alloc();
    if (!measurer) return RENDERRESULT_OUTOFMEMORY;
    Float density = frame.videoPost->GetDataInstance()->GetFloat(VOXEL_DENSITY, 1.0);
    auto* spline = static_cast<SplineObject*>(op);
    Int32 segments = spline->GetSegmentCount();
    Matrix mg = op->GetMg();
    Int32 result = RENDERRESULT_OK;
    for (Int32 m = 0; m < segments && result == RENDERRESULT_OK; ++m) {
        if (!measurer->Init(spline, m))
            result = RENDERRESULT_OUTOFMEMORY;
        else
            result = SampleSegment(frame, spline, m, *measurer, mg, density, rng);
    }
    SplineLengthData::Free(measurer);
    return result;
}
