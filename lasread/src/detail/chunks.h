// SPDX-License-Identifier: MIT
#pragma once
// Where the compressed chunks of a LAZ file lie: the chunk table (start offsets, and per-chunk
// point counts for variable chunks) and the walk from chunk to chunk. Without a usable table the
// chunks are found by a scan first (chunk_scan.h), and walked as its finding allows.

#include <cstring>
#include <vector>

#include "detail/fault.h"
#include "detail/file_stream.h"
#include "detail/laszip_info.h"
#include "lasread/las_header.h"

namespace lasread::detail {

struct ChunkTable {
    std::vector<U64> starts;  // chunk i spans [starts[i], starts[i + 1]); empty: no usable table
    std::vector<U32> counts;  // points per chunk, variable chunks only
    bool operator==(const ChunkTable&) const = default;
};

// What a scan of the chunks of a file without a usable table found.
enum class ScanEnd {
    Whole,    // they end where the point data ends: walked as if a table listed them
    Cut,      // the file was cut short (its table lay past its end) inside the chunk after them
    Damaged,  // a chunk that fails its check: in a file cut short the chunks before it are kept,
              // otherwise no chunk can be trusted
};

// The next chunk: its first byte, the bytes it may use, and its points (0: read from the chunk).
struct ChunkSpan {
    U64 start = 0;
    U64 limit = 0;
    U64 points = 0;
    bool exact = false;  // limit is the chunk's size from the table, not just the data left
    // No table bounds the chunk, and its limit is the end of a file cut short (its table pointer
    // lies past that end): a chunk that runs past it was cut with the file, not damaged.
    bool toFileEnd = false;
    // The table's last chunk of a fixed chunk size, when the header's count is in doubt (more
    // than the table's chunks hold, or not the sum of its points by return): it may count too
    // many. The chunk then holds the points decoded before its data runs out, when they end
    // exactly where the table says.
    bool countUnsure = false;
    U64 index = 0;  // the chunk's place in the file, from 0
};

// A chunk's first point is its raw record: handed out as is when no point of the chunk has been
// (`done` == 0). Returns how many records that wrote at `out`, which it moves past them.
inline U64 HandOutRawRecord(const std::vector<U8>& raw, U64& done, U8*& out) {
    if (done != 0) return 0;
    std::memcpy(out, raw.data(), raw.size());
    out += raw.size();
    return done = 1;
}

class ChunkWalker {
  public:
    // Reads the chunk table (chunked compressors) and works out where the point data ends.
    Fault Open(FileStream& in, const LASheader& h, const LaszipInfo& info, U64 pointCount);
    // Whether the chunks must be scanned before they are walked: chunked, and no usable table.
    bool NeedsScan() const { return !pointwise_ && table_.starts.empty() && !scanned_; }
    // Whether chunks laid out as `found` (with its last start the end of the last chunk) end the
    // point data: where it ends, or where a chunk table that lists exactly them begins.
    bool EndsPointData(FileStream& in, const LaszipInfo& info, U16 recordLength,
                       const ChunkTable& found) const;
    // Walks what the scan found: its chunks as a table when whole; in a file cut short the
    // chunks it checked, then the cut (TruncatedPoints) or the chunk that failed (CorruptChunk);
    // otherwise no chunk at all (UncheckedChunks) when damaged.
    void AdoptScan(ScanEnd end, ChunkTable found);
    U64 PointCount() const { return pointCount_; }
    // The next chunk; `previousEnd` is where the last chunk's data ended when there is no table.
    Fault Next(U64 previousEnd, ChunkSpan& span);
    U64 DataStart() const { return dataStart_; }
    // The file's table, or the chunks a scan found; empty starts without a usable table before a
    // scan, and after one that found the file damaged.
    const ChunkTable& Table() const { return table_; }
    // The chunks the table lists; 0 without one, or when it lists only those before a cut.
    U64 ChunkCount() const {
        return table_.starts.empty() || partial_ ? 0 : table_.starts.size() - 1;
    }
    U32 ChunkSize() const { return chunkSize_; }
    // The most points the chunks can hold: what the table lists, or without a table as many
    // full chunks as the data has room for raw first records. `recordLength` bytes at least
    // start every chunk. Saturates instead of wrapping.
    U64 PointCapacity(U16 recordLength) const;

  private:
    ChunkTable table_;
    bool pointwise_ = false;
    U32 chunkSize_ = 0;
    bool variable_ = false;
    U64 dataStart_ = 0, dataEnd_ = 0;
    U64 fileSize_ = 0;
    // The table pointer lies past the end of the file: the file was cut short, its table with it.
    bool cut_ = false;
    bool scanned_ = false;
    bool damaged_ = false;  // the scan could not check the chunks
    // The table lists only the chunks a scan checked before the file's cut or a damaged chunk;
    // the walk ends after them with `afterTable_`.
    bool partial_ = false;
    Fault afterTable_ = Fault::FewerPoints;
    U64 pointCount_ = 0;  // the header's
    // The header's count disagrees with its points by return (or its two counts disagree).
    bool countInDoubt_ = false;
    U64 pointsLeft_ = 0;
    U64 chunk_ = 0;
};

}  // namespace lasread::detail
