// SPDX-License-Identifier: MIT
// The spline output: the points in store order, broken into segments by the scan-direction
// flag and by gaps longer than the segment length.

#include <cmath>

#include "object/outputs/mapped_points.h"
#include "object/outputs/outputs.h"
#include "object/point_object_ids.h"

namespace {

constexpr Int32 kSegmentGrowth = 16384;

Float Distance(const Vector& a, const Vector& b) {
    Vector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace

void FillSplinePoints(PointStore& store, Vector* points, Int32 k, GeDynamicArray<Segment>& segments,
                      BoundingBox& box, Float segmentLength, Float size) {
    // The box follows the positions written, in the object's space, as the export leaves it.
    box.Reset();
    if (!points || k <= 0) return;
    Int32 written = 0;
    UInt16 previousBit = 0;
    WalkMappedPoints(store, size, [&](const PointBlock& block, Int32 i, const Vector& p) {
        UInt16 bit = block.flags ? block.flags[i] & 1 : 0;
        bool opens = segments.GetCount() == 0 || bit != previousBit;
        if (opens) previousBit = bit;
        points[written] = p;
        box.Extend(p);
        ++written;
        // The gap between the first and the second point never breaks the spline.
        if (written > 2 && Distance(p, points[written - 2]) > segmentLength) opens = true;
        // A segment that cannot be appended leaves the point in the last one made.
        if (opens) segments.Push(Segment{});
        if (segments.GetCount() > 0) ++segments[segments.GetCount() - 1].cnt;
        return written < k;
    });
}

BaseObject* BuildSplineOutput(const OutputArgs& a) {
    SplineObject* spline = SplineObject::Alloc(a.k, 0);
    if (!spline) return nullptr;
    // No point array, also for a spline of no points, gives the host a null object instead.
    Vector* points = spline->GetPointW();
    if (!points) {
        BaseObject* op = spline;
        BaseObject::Free(op);
        return nullptr;
    }
    BaseContainer* bc = a.node ? a.node->GetDataInstance() : nullptr;
    Float segmentLength = bc ? bc->GetFloat(PCLOUD_SEGMENT_LENGTH, 0.0) : 0.0;
    GeDynamicArray<Segment> segments(kSegmentGrowth);
    FillSplinePoints(a.store, points, a.k, segments, a.box, segmentLength, a.displaySize);
    Int32 count = segments.GetCount();
    if (count > 1) {
        VariableTag* tag = MakeVariableTag(spline, Tsegment, count, nullptr);
        void* entries = tag ? tag->GetDataAddressW() : nullptr;
        if (entries && segments.GetArray())
            std::memcpy(entries, segments.GetArray(), sizeof(Segment) * static_cast<size_t>(count));
    }
    spline->Message(MSG_UPDATE);
    return spline;
}
