// SPDX-License-Identifier: MIT
#pragma once
// Decoding of one chunk of LAZ compressor 3 (LAS 1.4 point formats 6-10): a raw first record, its
// point count, the byte count of every layer, then the layers, each its own coded stream.

#include <variant>
#include <vector>

#include "detail/chunks.h"
#include "detail/layer.h"
#include "detail/layered_items.h"
#include "detail/point14_codec.h"

namespace lasread::detail {

using LayeredItem = std::variant<Rgb14Codec, WavePacket14Codec, Byte14Codec>;

class LayeredLaz {
  public:
    // `info` has been checked against the point format.
    LayeredLaz(const LaszipInfo& info, U16 recordLength);
    LayeredLaz(const LayeredLaz&) = delete;  // decoders_ points into this object
    LayeredLaz& operator=(const LayeredLaz&) = delete;

    // Starts the chunk `span` of `in`; its layers stay in the stream's buffer (or the caller's
    // memory) until the next chunk, so `in` is not read again before then.
    Fault Begin(FileStream& in, const ChunkSpan& span);
    // Points of the current chunk not decoded yet.
    U64 Left() const { return points_ - done_; }
    // Decodes up to `count` (<= Left()) records into `out`; returns how many. Fewer, with `fault`
    // set, when the chunk does not decode: the records before the bad one are good.
    U64 Decode(U8* out, U64 count, Fault& fault);
    // Where the chunk's data ended, for a walk without a chunk table.
    U64 End() const { return chunkEnd_; }

  private:
    // Reads the chunk's head and layers; `count` receives the point count stored in it.
    Fault LoadChunk(FileStream& in, const ChunkSpan& span, U32& count);
    // After a point: a layer ran dry, or (at the chunk's last point) did not end on its last byte.
    bool Corrupt(bool lastPoint) const;

    LaszipInfo info_;
    Point14Codec point_;
    std::vector<LayeredItem> items_;  // the items after POINT14, in record order
    U32 layerCount_ = Point14Codec::kLayers;
    std::vector<U32> layerSizes_;
    std::vector<LayerBytes> layers_;
    std::vector<const Layer*> decoders_;  // every item's layers, for the checks after each point
    std::vector<U8> record_;              // the chunk's first record
    U64 done_ = 0, points_ = 0;
    U64 chunkEnd_ = 0;
};

}  // namespace lasread::detail
