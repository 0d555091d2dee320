// SPDX-License-Identifier: MIT
#pragma once
// Finding the chunks of a LAZ file whose chunk table is missing or unusable. Without a table a
// chunk cannot be checked against its end on its own: each starts where the one before ended,
// so a damaged chunk may only show further on. The chunks are therefore decoded one after the
// other before any point is handed out, up to the end of the point data even past the header's
// count: a pointwise chunk must stop in the state an encoder's final flush leaves, and the
// chunks are trusted when the last of them ends exactly where the point data ends (or where a
// table that lists them begins), in a file cut short as far as they reach before the cut.

#include "detail/chunks.h"

namespace lasread::detail {

// Scans the chunks `walker` (opened, not walked yet) would walk. `found` lists the chunks that
// passed, as a table would, with the end of the last as its last start: all of them with Whole.
// Never throws but bad_alloc.
ScanEnd ScanChunks(FileStream& in, const ChunkWalker& walker, const LaszipInfo& info,
                   U16 recordLength, ChunkTable& found);

}  // namespace lasread::detail
