// SPDX-License-Identifier: MIT
#include "detail/laz_points.h"

#include <algorithm>

#include "detail/chunk_pool.h"
#include "detail/chunk_scan.h"

namespace lasread::detail {

namespace {
// With 20-byte records a run holds 3276 records (65536 / 20, rounded down); CheckThenRestart sizes
// its buffer from this.
constexpr std::size_t kRunBytes = 64 * 1024;  // a run of records stays in the core's cache
}  // namespace

// Only one of the two decoders is created, and the inline forwarders test pointwise_ first, so a
// layered file sends every call to layered_.
ChunkDecoder::ChunkDecoder(const LaszipInfo& info, U16 recordLength) {
    if (info.compressor == Compressor::LayeredChunked)
        layered_ = std::make_unique<LayeredLaz>(info, recordLength);
    else
        pointwise_ = std::make_unique<PointwiseLaz>(info, recordLength);
}

RecordRuns::RecordRuns(const LaszipInfo& info, U16 recordLength)
    : decoder_(info, recordLength), recordLength_(std::max<std::size_t>(recordLength, 1)) {
    SetMaxWholeChunkBytes(kMaxWholeChunkBytes);
}

void RecordRuns::SetMaxWholeChunkBytes(U64 bytes) {
    // For example, the default 64 MiB with 34-byte records allows 1973790 records (67108864 / 34).
    // At least one record is allowed even when `bytes` is below one record.
    maxWholeRecords_ = std::max<U64>(1, bytes / recordLength_);
}

Fault RecordRuns::Begin(FileStream& in, const ChunkSpan& span) {
    span_ = span;
    handed_ = trusted_ = 0;
    fault_ = Fault::None;
    if (Fault f = decoder_.Begin(in, span); f != Fault::None) return f;
    // From here on, the chunk's points are the count its own head gives, not the one the walk
    // expected.
    span_.points = decoder_.Left();
    // A chunk that fits is decoded once and kept. One that is too large, or whose buffer cannot be
    // allocated, is decoded twice.
    if (span_.points <= maxWholeRecords_ && DecodeWhole()) return Fault::None;
    return CheckThenRestart(in);
}

void RecordRuns::Refuse(const ChunkSpan& span) {
    span_ = span;
    // With handed_ and trusted_ both 0, Next hands out none of the refused chunk's records.
    handed_ = trusted_ = 0;
}

bool RecordRuns::DecodeWhole() {
    try {
        records_.resize(static_cast<std::size_t>(span_.points) * recordLength_);
    } catch (...) {  // no room for the chunk: it is checked first and then decoded in runs
        // Swapping with an empty vector also releases the capacity left from an earlier chunk.
        std::vector<U8>().swap(records_);
        return false;
    }
    whole_ = true;
    const U64 decoded = decoder_.Decode(records_.data(), span_.points, fault_);
    // After a CorruptChunk fault, trusted_ is 0, so none of the records already in records_ is
    // handed out.
    trusted_ = TrustedRecords(decoded, fault_);
    return true;
}

Fault RecordRuns::CheckThenRestart(FileStream& in) {
    whole_ = false;
    // For 20-byte records the buffer is 65520 bytes. A record longer than kRunBytes still gets
    // room for one.
    records_.resize(std::max<std::size_t>(1, kRunBytes / recordLength_) * recordLength_);
    const U64 run = records_.size() / recordLength_;
    U64 decoded = 0;
    // Every run overwrites the same buffer; this pass only learns how many records come before a
    // fault.
    while (fault_ == Fault::None && decoder_.Left() > 0)
        decoded += decoder_.Decode(records_.data(), std::min(run, decoder_.Left()), fault_);
    // The decoder restarts only when some record is trusted. With none, Next reports fault_ at
    // once.
    trusted_ = TrustedRecords(decoded, fault_);
    // The same bytes decode to the same records the second time.
    return trusted_ > 0 ? decoder_.Begin(in, span_) : Fault::None;
}

std::span<const U8> RecordRuns::Next(U64 maxCount, Fault& fault) {
    // n is 0 once every trusted record is out; fault_ then says whether the chunk ended cleanly or
    // stopped.
    U64 n = std::min(maxCount, trusted_ - handed_);
    if (n == 0) {
        fault = fault_;
        return {};
    }
    const U8* first = records_.data() + handed_ * recordLength_;
    if (!whole_) {
        // Capped to the buffer's run so the second decoding never writes past records_.
        n = std::min<U64>(n, records_.size() / recordLength_);
        Fault again = Fault::None;
        // This decoding continues from where the restarted decoder stands, so runs come out in
        // file order across calls.
        U64 got = decoder_.Decode(records_.data(), n, again);
        if (got < n) {  // cannot happen: the check decoded these records already
            // Shrinking trusted_ to what was decoded keeps Done() false, so later calls report
            // fault_.
            trusted_ = handed_ + got;
            fault_ = again != Fault::None ? again : Fault::CorruptChunk;
        }
        n = got;
        first = records_.data();
    }
    handed_ += n;
    return {first, static_cast<std::size_t>(n * recordLength_)};
}

LazPoints::LazPoints(FileStream& in, const LaszipInfo& info, U16 recordLength)
    : in_(in),
      info_(info),
      recordLength_(recordLength),
      runs_(std::make_unique<RecordRuns>(info_, recordLength)) {}

LazPoints::~LazPoints() = default;

Fault LazPoints::Open(const LASheader& h, U64 pointCount, U32 threads, U64 maxWholeChunkBytes) {
    // left_ is set before the early return, so a file of zero points makes Next return empty at
    // once.
    left_ = pointCount;
    if (pointCount == 0) return Fault::None;
    if (Fault f = walker_.Open(in_, h, info_, pointCount); f != Fault::None) return f;
    // When the walker asks for a scan, ScanChunks fills a table and the walker adopts it together
    // with where the scan ended.
    if (walker_.NeedsScan()) {
        ChunkTable found;
        const ScanEnd end = ScanChunks(in_, walker_, info_, recordLength_, found);
        walker_.AdoptScan(end, std::move(found));
    }
    runs_->SetMaxWholeChunkBytes(maxWholeChunkBytes);
    // The pool is used only for more than one thread and a walk it suits; otherwise NextHere
    // decodes in this thread.
    if (threads > 1 && ChunkPool::Suits(walker_)) {
        try {
            pool_ = std::make_unique<ChunkPool>(in_, walker_, info_, recordLength_, threads,
                                                maxWholeChunkBytes);
        } catch (...) {  // no threads to be had: the chunks decode here
            pool_.reset();
        }
    }
    return Fault::None;
}

std::span<const U8> LazPoints::Next(U64 maxCount, Fault& fault) {
    // Clamping to left_ stops decoding at the header's point count, even when the chunks hold more
    // points.
    maxCount = std::min(maxCount, left_);
    // fault_ is sticky: after a fault, every call returns empty with that same fault.
    if (maxCount == 0 || fault_ != Fault::None) {
        fault = fault_;
        return {};
    }
    Fault stopped = Fault::None;
    std::span<const U8> records;
    try {
        records = pool_ ? pool_->Next(maxCount, *runs_, stopped) : NextHere(maxCount, stopped);
    } catch (...) {  // only allocation can throw here
        records = {};
        stopped = Fault::OutOfMemory;
    }
    // Records decoded before a fault are handed out first; the fault comes with the next call.
    if (stopped != Fault::None) {
        fault_ = stopped;
        faultChunk_ = pool_ ? pool_->Chunk(*runs_) : runs_->Chunk();
    }
    if (records.empty()) {
        // An empty span without a fault means the chunks ran out before the header's count.
        if (fault_ == Fault::None) fault_ = Fault::TruncatedPoints;
        fault = fault_;
        return {};
    }
    left_ -= records.size() / recordLength_;
    return records;
}

std::span<const U8> LazPoints::NextHere(U64 maxCount, Fault& fault) {
    if (runs_->Done()) {
        ChunkSpan span;
        // The first call passes 0. Later calls pass where the finished chunk's data ended, which
        // the walk uses to find the next chunk.
        fault = walker_.Next(begun_ ? runs_->End() : 0, span);
        begun_ = true;
        // A refused chunk is still recorded, so FaultChunk() can name it.
        if (fault != Fault::None) runs_->Refuse(span);
        if (fault == Fault::None) fault = runs_->Begin(in_, span);
        if (fault != Fault::None) return {};
    }
    return runs_->Next(maxCount, fault);
}

}  // namespace lasread::detail
