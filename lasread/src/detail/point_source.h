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
    static std::unique_ptr<PointSource> open(std::unique_ptr<FileStream> in, LASheader& h,
                                             Fault& fault, U32 threads = 1);

    // The next raw record (valid until the next call), or null at a fault.
    const U8* next() {
        if (plain_) [[likely]] {
            if (const U8* p = in_->take(recordLength_)) [[likely]]
                return p;
            fault_ = Fault::TruncatedPoints;
            return nullptr;
        }
        return nextCompressed();
    }
    // Records of formats 0-5 are handed out as many at a time as are buffered or decoded.
    bool batches() const { return !layout_.extended; }
    std::span<const U8> nextRecords(U64 maxCount) {
        if (!plain_) return nextDecoded(maxCount);
        std::span<const U8> records = in_->takeRecords(recordLength_, maxCount);
        if (records.empty()) fault_ = Fault::TruncatedPoints;
        return records;
    }
    Fault fault() const { return fault_; }
    const PointLayout& layout() const { return layout_; }
    U64 pointCount() const { return pointCount_; }
    // The most points the file's bytes can hold, whatever the header's count claims.
    U64 pointCapacity() const;
    // Whether LAZ chunks are being decoded on worker threads.
    bool decodesInParallel() const { return laz_ && laz_->parallel(); }

  private:
    PointSource() = default;
    Fault prepare(LASheader& h, U32 threads);
    Fault prepareCompressed(LASheader& h, U32 threads);
    const U8* nextCompressed();
    std::span<const U8> nextDecoded(U64 maxCount);

    std::unique_ptr<FileStream> in_;
    bool plain_ = true;
    U16 recordLength_ = 0;
    U64 pointCount_ = 0;
    U64 plainCapacity_ = 0;  // whole records between the point data offset and the file's end
    PointLayout layout_;
    std::unique_ptr<LazPoints> laz_;
    std::span<const U8> decoded_;  // records decoded and not handed out yet, for next()
    Fault fault_ = Fault::None;
};

}  // namespace lasread::detail
