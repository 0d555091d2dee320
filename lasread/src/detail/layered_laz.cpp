// SPDX-License-Identifier: MIT
#include "detail/layered_laz.h"

#include <algorithm>
#include <cstring>

#include "detail/bytes.h"

namespace lasread::detail {

namespace {

// Version 4 makes Select predict from the selected slot; any other type builds a Byte14Codec of as
// many bytes as the item's size.
LayeredItem MakeItem(const LaszipItem& item) {
    bool v4 = item.version == 4;
    switch (item.type) {
        case ItemType::Rgb14:
            return LayeredItem{std::in_place_type<Rgb14Codec>, false, v4};
        case ItemType::RgbNir14:
            return LayeredItem{std::in_place_type<Rgb14Codec>, true, v4};
        case ItemType::WavePacket14:
            return LayeredItem{std::in_place_type<WavePacket14Codec>, v4};
        default:
            return LayeredItem{std::in_place_type<Byte14Codec>, U32{item.size}, v4};
    }
}

U32 LayerCountOf(const LayeredItem& item) {
    return std::visit([](const auto& codec) { return codec.LayerCount(); }, item);
}

}  // namespace

// The first item is POINT14; every later item builds a codec and adds its layer count to
// layerCount_.
LayeredLaz::LayeredLaz(const LaszipInfo& info, U16 recordLength)
    : info_(info), point_(info.items.front().version == 4), record_(recordLength) {
    items_.reserve(info.items.size());
    for (std::size_t i = 1; i < info.items.size(); ++i) {
        items_.push_back(MakeItem(info.items[i]));
        layerCount_ += LayerCountOf(items_.back());
    }
    // decoders_ is filled only after items_ is complete, so the layer pointers it takes stay valid
    // while items_ is not resized.
    point_.CollectLayers(decoders_);
    for (const LayeredItem& item : items_)
        std::visit([&](const auto& c) { c.CollectLayers(decoders_); }, item);
}

Fault LayeredLaz::LoadChunk(FileStream& in, const ChunkSpan& span, U32& count) {
    // Past the limit: the file was cut short there, or (with a table) the chunk is damaged.
    const Fault overrun = span.toFileEnd ? Fault::TruncatedPoints : Fault::CorruptChunk;
    // The chunk head is the raw first record, a 4-byte point count and one 4-byte size per layer:
    // a 30-byte record with 10 layers gives 30 + 4 + 40 = 74.
    U64 head = record_.size() + 4 + 4 * U64{layerCount_};
    if (span.limit < head) return overrun;
    const U8* h = in.Seek(span.start) ? in.Take(head) : nullptr;
    if (!h) return Fault::TruncatedPoints;
    std::memcpy(record_.data(), h, record_.size());
    count = Load<U32>(h + record_.size());
    layerSizes_.resize(layerCount_);
    U64 total = 0;
    for (U32 i = 0; i < layerCount_; ++i)
        total += layerSizes_[i] = Load<U32>(h + record_.size() + 4 + 4 * i);
    // The subtraction cannot wrap, because limit >= head was checked above.
    if (total > span.limit - head) return overrun;
    // The layers fill the chunk to the byte the table gives.
    if (span.exact && total != span.limit - head) return Fault::CorruptChunk;
    const U8* data = in.Take(total);
    if (!data) return Fault::TruncatedPoints;
    layers_.clear();
    for (U32 size : layerSizes_) {
        // The layers lie one after another in the order their sizes were listed.
        layers_.emplace_back(data, size);
        data += size;
    }
    chunkEnd_ = span.start + head + total;
    return Fault::None;
}

Fault LayeredLaz::Begin(FileStream& in, const ChunkSpan& span) {
    done_ = points_ = 0;
    U32 count = 0;
    if (Fault f = LoadChunk(in, span, count); f != Fault::None) return f;
    // The chunk says how many points it holds; a forged header count or table entry may claim
    // more, and points beyond it would be decoded from past the chunk's data.
    U64 points = span.points && (count == 0 || span.points < count) ? span.points : count;
    if (points == 0) return Fault::CorruptChunk;
    const U8* raw = record_.data();
    std::span<const LayerBytes> layers(layers_);
    // POINT14 takes the first kLayers layers and returns the context that chooses every later
    // item's slot.
    U32 context = point_.Init(raw, layers.first<Point14Codec::kLayers>());
    // size is the item's byte offset in the raw record; items_[i] describes info_.items[i + 1].
    U32 size = Point14Fields::kSize, layer = Point14Codec::kLayers;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        U32 n = LayerCountOf(items_[i]);
        std::visit([&](auto& codec) { codec.Init(raw + size, context, layers.subspan(layer, n)); },
                   items_[i]);
        size += info_.items[i + 1].size;
        layer += n;
    }
    // A chunk with more than the raw point needs point layers that can decode.
    if (points > 1 && !point_.CanDecode()) return Fault::CorruptChunk;
    points_ = points;
    return Fault::None;
}

// Every layer is checked for failure, and on the chunk's last point also that each present layer
// was read to its end.
bool LayeredLaz::Corrupt(bool lastPoint) const {
    return std::any_of(decoders_.begin(), decoders_.end(), [&](const Layer* l) {
        return l->Failed() || (lastPoint && !l->Consumed());
    });
}

U64 LayeredLaz::Decode(U8* out, U64 count, Fault& fault) {
    if (count == 0) return 0;
    U64 n = HandOutRawRecord(record_, done_, out);
    // A one-point chunk's layers hold no more than their decoders' start-up bytes.
    if (n == 1 && points_ == 1 && Corrupt(true)) {
        fault = Fault::CorruptChunk;
        return 0;
    }
    for (; n < count; ++n, out += record_.size()) {
        U8* p = out;
        U32 context = point_.Decode(p);
        p += Point14Fields::kSize;
        for (LayeredItem& item : items_)
            p = std::visit([&](auto& codec) { return codec.Decode(context, p); }, item);
        // The returned count leaves out the point that failed, though its bytes have been written
        // to out.
        if (Corrupt(++done_ == points_)) {
            fault = Fault::CorruptChunk;
            return n;
        }
    }
    return n;
}

}  // namespace lasread::detail
