// SPDX-License-Identifier: MIT
#include "detail/chunk_scan.h"

#include <algorithm>
#include <vector>

#include "detail/laz_points.h"

namespace lasread::detail {

namespace {

constexpr U64 kScanRunBytes = 64 * 1024;
constexpr U64 kEmptyStreamBytes = 4;  // an arithmetic coder's start-up bytes

// Starts the chunk and finds where it ends: a layered chunk's head says, a pointwise one ends
// where its decoder stops after its last point.
Fault MeasureChunk(FileStream& in, ChunkDecoder& decoder, const ChunkSpan& span, U64& points,
                   std::vector<U8>& run, U16 recordLength) {
    Fault fault = decoder.Begin(in, span);
    points = decoder.Left();
    const U64 runPoints = run.size() / std::max<U16>(recordLength, 1);
    while (fault == Fault::None && !decoder.EndKnownAtBegin() && decoder.Left() > 0)
        decoder.Decode(run.data(), std::min(runPoints, decoder.Left()), fault);
    return fault;
}

}  // namespace

ScanEnd ScanChunks(FileStream& in, const ChunkWalker& walker, const LaszipInfo& info,
                   U16 recordLength, ChunkTable& found) {
    ChunkWalker walk = walker;  // a walk of its own, which leaves the caller's at the start
    ChunkDecoder decoder(info, recordLength);
    std::vector<U8> run(std::max<U64>(kScanRunBytes, recordLength));
    found = {};
    U64 end = 0, points = 0;
    for (U64 left = walker.PointCount(); left > 0;) {
        ChunkSpan span;
        // No data left for the points counted: the header counts more than the chunks hold.
        if (walk.Next(end, span) != Fault::None) break;
        Fault fault = MeasureChunk(in, decoder, span, points, run, recordLength);
        // Data that runs out is a cut only where the file is known to be cut short.
        if (fault == Fault::TruncatedPoints && span.toFileEnd) return ScanEnd::Cut;
        if (fault != Fault::None) return ScanEnd::Damaged;
        found.starts.push_back(span.start);
        if (info.VariableChunks()) found.counts.push_back(static_cast<U32>(points));
        left -= std::min(left, points);
        end = decoder.End();
    }
    found.starts.push_back(end);
    if (walker.EndsPointData(in, info, recordLength, found)) return ScanEnd::Whole;
    // A pointwise chunk of one point holds no coded stream, or the 4 bytes of an empty one: for
    // the last chunk, only where the point data ends tells which.
    found.starts.back() += kEmptyStreamBytes;
    return points == 1 && !decoder.EndKnownAtBegin() &&
                   walker.EndsPointData(in, info, recordLength, found)
               ? ScanEnd::Whole
               : ScanEnd::Damaged;
}

}  // namespace lasread::detail
