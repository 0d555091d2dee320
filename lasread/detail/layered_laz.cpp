// SPDX-License-Identifier: MIT
#include "lasread/detail/layered_laz.h"

#include <algorithm>
#include <cstring>

#include "lasread/detail/bytes.h"

namespace lasread::detail {

namespace {

// RGB14 and RGBNIR14 share `Rgb14Codec`, told apart by the flag. Any other type falls to
// `Byte14Codec` sized by the item.
LayeredItem makeItem(const LaszipItem& item) {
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

U32 layerCountOf(const LayeredItem& item) {
    return std::visit([](const auto& codec) { return codec.layerCount(); }, item);
}

}  // namespace

// `info.items[0]` is the POINT14 item handled by `point_`. Layer pointers are collected only after
// `items_` is complete, since growing it afterwards would leave `decoders_` dangling.
LayeredLaz::LayeredLaz(FileStream& in, const LaszipInfo& info, U16 recordLength)
    : in_(in), info_(info), point_(info.items.front().version == 4), record_(recordLength) {
    items_.reserve(info.items.size());
    for (std::size_t i = 1; i < info.items.size(); ++i) {
        items_.push_back(makeItem(info.items[i]));
        layerCount_ += layerCountOf(items_.back());
    }
    point_.collectLayers(decoders_);
    for (const LayeredItem& item : items_)
        std::visit([&](const auto& c) { c.collectLayers(decoders_); }, item);
}

// The layers stay in the stream's buffer (or the caller's memory) while the chunk decodes: the
// stream is not touched again until the next chunk.
Fault LayeredLaz::loadChunk(const ChunkSpan& span, U32& count) {
    // The head is the raw record, a 4-byte point count and 4 bytes per layer size. A 30-byte
    // record with 9 layers gives 30 + 4 + 36 = 70 bytes.
    U64 head = record_.size() + 4 + 4 * U64{layerCount_};
    if (span.limit < head) return Fault::CorruptChunk;
    const U8* h = in_.seek(span.start) ? in_.take(head) : nullptr;
    if (!h) return Fault::TruncatedPoints;
    // The raw first record is copied into `record_`, which is both the first point returned and
    // the base the codecs predict from.
    std::memcpy(record_.data(), h, record_.size());
    count = load<U32>(h + record_.size());
    layerSizes_.resize(layerCount_);
    U64 total = 0;
    for (U32 i = 0; i < layerCount_; ++i)
        total += layerSizes_[i] = load<U32>(h + record_.size() + 4 + 4 * i);
    // `span.limit - head` cannot underflow after the check above.
    if (total > span.limit - head) return Fault::CorruptChunk;
    const U8* data = in_.take(total);
    if (!data) return Fault::TruncatedPoints;
    layers_.clear();
    // The layers are consecutive slices of the single read, in the stored order.
    for (U32 size : layerSizes_) {
        layers_.emplace_back(data, size);
        data += size;
    }
    // `chunkEnd_` tells `chunks_.next` where this chunk ended.
    chunkEnd_ = span.start + head + total;
    return Fault::None;
}

Fault LayeredLaz::beginChunk() {
    ChunkSpan span;
    U32 count = 0;
    Fault f = chunks_.next(chunkEnd_, span);
    if (f == Fault::None) f = loadChunk(span, count);
    if (f != Fault::None) return f;
    // The chunk says how many points it holds; a forged header count or table entry may claim
    // more, and points beyond it would be decoded from past the chunk's data.
    chunkPoints_ = span.points && (count == 0 || span.points < count) ? span.points : count;
    if (chunkPoints_ == 0) return Fault::CorruptChunk;
    const U8* raw = record_.data();
    std::span<const LayerBytes> layers(layers_);
    // `point_`'s context is passed to every later item.
    U32 context = point_.init(raw, layers.first<Point14Codec::kLayers>());
    // `size` is each item's offset in the record, `layer` its first layer. `items_[i]` is
    // `info_.items[i + 1]`.
    U32 size = Point14Fields::kSize, layer = Point14Codec::kLayers;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        U32 n = layerCountOf(items_[i]);
        std::visit([&](auto& codec) { codec.init(raw + size, context, layers.subspan(layer, n)); },
                   items_[i]);
        size += info_.items[i + 1].size;
        layer += n;
    }
    // A one-point chunk needs only its raw record, so only longer chunks require `point_` to be
    // decodable.
    if (chunkPoints_ > 1 && !point_.canDecode()) return Fault::CorruptChunk;
    // The raw first record counts as the chunk's first point.
    inChunk_ = 1;
    return Fault::None;
}

bool LayeredLaz::corrupt(bool lastPoint) const {
    return std::any_of(decoders_.begin(), decoders_.end(), [&](const Layer* l) {
        // Only at the last point must every layer be used up exactly; earlier, bytes legitimately
        // remain.
        return l->failed() || (lastPoint && !l->consumed());
    });
}

const U8* LayeredLaz::next(Fault& fault) {
    // This is also true on the first call (0 == 0), which loads the first chunk and returns its
    // raw record.
    if (inChunk_ == chunkPoints_) {
        fault = beginChunk();
        return fault == Fault::None ? record_.data() : nullptr;
    }
    U8* out = record_.data();
    // Items decode in record order after the point, each returning `out` advanced past its own
    // bytes.
    U32 context = point_.decode(out);
    out += Point14Fields::kSize;
    for (LayeredItem& item : items_)
        out = std::visit([&](auto& codec) { return codec.decode(context, out); }, item);
    ++inChunk_;
    if (corrupt(inChunk_ == chunkPoints_)) {
        fault = Fault::CorruptChunk;
        return nullptr;
    }
    return record_.data();
}

}  // namespace lasread::detail
