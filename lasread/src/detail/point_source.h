// SPDX-License-Identifier: MIT
#pragma once
// The point records of an open file, in file order: read straight from the buffer for plain LAS,
// decoded for LAZ (on worker threads where the file and the caller allow). The kind is chosen
// once, when the file is opened.

#include <memory>
#include <span>

#include "detail/fault.h"
#include "detail/file_stream.h"
#include "detail/laz_points.h"
#include "detail/point_layout.h"
#include "lasread/las_header.h"

namespace lasread::detail {

class PointSource {
  public:
    // Reads and checks the header into `h`, then prepares the points. Null with `fault` set when
    // the file is not one this reader can read; never throws. LAZ chunks decode on up to
    // `threads` worker threads (1: in the caller's thread).
    static std::unique_ptr<PointSource> Open(std::unique_ptr<FileStream> in, LASheader& h,
                                             Fault& fault, U32 threads = 1);

    // The next raw record (valid until the next call), or null at a fault.
    const U8* Next() {
        if (plain_) [[likely]] {
            if (const U8* p = in_->Take(recordLength_)) [[likely]]
                return p;
            fault_ = Fault::TruncatedPoints;
            return nullptr;
        }
        return NextCompressed();
    }
    // Records of formats 0-5 are handed out as many at a time as are buffered or decoded.
    bool Batches() const { return !layout_.extended; }
    std::span<const U8> NextRecords(U64 maxCount) {
        if (!plain_) return NextDecoded(maxCount);
        std::span<const U8> records = in_->TakeRecords(recordLength_, maxCount);
        if (records.empty()) fault_ = Fault::TruncatedPoints;
        return records;
    }
    Fault ReadFault() const { return fault_; }
    const PointLayout& Layout() const { return layout_; }
    U64 PointCount() const { return pointCount_; }
    // The most points the file's bytes can hold, whatever the header's count claims.
    U64 PointCapacity() const;
    // Whether LAZ chunks are being decoded on worker threads.
    bool DecodesInParallel() const { return laz_ && laz_->Parallel(); }
    // The LAZ chunk where reading stopped with a fault in it, and the chunks the file's table
    // lists (0 without one).
    ChunkSpan FaultChunk() const { return laz_ ? laz_->FaultChunk() : ChunkSpan{}; }
    U64 ChunkCount() const { return laz_ ? laz_->Chunks().ChunkCount() : 0; }

  private:
    PointSource() = default;
    Fault Prepare(LASheader& h, U32 threads);
    Fault PrepareCompressed(LASheader& h, U32 threads);
    const U8* NextCompressed();
    std::span<const U8> NextDecoded(U64 maxCount);

    std::unique_ptr<FileStream> in_;
    bool plain_ = true;
    U16 recordLength_ = 0;
    U64 pointCount_ = 0;
    U64 plainCapacity_ = 0;  // whole records between the point data offset and the file's end
    PointLayout layout_;
    std::unique_ptr<LazPoints> laz_;
    std::span<const U8> decoded_;  // records decoded and not handed out yet, for Next()
    Fault fault_ = Fault::None;
};

}  // namespace lasread::detail
