// SPDX-License-Identifier: MIT
// The spline length measurer and points along a spline. Every spline is read as a polyline
// through its points; a segment's natural parameter runs evenly over its edges (a closed
// segment has one more, back to its first point), and lengths are measured along them.

#include "spline_length.h"

#include <cmath>
#include <vector>

#include "geometry.h"
#include "host_state.h"

namespace headless {
namespace {

struct SegmentSpan {
    Int32 first = 0;
    Int32 count = 0;
    bool closed = false;
};

struct SegmentEntry {
    Int32 cnt;
    Bool closed;
};

// The points of segment m; false when the spline has no such segment.
bool SpanOf(Node* spline, Int32 m, SegmentSpan* span) {
    Int32 points = PointCount(spline);
    Node* tag = FindTag(spline, Tsegment);
    if (!tag) {
        *span = {0, points, false};
        return m == 0;
    }
    const auto* segments = static_cast<const SegmentEntry*>(VariableData(tag));
    Int32 first = 0;
    for (Int32 i = 0; i < VariableCount(tag) && segments; ++i) {
        if (i == m) {
            if (segments[i].cnt < 0 || first + segments[i].cnt > points) return false;
            *span = {first, segments[i].cnt, segments[i].closed != 0};
            return true;
        }
        first += segments[i].cnt;
    }
    return false;
}

std::vector<Vector> Polyline(Node* spline, const SegmentSpan& span) {
    const auto* points = static_cast<const Vector*>(VariableData(FindTag(spline, Tpoint)));
    std::vector<Vector> line;
    if (!points) return line;
    line.assign(points + span.first, points + span.first + span.count);
    if (span.closed && span.count > 1) line.push_back(line.front());
    return line;
}

Float Distance(const Vector& a, const Vector& b) {
    Vector d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The point at natural parameter t (0 to 1) of a polyline.
Vector PointAt(const std::vector<Vector>& line, Float t) {
    if (line.empty()) return Vector();
    if (line.size() == 1 || !(t > 0.0)) return line.front();
    Float edges = static_cast<Float>(line.size() - 1);
    Float at = t >= 1.0 ? edges : t * edges;
    auto i = static_cast<size_t>(std::floor(at));
    if (i >= line.size() - 1) return line.back();
    Float f = at - static_cast<Float>(i);
    return line[i] + (line[i + 1] - line[i]) * f;
}

struct LengthMeasurer {
    std::vector<Vector> line;
    std::vector<Float> lengths;  // cumulative, one per point
};

LengthMeasurer* Of(SplineLengthData* sld) {
    return reinterpret_cast<LengthMeasurer*>(sld);
}

}  // namespace

SplineLengthData* LengthAlloc() {
    return reinterpret_cast<SplineLengthData*>(new LengthMeasurer);
}
void LengthFree(SplineLengthData* sld) {
    delete Of(sld);
}

Bool LengthInit(SplineLengthData* sld, BaseObject* spline, Int32 segment) {
    SegmentSpan span;
    if (!sld || !spline || AsNode(spline)->type != Ospline ||
        !SpanOf(AsNode(spline), segment, &span))
        return false;
    LengthMeasurer& m = *Of(sld);
    m.line = Polyline(AsNode(spline), span);
    m.lengths.assign(m.line.size(), 0.0);
    for (size_t i = 1; i < m.line.size(); ++i)
        m.lengths[i] = m.lengths[i - 1] + Distance(m.line[i - 1], m.line[i]);
    return true;
}

Float SegmentLength(SplineLengthData* sld) {
    return sld && !Of(sld)->lengths.empty() ? Of(sld)->lengths.back() : 0.0;
}

// The natural parameter at a fraction of the length; a segment without length answers 0.
Float UniformToNatural(SplineLengthData* sld, Float fraction) {
    if (!sld) return 0.0;
    const LengthMeasurer& m = *Of(sld);
    Float total = SegmentLength(sld);
    if (m.line.size() < 2 || !(total > 0.0)) return 0.0;
    Float wanted = fraction <= 0.0 ? 0.0 : fraction >= 1.0 ? total : fraction * total;
    size_t i = 1;
    while (i < m.lengths.size() - 1 && m.lengths[i] < wanted) ++i;
    Float edge = m.lengths[i] - m.lengths[i - 1];
    Float f = edge > 0.0 ? (wanted - m.lengths[i - 1]) / edge : 0.0;
    return (static_cast<Float>(i - 1) + f) / static_cast<Float>(m.line.size() - 1);
}

Vector SplinePoint(BaseObject* spline, Float t, Int32 segment) {
    SegmentSpan span;
    if (!spline || !SpanOf(AsNode(spline), segment, &span)) return Vector();
    return PointAt(Polyline(AsNode(spline), span), t);
}

}  // namespace headless
