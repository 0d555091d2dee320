// SPDX-License-Identifier: MIT
#pragma once
// Decoding of LAZ compressor 3 (LAS 1.4 point formats 6-10): per chunk a raw first record, its
// point count, the byte count of every layer, then the layers, each its own coded stream.

#include <variant>
#include <vector>

#include "lasread/detail/chunks.h"
#include "lasread/detail/layer.h"
#include "lasread/detail/layered_items.h"
#include "lasread/detail/point14_codec.h"

namespace lasread::detail {

using LayeredItem = std::variant<Rgb14Codec, WavePacket14Codec, Byte14Codec>;

class LayeredLaz {
  public:
    // `in` must outlive this object; `info` has been checked against the point format.
    LayeredLaz(FileStream& in, const LaszipInfo& info, U16 recordLength);
    LayeredLaz(const LayeredLaz&) = delete;  // decoders_ points into this object
    LayeredLaz& operator=(const LayeredLaz&) = delete;
    Fault open(const LASheader& h, U64 pointCount) {
        return chunks_.open(in_, h, info_, pointCount);
    }
    const ChunkWalker& chunks() const { return chunks_; }
    // The next record, or null with `fault` set.
    const U8* next(Fault& fault);

  private:
    Fault beginChunk();
    // Reads the chunk's head and layers; `count` receives the point count stored in it.
    Fault loadChunk(const ChunkSpan& span, U32& count);
    // After a point: a layer ran dry, or (at the chunk's last point) did not end on its last byte.
    bool corrupt(bool lastPoint) const;

    FileStream& in_;
    LaszipInfo info_;
    ChunkWalker chunks_;
    Point14Codec point_;
    std::vector<LayeredItem> items_;  // the items after POINT14, in record order
    U32 layerCount_ = Point14Codec::kLayers;
    std::vector<U32> layerSizes_;
    std::vector<LayerBytes> layers_;
    std::vector<const Layer*> decoders_;  // every item's layers, for the checks after each point
    std::vector<U8> record_;
    U64 inChunk_ = 0, chunkPoints_ = 0;
    U64 chunkEnd_ = 0;
};

}  // namespace lasread::detail
