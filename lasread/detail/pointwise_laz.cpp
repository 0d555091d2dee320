// SPDX-License-Identifier: MIT
#include "lasread/detail/pointwise_laz.h"

namespace lasread::detail {

namespace {

// Version 1 picks the V1 codec and any other version picks V2. Wave packets always use V1, and
// every other item type is decoded as plain bytes of the item's own size.
PointItem makeItem(const LaszipItem& item) {
    bool v1 = item.version == 1;
    switch (item.type) {
        case ItemType::Point10:
            return v1 ? PointItem{std::in_place_type<Point10V1>} : PointItem{std::in_place_type<Point10V2>};
        case ItemType::GpsTime11:
            return v1 ? PointItem{std::in_place_type<GpsTime11V1>} : PointItem{std::in_place_type<GpsTime11V2>};
        case ItemType::Rgb12:
            return v1 ? PointItem{std::in_place_type<Rgb12V1>} : PointItem{std::in_place_type<Rgb12V2>};
        case ItemType::WavePacket13:
            return PointItem{std::in_place_type<WavePacket13V1>};
        default:
            return v1 ? PointItem{std::in_place_type<ByteV1>, item.size}
                      : PointItem{std::in_place_type<ByteV2>, item.size};
    }
}

}  // namespace

PointwiseLaz::PointwiseLaz(FileStream& in, const LaszipInfo& info, U16 recordLength)
    : in_(in), info_(info), record_(recordLength) {
    items_.reserve(info.items.size());
    // items_ keeps the order of info.items, which beginChunk relies on when it slices the raw
    // record.
    for (const LaszipItem& item : info.items) items_.push_back(makeItem(item));
}

Fault PointwiseLaz::beginChunk() {
    ChunkSpan span;
    Fault f = chunks_.next(inChunk_ > 0 ? dec_.source().streamPosition() : 0, span);
    if (f != Fault::None) return f;
    // A chunk with no points could not hold the raw record that every chunk begins with.
    if (span.points == 0) return Fault::CorruptChunk;
    if (!in_.seek(span.start)) return Fault::TruncatedPoints;
    dec_ = ArithDecoder(ByteSource::stream(in_, span.limit));
    if (!dec_.source().read(record_.data(), record_.size())) return Fault::TruncatedPoints;
    const U8* raw = record_.data();
    // Each codec starts from its own slice of the raw first record, and the pointer advances by
    // each item's size: a 20-byte Point10 first puts the next item at byte 20.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::visit([&](auto& codec) { codec.init(raw); }, items_[i]);
        raw += info_.items[i].size;
    }
    chunkPoints_ = span.points;
    exactChunk_ = span.exact;
    inChunk_ = 1;
    return Fault::None;
}

const U8* PointwiseLaz::next(Fault& fault) {
    // inChunk_ and chunkPoints_ both start at 0, so the first call opens a chunk, as does the call
    // after a chunk's last point. With 3-point chunks, call 1 returns the raw record, calls 2 and
    // 3 decode, and call 4 opens the next chunk.
    if (inChunk_ == chunkPoints_) {
        fault = beginChunk();
        return fault == Fault::None ? record_.data() : nullptr;
    }
    // The coded stream starts only with the second point: a one-point chunk may have none.
    if (inChunk_ == 1) dec_.start();
    U8* out = record_.data();
    for (PointItem& item : items_) out = std::visit([&](auto& codec) { return codec.decode(dec_, out); }, item);
    ++inChunk_;
    // Writers end the stream exactly on the chunk's last byte; compare where the table says.
    bool endMismatch = inChunk_ == chunkPoints_ && exactChunk_ && dec_.source().unread() != 0;
    if (dec_.failed() || endMismatch) {
        fault = Fault::CorruptChunk;
        return nullptr;
    }
    return record_.data();
}

}  // namespace lasread::detail
