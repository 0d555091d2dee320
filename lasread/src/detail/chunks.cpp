// SPDX-License-Identifier: MIT
#include "detail/chunks.h"

#include <algorithm>

#include "detail/arith_decoder.h"
#include "detail/bytes.h"
#include "detail/int_decoder.h"

namespace lasread::detail {

namespace {

bool ReadU64(FileStream& in, U64 at, U64& value) {
    U8 b[8];
    if (!in.Seek(at) || !in.Read(b, 8)) return false;
    value = Load<U64>(b);
    return true;
}

// Where the point data ends when no chunk table says: at the first EVLR (LAS 1.4) or the file end.
U64 PointDataEnd(const LASheader& h, U64 dataStart, U64 fileSize) {
    U64 evlr = h.start_of_first_extended_variable_length_record;
    if (h.number_of_extended_variable_length_records > 0 && evlr >= dataStart && evlr < fileSize)
        return evlr;
    return fileSize;
}

// Decodes the chunk table at `tableOffset` for chunks that start at `dataStart`; false when it
// does not hold up.
bool DecodeTable(FileStream& in, const LaszipInfo& info, U16 recordLength, U64 dataStart,
                 U64 tableOffset, ChunkTable& table) {
    U8 head[8];
    if (!in.Seek(tableOffset) || !in.Read(head, 8) || Load<U32>(head) != 0) return false;
    U32 count = Load<U32>(head + 4);
    // Every chunk holds at least its raw first record, which bounds a forged count.
    if (count == 0 || count > (tableOffset - dataStart) / std::max<U16>(recordLength, 1))
        return false;
    ArithDecoder dec(ByteSource::Stream(in, in.Size() - tableOffset - 8));
    dec.Start();
    IntDecoder ic(32, 2);
    ic.Reset();
    std::vector<U64> starts{dataStart};
    std::vector<U32> counts;
    I32 lastCount = 0, lastBytes = 0;
    for (U32 i = 0; i < count; ++i) {
        if (info.VariableChunks())
            counts.push_back(static_cast<U32>(lastCount = ic.Decode(dec, lastCount, 0)));
        lastBytes = ic.Decode(dec, lastBytes, 1);
        U64 end = starts.back() + static_cast<U32>(lastBytes);
        if (dec.Failed() || static_cast<U32>(lastBytes) < recordLength || end > tableOffset)
            return false;
        starts.push_back(end);
    }
    table.starts = std::move(starts);
    table.counts = std::move(counts);
    return true;
}

// Whether the header's point count is in doubt: it is not the sum of its points by return (the
// extended ones in a LAS 1.4 header), or a LAS 1.4 header's legacy count is set and disagrees.
bool CountInDoubt(const LASheader& h, U64 pointCount) {
    const bool extended = h.version_major == 1 && h.version_minor >= 4 && h.header_size >= 375;
    if (extended && h.number_of_point_records != 0 && h.number_of_point_records != pointCount)
        return true;
    U64 sum = 0;
    if (extended) {
        for (U64 n : h.extended_number_of_points_by_return) sum += n;
    } else {
        for (U32 n : h.number_of_points_by_return) sum += n;
    }
    return sum != pointCount;
}

}  // namespace

Fault ChunkWalker::Open(FileStream& in, const LASheader& h, const LaszipInfo& info,
                        U64 pointCount) {
    pointsLeft_ = pointCount_ = pointCount;
    countInDoubt_ = CountInDoubt(h, pointCount);
    fileSize_ = in.Size();
    chunkSize_ = info.chunkSize;
    pointwise_ = info.compressor == Compressor::Pointwise;
    variable_ = !pointwise_ && info.VariableChunks();
    if (pointwise_) {
        dataStart_ = h.offset_to_point_data;  // one stream, no chunk-table pointer
        dataEnd_ = PointDataEnd(h, dataStart_, in.Size());
        return Fault::None;
    }
    // The point data opens with the i64 offset of the chunk table.
    U64 pointer = 0;
    if (!ReadU64(in, h.offset_to_point_data, pointer)) return Fault::TruncatedPoints;
    dataStart_ = U64{h.offset_to_point_data} + 8;
    U64 tableOffset = pointer;
    // -1: the writer could not seek back and stored the offset in the last 8 bytes instead.
    if (pointer == ~U64{0} && in.Size() >= dataStart_ + 8 &&
        !ReadU64(in, in.Size() - 8, tableOffset)) {
        return Fault::TruncatedPoints;
    }
    const U64 lastTableStart = in.Size() - std::min<U64>(in.Size(), 8);
    bool plausible = tableOffset >= dataStart_ && tableOffset <= lastTableStart;
    cut_ = !plausible && pointer != ~U64{0} && pointer >= dataStart_;
    dataEnd_ = plausible ? tableOffset
               : cut_    ? std::min(pointer, in.Size())
                         : PointDataEnd(h, dataStart_, in.Size());
    if (plausible)
        DecodeTable(in, info, h.point_data_record_length, dataStart_, tableOffset, table_);
    // Without a table, chunks are read one after the other. Variable chunks then need the point
    // count that only the layered compressor stores in each chunk.
    if (table_.starts.empty() && variable_ && info.compressor != Compressor::LayeredChunked) {
        return Fault::BadChunkTable;
    }
    return Fault::None;
}

bool ChunkWalker::EndsPointData(FileStream& in, const LaszipInfo& info, U16 recordLength,
                                const ChunkTable& found) const {
    if (found.starts.empty()) return false;
    if (found.starts.back() == dataEnd_) return true;
    // A table the pointer did not lead to (a damaged pointer) may still follow the chunks.
    ChunkTable listed;
    return DecodeTable(in, info, recordLength, dataStart_, found.starts.back(), listed) &&
           listed == found;
}

void ChunkWalker::AdoptScan(ScanEnd end, ChunkTable found) {
    scanned_ = true;
    // Without a cut, a chunk that fails leaves every chunk unchecked: each one's end is only
    // where the next one starts.
    damaged_ = end == ScanEnd::Damaged && !cut_;
    if (damaged_) return;
    table_ = std::move(found);
    partial_ = end != ScanEnd::Whole;
    if (partial_) afterTable_ = end == ScanEnd::Cut ? Fault::TruncatedPoints : Fault::CorruptChunk;
}

U64 ChunkWalker::PointCapacity(U16 recordLength) const {
    if (damaged_) return 0;
    if (pointwise_) return pointCount_;  // one stream, no chunk size to bound it
    if (variable_) {
        if (table_.starts.empty()) return pointCount_;  // each chunk carries its own count
        U64 sum = 0;
        for (U32 c : table_.counts) sum += c;
        return sum;
    }
    const U64 chunks = table_.starts.empty() ? (dataEnd_ - std::min(dataEnd_, dataStart_)) /
                                                   std::max<U16>(recordLength, 1)
                                             : table_.starts.size() - 1;
    if (chunkSize_ != 0 && chunks > ~U64{0} / chunkSize_) return ~U64{0};
    return chunks * chunkSize_;
}

Fault ChunkWalker::Next(U64 previousEnd, ChunkSpan& span) {
    span.index = chunk_;
    if (damaged_) return Fault::UncheckedChunks;
    if (pointwise_) {
        if (chunk_++ > 0) return Fault::TruncatedPoints;
        // One stream, checked as a whole: it ends where the point data ends.
        span.start = dataStart_;
        span.limit = dataEnd_ - dataStart_;
        span.points = pointsLeft_;
        span.exact = true;
        span.toFileEnd = span.countUnsure = false;
        return Fault::None;
    }
    if (!table_.starts.empty()) {
        // Past the table's last chunk, whatever more the header counts: the file holds fewer
        // points, or it was cut short or damaged after the chunks a scan checked.
        if (chunk_ + 1 >= table_.starts.size()) {
            span.points = partial_ && !variable_ ? std::min<U64>(chunkSize_, pointsLeft_) : 0;
            return afterTable_;
        }
        span.start = table_.starts[chunk_];
        span.limit = table_.starts[chunk_ + 1] - span.start;
        // Every chunk but the file's last holds the chunk size, whatever the header counts: the
        // whole chunk is decoded, so that its end can be checked.
        const bool last = chunk_ + 2 >= table_.starts.size() && !partial_;
        span.points = variable_ ? table_.counts[chunk_]
                      : last    ? std::min<U64>(chunkSize_, pointsLeft_)
                                : chunkSize_;
        span.exact = true;
        span.toFileEnd = false;
        // Only the header says how many points the last one holds; it may count too many.
        span.countUnsure =
            last && !variable_ &&
            (countInDoubt_ || pointCount_ > (table_.starts.size() - 1) * U64{chunkSize_});
    } else {
        span.start = chunk_ == 0 ? dataStart_ : previousEnd;
        span.toFileEnd = cut_ && dataEnd_ == fileSize_;
        if (span.start >= dataEnd_) return Fault::TruncatedPoints;
        span.limit = dataEnd_ - span.start;
        span.points = variable_ ? 0 : std::min<U64>(chunkSize_, pointsLeft_);
        span.exact = span.countUnsure = false;
    }
    ++chunk_;
    pointsLeft_ -= std::min(pointsLeft_, span.points);
    return Fault::None;
}

}  // namespace lasread::detail
