// SPDX-License-Identifier: MIT
#include "detail/chunk_scan.h"

#include <algorithm>
#include <vector>

#include "detail/laz_points.h"

namespace lasread::detail {

namespace {

constexpr U64 kScanRunBytes = 64 * 1024;

class ChunkScan {
  public:
    ChunkScan(FileStream& in, const ChunkWalker& walker, const LaszipInfo& info, U16 recordLength,
              ChunkTable& found)
        : in_(in),
          walker_(walker),
          info_(info),
          recordLength_(recordLength),
          decoder_(info, recordLength),
          run_(std::max<U64>(kScanRunBytes, recordLength)),
          found_(found) {}

    ScanEnd Run();

  private:
    // How many points the chunk `span` holds and where it ends, given the `left` points the
    // header still counts.
    Fault Measure(ChunkSpan span, U64 left, U64& points, U64& end);
    // A pointwise chunk that may be the file's last, of fewer points than the chunk size but at
    // least `least`: decoded point by point, up to the chunk size.
    Fault FindEnd(ChunkSpan span, U64 least, U64& points, U64& end);
    // Whether the chunks found, and then one ending at `end`, end the point data.
    bool EndPointDataAt(U64 end);
    // Whether the pointwise chunk `span`, ending at `end`, ends as an encoder's final flush
    // leaves it: padded with zero bytes, at least its last two (or with no coded stream at all,
    // a one-point chunk's raw record alone). The decoder's state at a flushed end alone lets a
    // fair share of damaged chunks through.
    bool EndsPadded(const ChunkSpan& span, U64 end);
    // `fault`, or CorruptChunk for a pointwise chunk that decoded all its points but does not
    // end padded at `end`.
    Fault PaddedOrCorrupt(const ChunkSpan& span, U64 end, Fault fault) {
        return fault != Fault::None || EndsPadded(span, end) ? fault : Fault::CorruptChunk;
    }

    FileStream& in_;
    const ChunkWalker& walker_;
    const LaszipInfo& info_;
    const U16 recordLength_;
    ChunkDecoder decoder_;
    std::vector<U8> run_;
    ChunkTable& found_;
};

ScanEnd ChunkScan::Run() {
    ChunkWalker walk = walker_;  // a walk of its own, which leaves the caller's at the start
    found_ = {{walker_.DataStart()}, {}};
    U64 left = walker_.PointCount();
    for (;;) {
        ChunkSpan span;
        const Fault next = walk.Next(found_.starts.back(), span);
        // Once the header's count is used up, or no data is left, the chunks so far may be all.
        if ((left == 0 || next != Fault::None) && found_.starts.size() > 1 &&
            walker_.EndsPointData(in_, info_, recordLength_, found_)) {
            return ScanEnd::Whole;
        }
        U64 points = 0, end = 0;
        Fault fault = next != Fault::None ? next : Measure(span, left, points, end);
        // Data that runs out is a cut only where the file is known to be cut short.
        if (fault != Fault::None) {
            return fault == Fault::TruncatedPoints && span.toFileEnd ? ScanEnd::Cut
                                                                     : ScanEnd::Damaged;
        }
        found_.starts.push_back(end);
        if (info_.VariableChunks()) found_.counts.push_back(static_cast<U32>(points));
        left -= std::min(left, points);
    }
}

Fault ChunkScan::Measure(ChunkSpan span, U64 left, U64& points, U64& end) {
    const U64 size = walker_.ChunkSize();
    // Every chunk but the last holds the chunk size: the one the header's count ends in, and any
    // after it, may be the last.
    if (!decoder_.EndKnownAtBegin() && left < size)
        return FindEnd(span, std::max<U64>(left, 1), points, end);
    // A pointwise chunk of the chunk size; a layered chunk's head gives its count (used once the
    // header's is used up) and its end.
    span.points = info_.VariableChunks() ? 0 : std::min(size, left);
    Fault fault = decoder_.Begin(in_, span);
    points = decoder_.Left();
    const U64 runPoints = run_.size() / std::max<U16>(recordLength_, 1);
    if (decoder_.EndKnownAtBegin()) {
        end = decoder_.End();
        return fault;
    }
    while (fault == Fault::None && decoder_.Left() > 0)
        decoder_.Decode(run_.data(), std::min(runPoints, decoder_.Left()), fault);
    end = decoder_.End();
    return PaddedOrCorrupt(span, end, fault);
}

// The chunk ends after the first point past which its decoder is flushed and the chunks end the
// point data. Otherwise it is a whole chunk when all its points decode to a flushed end.
Fault ChunkScan::FindEnd(ChunkSpan span, U64 least, U64& points, U64& end) {
    span.points = walker_.ChunkSize();
    Fault fault = decoder_.Begin(in_, span);
    if (fault != Fault::None) return fault;
    struct Candidate {
        U64 points, end;
    };
    std::vector<Candidate> ends;
    // A one-point chunk may be its raw record alone, without even an empty coded stream.
    if (least == 1) ends.push_back({1, span.start + recordLength_});
    while (fault == Fault::None && decoder_.Left() > 0) {
        if (decoder_.Decode(run_.data(), 1, fault) == 0) break;
        const U64 n = span.points - decoder_.Left();
        if (n >= least && decoder_.AtFlushedEnd() &&
            (ends.empty() || ends.back().end != decoder_.End())) {
            ends.push_back({n, decoder_.End()});
        }
    }
    points = span.points;
    end = decoder_.End();
    for (const Candidate& c : ends) {
        if (EndsPadded(span, c.end) && EndPointDataAt(c.end)) {
            points = c.points;
            end = c.end;
            return Fault::None;
        }
    }
    return PaddedOrCorrupt(span, end, fault);
}

bool ChunkScan::EndsPadded(const ChunkSpan& span, U64 end) {
    if (end == span.start + recordLength_) return true;
    U8 last[2];
    return end >= 2 && in_.Seek(end - 2) && in_.Read(last, 2) && last[0] == 0 && last[1] == 0;
}

bool ChunkScan::EndPointDataAt(U64 end) {
    found_.starts.push_back(end);
    const bool ends = walker_.EndsPointData(in_, info_, recordLength_, found_);
    found_.starts.pop_back();
    return ends;
}

}  // namespace

ScanEnd ScanChunks(FileStream& in, const ChunkWalker& walker, const LaszipInfo& info,
                   U16 recordLength, ChunkTable& found) {
    return ChunkScan(in, walker, info, recordLength, found).Run();
}

}  // namespace lasread::detail
