// SPDX-License-Identifier: MIT
#pragma once
// The viewport point program's static tables: its two vertex inputs (position and colour
// of the 24-byte vertex) and its two varyings. Built when the point-cloud object is
// registered, read by the drawing, freed at module end.

#include "sdk/text.h"

struct PointAttribute {
    String glslType;
    String name;
    Int32 dataType = 0;  // OpenGL type constant
    Int32 components = 0;
    Int64 offset = 0;  // bytes within one vertex
    Int64 stride = 0;  // bytes between two vertices
    Int32 flag = 1;
    Int32 index = -1;
    Int32 reserved = -1;
};

struct PointVarying {
    String declaration;  // GLSL line defining the varying from an attribute
    String name;
    Int32 fields[4] = {0, 0, 0, 0};
};

// Two elements and the pointer array the program factory takes (pointers plus count 2).
struct PointAttributeTable {
    PointAttribute elements[2];
    PointAttribute* pointers[2];
};

struct PointVaryingTable {
    PointVarying elements[2];
    PointVarying* pointers[2];
};

extern PointAttributeTable* PointAttributes;  // null until built, after a failure and after freeing
extern PointVaryingTable* PointVaryings;

// Allocates and fills both tables; false when the host refuses either allocation (a table
// already made stays until FreePointProgramTables).
Bool BuildPointProgramTables();
void FreePointProgramTables();
