// SPDX-License-Identifier: MIT
#pragma once
// Decoding of LAZ compressors 1 and 2 (point formats 0-5): per chunk a raw first record, then one
// arithmetic-coded stream in which every point's items are coded in record order.

#include <variant>
#include <vector>

#include "lasread/detail/arith_decoder.h"
#include "lasread/detail/byte_codec.h"
#include "lasread/detail/chunks.h"
#include "lasread/detail/gps_codec.h"
#include "lasread/detail/point10_codec.h"
#include "lasread/detail/rgb_codec.h"
#include "lasread/detail/wavepacket_codec.h"

namespace lasread::detail {

using PointItem = std::variant<Point10V1, Point10V2, GpsTime11V1, GpsTime11V2, Rgb12V1, Rgb12V2,
                               WavePacket13V1, ByteV1, ByteV2>;

class PointwiseLaz {
  public:
    // `in` must outlive this object; `info` has been checked against the point format.
    PointwiseLaz(FileStream& in, const LaszipInfo& info, U16 recordLength);
    Fault open(const LASheader& h, U64 pointCount) {
        return chunks_.open(in_, h, info_, pointCount);
    }
    const ChunkWalker& chunks() const { return chunks_; }
    // The next record, or null with `fault` set.
    const U8* next(Fault& fault);

  private:
    Fault beginChunk();

    FileStream& in_;
    LaszipInfo info_;
    ChunkWalker chunks_;
    std::vector<PointItem> items_;  // the record's items in order, built once per file
    ArithDecoder dec_;
    std::vector<U8> record_;
    U64 inChunk_ = 0, chunkPoints_ = 0;
    bool exactChunk_ = false;
};

}  // namespace lasread::detail
