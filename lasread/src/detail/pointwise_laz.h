// SPDX-License-Identifier: MIT
#pragma once
// Decoding of one chunk of LAZ compressors 1 and 2 (point formats 0-5): a raw first record, then
// one arithmetic-coded stream in which every point's items are coded in record order.

#include <variant>
#include <vector>

#include "detail/arith_decoder.h"
#include "detail/byte_codec.h"
#include "detail/chunks.h"
#include "detail/gps_codec.h"
#include "detail/point10_codec.h"
#include "detail/rgb_codec.h"
#include "detail/wavepacket_codec.h"

namespace lasread::detail {

using PointItem = std::variant<Point10V1, Point10V2, GpsTime11V1, GpsTime11V2, Rgb12V1, Rgb12V2,
                               WavePacket13V1, ByteV1, ByteV2>;

class PointwiseLaz {
  public:
    // `info` has been checked against the point format.
    PointwiseLaz(const LaszipInfo& info, U16 recordLength);
    PointwiseLaz(const PointwiseLaz&) = delete;
    PointwiseLaz& operator=(const PointwiseLaz&) = delete;

    // Starts the chunk `span` of `in` (which must outlive the chunk): reads its raw first record.
    Fault Begin(FileStream& in, const ChunkSpan& span);
    // Points of the current chunk not decoded yet.
    U64 Left() const { return points_ - done_; }
    // Decodes up to `count` (<= Left()) records into `out`; returns how many. Fewer, with `fault`
    // set, where the chunk stops decoding: TruncatedPoints when the file ends inside it and
    // FewerPoints when a chunk of unsure count ends as tabled after fewer points (the records
    // before are good in both), CorruptChunk when it does not decode or does not end where the
    // table says (no record of it can be trusted then).
    U64 Decode(U8* out, U64 count, Fault& fault);
    // Where the chunk's data ended, for a walk without a chunk table.
    U64 End() const { return dec_.Source().StreamPosition(); }
    // Whether the chunk could end after the points decoded so far: its stream has not run dry
    // and is in the state an encoder's final flush leaves.
    bool AtFlushedEnd() const { return !dec_.Failed() && dec_.AtFlushedEnd(); }

  private:
    // One decode loop per item list, the items' calls composed at compile time; chosen once.
    using Run = U64 (*)(PointwiseLaz&, U8*, U64, Fault&);
    template <bool Inline, typename... Items>
    friend struct ComposedItems;
    static Run Compose(const std::vector<PointItem>& items);
    static U64 RunAnyItems(PointwiseLaz& z, U8* out, U64 count, Fault& fault);
    // Whether the chunk, decoded again from its start, ends as the table says after `points`, in
    // the state an encoder's flush leaves.
    bool EndsAfter(U64 points);
    // After a point's items, decoded by `dec`: whether it decoded as it was coded.
    LASREAD_HOT bool PointIsGood(const ArithDecoder& dec) {
        ++done_;
        return !dec.Failed() && !(done_ == points_ && !EndsAsTabled(dec));
    }
    // Whether the stream ends where the table says: the encoder's flush leaves exactly the 4
    // bytes the decoder's window holds, so the decoder stops on the chunk's last byte. Without a
    // table nothing says where the chunk ends, and the next chunk starts wherever it stops: it
    // must stop in the state the flush leaves.
    bool EndsAsTabled(const ArithDecoder& dec) const {
        return span_.exact ? dec.Source().Unread() == 0 : dec.AtFlushedEnd();
    }
    // Why the point after the good ones failed: running out of data is the end of a file cut
    // short, or of a chunk whose count is not known; anything else is damage.
    Fault StopFault(const ArithDecoder& dec) const {
        if (!dec.Source().RanDry()) return Fault::CorruptChunk;
        return span_.toFileEnd     ? Fault::TruncatedPoints
               : span_.countUnsure ? Fault::FewerPoints
                                   : Fault::CorruptChunk;
    }

    std::vector<PointItem> items_;  // the record's items in order, built once per file
    std::vector<U16> itemSizes_;
    Run run_;
    ArithDecoder dec_;
    std::vector<U8> raw_;       // the chunk's first record
    FileStream* in_ = nullptr;  // the current chunk's, and where it lies
    ChunkSpan span_;
    U64 done_ = 0, points_ = 0;
};

}  // namespace lasread::detail
