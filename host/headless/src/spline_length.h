// SPDX-License-Identifier: MIT
#pragma once
// The spline length measurer and points along a spline, which the table's modelling part
// hands out. Every spline is read as a polyline through its points.

#include "api/host_table.h"

namespace headless {

SplineLengthData* LengthAlloc();
void LengthFree(SplineLengthData* sld);
// Measures segment of spline; false when it is no spline or has no such segment.
Bool LengthInit(SplineLengthData* sld, BaseObject* spline, Int32 segment);
Float SegmentLength(SplineLengthData* sld);
// The natural parameter at a fraction of the length; a segment without length answers 0.
Float UniformToNatural(SplineLengthData* sld, Float fraction);
// The point at parameter t (0 to 1) of a segment; the origin when there is no such segment.
Vector SplinePoint(BaseObject* spline, Float t, Int32 segment);

}  // namespace headless
