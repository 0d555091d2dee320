// SPDX-License-Identifier: MIT
#pragma once
// Walks the stored points in store order, each mapped through its own block's frame (not the
// reference frame of the export), for the outputs that follow the blocks one by one.

#include "display_mapping.h"
#include "glpoint.h"

// visit(block, index, position) for every point until it answers false.
template <class Visit>
void WalkMappedPoints(PointStore& store, Float size, Visit visit) {
    for (Int32 g = 0; g < store.groups.GetCount(); ++g) {
        GeDynamicArray<PointBlock>& blocks = store.groups[g].blocks;
        for (Int32 b = 0; b < blocks.GetCount(); ++b) {
            PointBlock& block = blocks[b];
            block.frame.DeriveDisplayFields(size);
            if (!block.positions) continue;
            DisplayMapping mapping(block.frame);
            for (Int32 i = 0; i < block.count; ++i)
                if (!visit(block, i, mapping.MapToVector(block.positions + 3 * Int64{i}))) return;
        }
    }
}
