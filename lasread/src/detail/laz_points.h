// SPDX-License-Identifier: MIT
#pragma once
// The decoded records of a LAZ file in file order: the walk from chunk to chunk, each chunk
// decoded in runs of records, either here in the caller's thread or ahead on worker threads.

#include <memory>
#include <span>
#include <vector>

#include "detail/chunks.h"
#include "detail/layered_laz.h"
#include "detail/pointwise_laz.h"

namespace lasread::detail {

class ChunkPool;

// The most bytes of records a worker decodes a chunk into; a chunk of more points (a forged
// table, an absurd chunk size) decodes in the reading thread when its turn comes.
inline constexpr U64 kMaxWorkerRunBytes = U64{64} << 20;

// The chunk decoder of the file's compressor.
class ChunkDecoder {
  public:
    ChunkDecoder(const LaszipInfo& info, U16 recordLength);
    Fault Begin(FileStream& in, const ChunkSpan& span) {
        return pointwise_ ? pointwise_->Begin(in, span) : layered_->Begin(in, span);
    }
    U64 Left() const { return pointwise_ ? pointwise_->Left() : layered_->Left(); }
    U64 Decode(U8* out, U64 count, Fault& fault) {
        return pointwise_ ? pointwise_->Decode(out, count, fault)
                          : layered_->Decode(out, count, fault);
    }
    U64 End() const { return pointwise_ ? pointwise_->End() : layered_->End(); }

  private:
    std::unique_ptr<PointwiseLaz> pointwise_;
    std::unique_ptr<LayeredLaz> layered_;
};

// Records a caller decodes itself, a run at a time, from chunks it starts.
class RecordRuns {
  public:
    RecordRuns(const LaszipInfo& info, U16 recordLength);
    Fault Begin(FileStream& in, const ChunkSpan& span) { return decoder_.Begin(in, span); }
    U64 Left() const { return decoder_.Left(); }
    U64 End() const { return decoder_.End(); }
    // The next records of the chunk, at most `maxCount` (> 0) and Left(); fewer than asked, or
    // none, with `fault` set where the chunk stops decoding.
    std::span<const U8> Next(U64 maxCount, Fault& fault);

  private:
    ChunkDecoder decoder_;
    std::size_t recordLength_;
    std::vector<U8> run_;
};

class LazPoints {
  public:
    // `in` must outlive this object; `info` has been checked against the point format.
    LazPoints(FileStream& in, const LaszipInfo& info, U16 recordLength);
    ~LazPoints();
    LazPoints(const LazPoints&) = delete;
    LazPoints& operator=(const LazPoints&) = delete;

    // Reads the chunk table. With `threads` > 1 and a table of several chunks, decoding runs on
    // that many worker threads, which live until this object is destroyed.
    Fault Open(const LASheader& h, U64 pointCount, U32 threads,
               U64 maxWorkerRunBytes = kMaxWorkerRunBytes);
    const ChunkWalker& Chunks() const { return walker_; }
    bool Parallel() const { return pool_ != nullptr; }
    // The next records in file order, at least one and at most `maxCount`, valid until the next
    // call. Empty at the header's point count, or with `fault` set where decoding stopped; the
    // same records and the same fault whether the chunks decode here or on the workers.
    std::span<const U8> Next(U64 maxCount, Fault& fault);

  private:
    std::span<const U8> NextHere(U64 maxCount, Fault& fault);

    FileStream& in_;
    LaszipInfo info_;
    U16 recordLength_;
    ChunkWalker walker_;
    U64 left_ = 0;  // of the header's point count
    std::unique_ptr<RecordRuns> runs_;
    bool begun_ = false;
    Fault fault_ = Fault::None;  // sticky: once decoding stops, it stays stopped
    std::unique_ptr<ChunkPool> pool_;
};

}  // namespace lasread::detail
