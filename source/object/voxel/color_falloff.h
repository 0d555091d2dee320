// SPDX-License-Identifier: MIT
#pragma once
// The point-cloud object's colour modes and falloff evaluated on the processor, for the
// voxel render: plain functions of the object's parameters and the arrays handed in. Each
// reads the parameters once and makes one pass over the points, allocating nothing.

#include "point_records.h"

class BaseObject;

// Rewrites the first count colours (reals, nominally 0 to 1) by the object's colour mode and
// inversion. The height ramp (mode 5) spans box's y range; without a box it spans the first
// count positions. A count of 0 or less changes nothing.
void ApplyColorMode(BaseObject* op, Int32 count, Vector* colours, const Vector* positions,
                    const BoundingBox* box);

// Writes the size of each of the first count points after the object's falloff. camera is
// read for falloff type 2 only; without one that plane keeps the rotation's normal. A falloff
// type the object does not offer gives every point the plain point size.
void ComputeFalloffSizes(BaseObject* op, Int32 count, const Vector* positions, Float32* sizes,
                         BaseObject* camera);
