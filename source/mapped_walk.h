// SPDX-License-Identifier: MIT
#pragma once
// The store walk that every mapped output shares: groups, then blocks, in order; each
// visited block's display fields derived (into a copy) from the size and its frame chosen by the
// reference-frame rule; at most max points handed out in all.

#include "display_mapping.h"
#include "glpoint.h"

// visit(block, frame, first, n): the block's first n points go to output positions
// first .. first + n - 1. Blocks without points are derived but not visited.
template <class Visit>
void WalkMappedBlocks(PointStore& store, Float size, Int32 max, Visit&& visit) {
    if (max < 1) return;
    Int32 visited = 0;
    FrameChooser chooser;
    for (Int32 g = 0; g < store.groups.GetCount(); ++g) {
        GeDynamicArray<PointBlock>& blocks = store.groups[g].blocks;
        for (Int32 b = 0; b < blocks.GetCount(); ++b) {
            const PointBlock& block = blocks[b];
            // Derived into a copy: a query from a render's stage thread must not rewrite the
            // block's frame while the main thread maps through it.
            GeoFrame own = block.frame;
            own.DeriveDisplayFields(size);
            const GeoFrame& frame = chooser.Choose(own);
            Int32 n = block.count < max - visited ? block.count : max - visited;
            if (n <= 0) continue;
            visit(block, frame, visited, n);
            visited += n;
            if (visited == max) return;
        }
    }
}
