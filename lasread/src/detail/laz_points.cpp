// SPDX-License-Identifier: MIT
#include "detail/laz_points.h"

#include <algorithm>

#include "detail/chunk_pool.h"

namespace lasread::detail {

namespace {
constexpr std::size_t kRunBytes = 64 * 1024;  // a run of records stays in the core's cache
}  // namespace

ChunkDecoder::ChunkDecoder(const LaszipInfo& info, U16 recordLength) {
    if (info.compressor == Compressor::LayeredChunked)
        layered_ = std::make_unique<LayeredLaz>(info, recordLength);
    else
        pointwise_ = std::make_unique<PointwiseLaz>(info, recordLength);
}

RecordRuns::RecordRuns(const LaszipInfo& info, U16 recordLength)
    : decoder_(info, recordLength),
      recordLength_(std::max<std::size_t>(recordLength, 1)),
      run_(std::max<std::size_t>(1, kRunBytes / recordLength_) * recordLength_) {}

std::span<const U8> RecordRuns::Next(U64 maxCount, Fault& fault) {
    U64 n = std::min({maxCount, decoder_.Left(), U64{run_.size() / recordLength_}});
    U64 got = decoder_.Decode(run_.data(), n, fault);
    return {run_.data(), static_cast<std::size_t>(got * recordLength_)};
}

LazPoints::LazPoints(FileStream& in, const LaszipInfo& info, U16 recordLength)
    : in_(in),
      info_(info),
      recordLength_(recordLength),
      runs_(std::make_unique<RecordRuns>(info_, recordLength)) {}

LazPoints::~LazPoints() = default;

Fault LazPoints::Open(const LASheader& h, U64 pointCount, U32 threads, U64 maxWorkerRunBytes) {
    left_ = pointCount;
    if (pointCount == 0) return Fault::None;
    if (Fault f = walker_.Open(in_, h, info_, pointCount); f != Fault::None) return f;
    if (threads > 1 && ChunkPool::Suits(walker_)) {
        try {
            pool_ = std::make_unique<ChunkPool>(in_, walker_, info_, recordLength_, threads,
                                                maxWorkerRunBytes);
        } catch (...) {  // no threads to be had: the chunks decode here
            pool_.reset();
        }
    }
    return Fault::None;
}

std::span<const U8> LazPoints::Next(U64 maxCount, Fault& fault) {
    maxCount = std::min(maxCount, left_);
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
    if (stopped != Fault::None) fault_ = stopped;
    if (records.empty()) {
        if (fault_ == Fault::None) fault_ = Fault::TruncatedPoints;
        fault = fault_;
        return {};
    }
    left_ -= records.size() / recordLength_;
    return records;
}

std::span<const U8> LazPoints::NextHere(U64 maxCount, Fault& fault) {
    if (runs_->Left() == 0) {
        ChunkSpan span;
        fault = walker_.Next(begun_ ? runs_->End() : 0, span);
        begun_ = true;
        if (fault == Fault::None) fault = runs_->Begin(in_, span);
        if (fault != Fault::None) return {};
    }
    return runs_->Next(maxCount, fault);
}

}  // namespace lasread::detail
