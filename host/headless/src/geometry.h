// SPDX-License-Identifier: MIT
#pragma once
// Point objects (polygon and spline) and variable tags: a tag's entries live in host
// memory tagged "vartag" with the tag type as line, so tests can refuse them by type.

#include "node.h"

namespace headless {

enum : Int32 { kTpolygon = 5604, kSplineTypeId = 1000 };

// Bytes of one entry of a variable tag type; 0 for types that are not variable tags.
Int32 VariableEntrySize(Int32 type);
// A variable tag of count entries (cleared), or null when refused.
Node* NewVariableTag(Int32 type, Int32 count);
// The first tag of that type on n, or null.
Node* FindTag(Node* n, Int32 type);
void* VariableData(Node* tag);
Int32 VariableCount(const Node* tag);

Node* NewPolygonObject(Int32 pointCount, Int32 polygonCount);
Node* NewSplineObject(Int32 pointCount, Int32 splineType);
// Number of points of a point object (0 for other nodes).
Int32 PointCount(Node* n);

// The table's calls on point objects and variable tags.
HostGeometryApi GeometryApi();

}  // namespace headless
