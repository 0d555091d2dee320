// SPDX-License-Identifier: MIT
#pragma once
// The stored fields of a loaded block's frame, from the source bounds of its points; the
// text loading and the LAS import fill their frames alike.

#include "api/host_types.h"
#include "point_records.h"

struct SourceBounds {
    Float minX, maxX;
    Float minY, maxY;
    Float minZ, maxZ;
};

// Source extents from the bounds, scale = 1 / (width / displaySize), aspect = depth / width,
// and code. A cloud without width gets an infinite or NaN scale and aspect, as it always has.
void FillSourceFrame(const SourceBounds& bounds, Float displaySize, UInt16 code, GeoFrame& frame);
