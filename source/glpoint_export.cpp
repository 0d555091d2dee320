// SPDX-License-Identifier: MIT
// The store's export of positions in the object's space, or of colours in 0 to 1.

#include "display_mapping.h"
#include "glpoint.h"

namespace {

// Writes n mapped positions of one block and widens the box with each.
void ExportPositions(const PointBlock& block, const GeoFrame& frame, Int32 n, Vector* out,
                     BoundingBox& box) {
    DisplayMapping mapping(frame);
    for (Int32 i = 0; i < n; ++i) {
        out[i] = mapping.MapToVector(block.positions + 3 * static_cast<Int64>(i));
        box.Extend(out[i]);
    }
}

void ExportColours(const PointBlock& block, Int32 n, Vector* out) {
    for (Int32 i = 0; i < n; ++i) out[i] = ColourToUnit(block.colours + 3 * static_cast<Int64>(i));
}

}  // namespace

void PointStore::ExportPoints(Vector* out, Int32 max, BoundingBox& box, Float size, Int32 what) {
    if (what == 0) box.Reset();
    if (!out || max < 1) return;
    Int32 visited = 0;
    FrameChooser chooser;
    for (Int32 g = 0; g < groups.GetCount(); ++g) {
        GeDynamicArray<PointBlock>& blocks = groups[g].blocks;
        for (Int32 b = 0; b < blocks.GetCount(); ++b) {
            const PointBlock& block = blocks[b];
            // Derived into a copy: a query from a render's stage thread must not rewrite
            // the block's frame while the main thread maps through it.
            GeoFrame own = block.frame;
            own.DeriveDisplayFields(size);
            const GeoFrame& frame = chooser.Choose(own);
            Int32 n = block.count < max - visited ? block.count : max - visited;
            if (n <= 0) continue;
            if (what == 0 && block.positions)
                ExportPositions(block, frame, n, out + visited, box);
            else if (what == 1 && block.colours)
                ExportColours(block, n, out + visited);
            visited += n;
            if (visited == max) return;
        }
    }
}
