// SPDX-License-Identifier: MIT
#include "object/draw/program_tables.h"

#include <memory>
#include <new>

#include "sdk/memory.h"

// Both tables stay null until BuildPointProgramTables allocates them, and a later build reuses an
// existing table and refills it in place.
PointAttributeTable* PointAttributes = nullptr;
PointVaryingTable* PointVaryings = nullptr;

namespace {

constexpr Int32 kGlFloat = 5126;

template <class Table>
Table* NewTable(Int32 line) {
    // The cleared host block is then constructed in place with placement new; a refused allocation
    // returns null, and line is passed on as the allocation's tag.
    void* memory = HostAllocClear(sizeof(Table), "rerenderobject", line);
    return memory ? new (memory) Table() : nullptr;
}

// Destroys the texts of every element, last element first, and releases the table.
template <class Table>
void FreeTable(Table*& table) {
    if (!table) return;
    // Only the two elements are destroyed; the pointer array holds plain pointers that need no
    // destruction.
    for (int i = 1; i >= 0; --i) std::destroy_at(&table->elements[i]);
    HostFree(table);
}

// Each input is three GL_FLOAT values, and the stride of 24 bytes matches sizeof(PointVertex).
void FillAttribute(PointAttribute& a, const char* name, Int64 offset, Int32 index) {
    a.dataType = kGlFloat;
    a.components = 3;
    a.glslType = "vec3";
    a.name = name;
    a.offset = offset;
    a.stride = 24;
    a.index = index;
}

void FillVarying(PointVarying& v, const char* declaration, const char* name) {
    v.declaration = declaration;
    v.name = name;
    v.fields[1] = 1;
    v.fields[2] = 2;
}

}  // namespace

Bool BuildPointProgramTables() {
    if (!PointAttributes) PointAttributes = NewTable<PointAttributeTable>(2632);
    if (!PointVaryings) PointVaryings = NewTable<PointVaryingTable>(2635);
    // If only one allocation failed, the other table stays allocated.
    if (!PointAttributes || !PointVaryings) return false;

    // Offset 0 covers bytes 0 to 11 (x, y, z), and offset 12 covers bytes 12 to 23 (red, green,
    // blue).
    FillAttribute(PointAttributes->elements[0], "attrib_pos", 0, 0);
    FillAttribute(PointAttributes->elements[1], "attrib2", 12, 3);
    FillVarying(PointVaryings->elements[0], "vec3 iposition = attrib_pos.xyz", "iposition");
    FillVarying(PointVaryings->elements[1], "vec3 icolor = attrib2.xyz", "icolor");
    // The pointers point into the table's own elements, so a table must stay where it was built.
    for (int i = 0; i < 2; ++i) {
        PointAttributes->pointers[i] = &PointAttributes->elements[i];
        PointVaryings->pointers[i] = &PointVaryings->elements[i];
    }
    return true;
}

void FreePointProgramTables() {
    FreeTable(PointAttributes);
    FreeTable(PointVaryings);
}
