// SPDX-License-Identifier: MIT
#pragma once
// Point objects (polygon objects and splines) and their variable tags: points (5600),
// segments (5672) and vertex maps (5682, one float per point).

#include "nodes.h"

// One entry of a spline's segment tag.
struct Segment {
    Int32 cnt = 0;
    Bool closed = false;
};
static_assert(sizeof(Segment) == 8);

class VariableTag : public BaseTag {
  public:
    // The entries, writable; null when the tag holds none.
    void* GetDataAddressW() { return Host().geometry.tagData(this); }
    Int32 GetDataCount() { return Host().geometry.tagCount(this); }
};

// An object with a point tag: polygon objects and splines.
class PointObject : public BaseObject {
  public:
    // The points, writable; null when the object has none.
    Vector* GetPointW() {
        BaseTag* tag = GetTag(Tpoint);
        return tag ? static_cast<Vector*>(Host().geometry.tagData(tag)) : nullptr;
    }
    Int32 GetPointCount() {
        BaseTag* tag = GetTag(Tpoint);
        return tag ? Host().geometry.tagCount(tag) : 0;
    }
};

class PolygonObject : public PointObject {
  public:
    // Null when the host refuses the memory.
    static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount) {
        return static_cast<PolygonObject*>(Host().geometry.allocPolygon(pointCount, polygonCount));
    }
};

class SplineObject : public PointObject {
  public:
    static SplineObject* Alloc(Int32 pointCount, Int32 splineType) {
        return static_cast<SplineObject*>(Host().geometry.allocSpline(pointCount, splineType));
    }
    Int32 GetSplineType() { return Host().geometry.splineType(this); }
    // The segments, or null for a spline of one segment (which has no segment tag).
    const Segment* GetSegments() {
        BaseTag* tag = GetTag(Tsegment);
        return tag ? static_cast<const Segment*>(Host().geometry.tagData(tag)) : nullptr;
    }
    Int32 GetSegmentCount() {
        BaseTag* tag = GetTag(Tsegment);
        return tag ? Host().geometry.tagCount(tag) : 0;
    }
};

// Makes a variable tag of count entries on op, inserted after pred (first when pred is
// null); null when the host refuses it.
inline VariableTag* MakeVariableTag(BaseObject* op, Int32 type, Int32 count, BaseTag* pred) {
    return static_cast<VariableTag*>(Host().geometry.makeVariableTag(op, type, count, pred));
}
