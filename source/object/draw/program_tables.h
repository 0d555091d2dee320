// SPDX-License-Identifier: MIT
#pragma once
// The viewport point program's static tables: its two vertex inputs (position and colour
// of the 24-byte vertex) and its two varyings. Built when the point-cloud object is
// registered, read by the drawing, freed at module end.

#include "sdk/gl.h"

// The host's descriptor records: GLSL type, name, OpenGL data type, components, offset and
// stride of an input; declaration, name and factory fields of a varying.
using PointAttribute = GlVertexBufferAttributeInfo;
using PointVarying = GlVertexBufferVectorInfo;

// Two elements and the pointer array the program factory takes (pointers plus count 2).
struct PointAttributeTable {
    PointAttribute elements[2];
    PointAttribute* pointers[2];
};

struct PointVaryingTable {
    PointVarying elements[2];
    PointVarying* pointers[2];
};

// Each null until built, after its own allocation failed and after freeing.
extern PointAttributeTable* PointAttributes;
extern PointVaryingTable* PointVaryings;

// Allocates and fills both tables; false when the host refuses either allocation (a table
// already made stays until FreePointProgramTables).
Bool BuildPointProgramTables();
void FreePointProgramTables();
