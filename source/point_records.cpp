// SPDX-License-Identifier: MIT
// Operations of the plain point records: batch arrays and colours, the frame's display
// fields and the box corners.

#include "point_records.h"

#include "sdk/memory.h"
#include "sdk/plugins.h"

namespace {

// The conversion may leave [0, 1]; converting such a real (or NaN) to a word would be
// undefined, so the component is clamped first.
UInt16 UnitToWord(Float c) {
    if (!(c > 0.0)) return 0;
    if (c >= 1.0) return 65535;
    return static_cast<UInt16>(c * 65535.0);
}

void SpanAxis(Float a, Float b, Float& lo, Float& hi) {
    if (a > b) {
        lo = b;
        hi = a;
    } else {
        lo = a;
        hi = b;
    }
}

}  // namespace

void PointBatch::ReleaseArrays() {
    HostFree(positions);
    HostFree(colours);
    HostFree(normals);
    HostFree(flags);
    count = 0;
    kind = -1;
}

void PointBatch::ConvertColours(Int32 mode) {
    if (!colours) return;
    for (Int32 i = 0; i < count; ++i) {
        UInt16* c = colours + 3 * static_cast<Int64>(i);
        Vector in(c[0] / 65535.0, c[1] / 65535.0, c[2] / 65535.0);
        Vector out = TransformColor(in, mode);
        c[0] = UnitToWord(out.x);
        c[1] = UnitToWord(out.y);
        c[2] = UnitToWord(out.z);
    }
}

void GeoFrame::DeriveDisplayFields(Float size) {
    Float half = size * 0.5;
    displayMinX = -half;
    displayWidth = half - (-half);
    Float deep = size * aspect * 0.5;
    displayMinZ = -deep;
    displayDepth = deep - (-deep);
    heightFactor = (displayWidth / 200.0) * scale;
}

void SetBoxCorners(BoundingBox& box, Float ax, Float ay, Float az, Float bx, Float by, Float bz) {
    SpanAxis(ax, bx, box.min.x, box.max.x);
    SpanAxis(ay, by, box.min.y, box.max.y);
    SpanAxis(az, bz, box.min.z, box.max.z);
}
