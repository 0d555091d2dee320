// SPDX-License-Identifier: MIT
// The store's export of positions in the object's space, or of colours in 0 to 1.

#include "mapped_walk.h"

namespace {

// each(i, position) for the first n mapped positions of one block.
template <class Each>
void MapPositions(const PointBlock& block, const GeoFrame& frame, Int32 n, Each&& each) {
    DisplayMapping mapping(frame);
    for (Int32 i = 0; i < n; ++i)
        each(i, mapping.MapToVector(block.positions + 3 * static_cast<Int64>(i)));
}

// Writes n mapped positions of one block and widens the box with each.
void ExportPositions(const PointBlock& block, const GeoFrame& frame, Int32 n, Vector* out,
                     BoundingBox& box) {
    MapPositions(block, frame, n, [&](Int32 i, const Vector& p) {
        out[i] = p;
        box.Extend(p);
    });
}

void ExportColours(const PointBlock& block, Int32 n, Vector* out) {
    for (Int32 i = 0; i < n; ++i) out[i] = ColourToUnit(block.colours + 3 * static_cast<Int64>(i));
}

}  // namespace

void PointStore::ExportPoints(Vector* out, Int32 max, BoundingBox& box, Float size, Int32 what) {
    if (what == 0) box.Reset();
    if (!out) return;
    WalkMappedBlocks(*this, size, max,
                     [&](const PointBlock& block, const GeoFrame& frame, Int32 first, Int32 n) {
                         if (what == 0 && block.positions)
                             ExportPositions(block, frame, n, out + first, box);
                         else if (what == 1 && block.colours)
                             ExportColours(block, n, out + first);
                     });
}

BoundingBox PointStore::MappedBox(Int32 max, Float size) {
    BoundingBox box;
    WalkMappedBlocks(
        *this, size, max, [&](const PointBlock& block, const GeoFrame& frame, Int32, Int32 n) {
            if (block.positions)
                MapPositions(block, frame, n, [&](Int32, const Vector& p) { box.Extend(p); });
        });
    return box;
}
