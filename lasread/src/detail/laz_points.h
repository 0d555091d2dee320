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

// The most bytes of records a chunk is decoded into at once. A chunk of more points (a forged
// table, an absurd chunk size, a long pointwise stream) is decoded twice in the reading thread:
// once to check it, then in runs as its records are handed out.
inline constexpr U64 kMaxWholeChunkBytes = U64{64} << 20;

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
    // Whether End() is known once the chunk is begun: a layered chunk's head gives the sizes of
    // its layers, a pointwise chunk ends where its decoder stops after its last point.
    bool EndKnownAtBegin() const { return layered_ != nullptr; }
    // A pointwise chunk: whether it could end after the points decoded so far.
    bool AtFlushedEnd() const { return pointwise_ && pointwise_->AtFlushedEnd(); }

  private:
    std::unique_ptr<PointwiseLaz> pointwise_;
    std::unique_ptr<LayeredLaz> layered_;
};

// An arithmetic-coded chunk is trusted only as a whole: of `decoded` records followed by
// `fault`, the ones to hand out. A corrupt chunk gives none; one cut short with the file gives
// those decoded from the bytes before the cut.
inline U64 TrustedRecords(U64 decoded, Fault fault) {
    return fault == Fault::CorruptChunk ? 0 : decoded;
}

// Chunks a caller decodes itself, each checked whole before any of its records is handed out.
class RecordRuns {
  public:
    RecordRuns(const LaszipInfo& info, U16 recordLength);
    // Chunks of more than `bytes` of records are checked first and then decoded again in runs.
    void SetMaxWholeChunkBytes(U64 bytes);
    // Starts the chunk and decodes it (or checks it, when too large to hold); a fault where the
    // chunk cannot even be started is returned, one in its points comes after its trusted records.
    Fault Begin(FileStream& in, const ChunkSpan& span);
    // The walk refused the chunk `span` (it cannot be trusted, or is not there): it becomes
    // the chunk begun last, with none of its records.
    void Refuse(const ChunkSpan& span);
    // Whether the chunk begun last has handed out all its records and ended without a fault.
    bool Done() const { return handed_ == trusted_ && fault_ == Fault::None; }
    // Where the chunk's data ended, once it is done.
    U64 End() const { return decoder_.End(); }
    // The chunk begun last; its points are the ones it holds once it could be started.
    const ChunkSpan& Chunk() const { return span_; }
    // The chunk's next trusted records, at most `maxCount` (> 0); none, with `fault` set, after
    // the last of them when the chunk stopped early.
    std::span<const U8> Next(U64 maxCount, Fault& fault);

  private:
    // Decodes the whole chunk into records_; false when there is no room for it.
    bool DecodeWhole();
    // Decodes the chunk once without keeping its records, then starts it again for Next().
    Fault CheckThenRestart(FileStream& in);

    ChunkDecoder decoder_;
    std::size_t recordLength_;
    U64 maxWholeRecords_;
    ChunkSpan span_;
    std::vector<U8> records_;  // the whole chunk's records, or a run of them
    bool whole_ = false;
    U64 trusted_ = 0, handed_ = 0;
    Fault fault_ = Fault::None;  // where the chunk stopped, after its trusted records
};

class LazPoints {
  public:
    // `in` must outlive this object; `info` has been checked against the point format.
    LazPoints(FileStream& in, const LaszipInfo& info, U16 recordLength);
    ~LazPoints();
    LazPoints(const LazPoints&) = delete;
    LazPoints& operator=(const LazPoints&) = delete;

    // Reads the chunk table. With `threads` > 1 and a table of several chunks, decoding runs on
    // that many worker threads, which live until this object is destroyed. A chunk of more than
    // `maxWholeChunkBytes` of records is checked and decoded in runs by the reading thread.
    Fault Open(const LASheader& h, U64 pointCount, U32 threads,
               U64 maxWholeChunkBytes = kMaxWholeChunkBytes);
    const ChunkWalker& Chunks() const { return walker_; }
    bool Parallel() const { return pool_ != nullptr; }
    // The next records in file order, at least one and at most `maxCount`, valid until the next
    // call. Empty at the header's point count, or with `fault` set where decoding stopped; the
    // same records and the same fault whether the chunks decode here or on the workers. No
    // record of a corrupt chunk is handed out.
    std::span<const U8> Next(U64 maxCount, Fault& fault);
    // The chunk where decoding stopped with a fault (its points: 0 when unknown).
    const ChunkSpan& FaultChunk() const { return faultChunk_; }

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
    ChunkSpan faultChunk_;
    std::unique_ptr<ChunkPool> pool_;
};

}  // namespace lasread::detail
