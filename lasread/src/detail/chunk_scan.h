// SPDX-License-Identifier: MIT
#pragma once
// Finding the chunks of a LAZ file whose chunk table is missing or unusable. Without a table a
// chunk cannot be checked against its end on its own: each starts where the one before ended,
// so a damaged chunk only shows further on, if at all. The chunks are therefore decoded one after
// the other, up to the header's point count, before any point is handed out, and trusted only
// when the last of them ends exactly where the point data ends.

#include "detail/chunks.h"

namespace lasread::detail {

// Scans the chunks `walker` (opened, not walked yet) would walk. With Whole, `found` lists them
// as a table would, with the end of the last as its last start. Never throws but bad_alloc.
ScanEnd ScanChunks(FileStream& in, const ChunkWalker& walker, const LaszipInfo& info,
                   U16 recordLength, ChunkTable& found);

}  // namespace lasread::detail
