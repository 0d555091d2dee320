// SPDX-License-Identifier: MIT
#pragma once
// The viewport's vertex: a stored point mapped into the display box, with its colour in
// 0 to 1, as the host's vertex buffer takes it (24 bytes, no gaps).

#include "glpoint.h"

struct PointVertex {
    Float32 x, y, z;
    Float32 red, green, blue;
};
static_assert(sizeof(PointVertex) == 24);

// Writes the first n points of the store in store order through the shared display
// mapping (the same frames and positions as the store's export), each colour channel
// divided by 65535 in 64-bit reals. Every written position widens box; the box is never
// reset here. A block without arrays gives zero vertices.
void FillPointVertices(PointStore& store, PointVertex* out, Int32 n, BoundingBox& box, Float size);
