// SPDX-License-Identifier: MIT
#include "detail/pointwise_laz.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace lasread::detail {

namespace {

PointItem MakeItem(const LaszipItem& item) {
    bool v1 = item.version == 1;
    switch (item.type) {
        case ItemType::Point10:
            return v1 ? PointItem{std::in_place_type<Point10V1>}
                      : PointItem{std::in_place_type<Point10V2>};
        case ItemType::GpsTime11:
            return v1 ? PointItem{std::in_place_type<GpsTime11V1>}
                      : PointItem{std::in_place_type<GpsTime11V2>};
        case ItemType::Rgb12:
            return v1 ? PointItem{std::in_place_type<Rgb12V1>}
                      : PointItem{std::in_place_type<Rgb12V2>};
        case ItemType::WavePacket13:
            return PointItem{std::in_place_type<WavePacket13V1>};
        default:
            return v1 ? PointItem{std::in_place_type<ByteV1>, item.size}
                      : PointItem{std::in_place_type<ByteV2>, item.size};
    }
}

}  // namespace

// The decode loop of one item list: each item's decoder is looked up once per call, and every
// point calls them directly, in record order, without a dispatch per item. With `Inline` the
// items' DecodeLocal calls are inlined into the loop, which keeps the decoder in a local (see
// arith_decoder.h) for a whole run of points; kept to the common lists, as every such loop is
// a large function to compile.
template <bool Inline, typename... Items>
struct ComposedItems {
    static bool Matches(const std::vector<PointItem>& items) {
        std::size_t i = 0;
        return items.size() == sizeof...(Items) &&
               (std::holds_alternative<Items>(items[i++]) && ...);
    }
    static U64 Run(PointwiseLaz& z, U8* out, U64 count, Fault& fault) {
        return Run(z, out, count, fault, std::index_sequence_for<Items...>{});
    }
    template <std::size_t... I>
    static U64 Run(PointwiseLaz& z, U8* out, U64 count, Fault& fault, std::index_sequence<I...>) {
        std::tuple<Items&...> items(*std::get_if<Items>(&z.items_[I])...);
        ArithDecoder local = z.dec_;
        ArithDecoder& dec = Inline ? local : z.dec_;
        const std::size_t length = z.raw_.size();
        U64 i = 0;
        for (; i < count; ++i, out += length) {
            U8* p = out;
            if constexpr (Inline) {
                ((p = std::get<I>(items).DecodeLocal(dec, p)), ...);
            } else {
                ((p = std::get<I>(items).Decode(dec, p)), ...);
            }
            if (!z.PointIsGood(dec)) [[unlikely]] {
                fault = z.StopFault(dec);
                break;
            }
        }
        if constexpr (Inline) z.dec_ = local;
        return i;
    }
};

PointwiseLaz::Run PointwiseLaz::Compose(const std::vector<PointItem>& items) {
    struct List {
        bool (*matches)(const std::vector<PointItem>&);
        Run run;
    };
    // The lists writers produce for formats 0-5, item versions 2 and 1, without extra bytes.
    using P2 = Point10V2;
    using P1 = Point10V1;
    using G2 = GpsTime11V2;
    using G1 = GpsTime11V1;
    using C2 = Rgb12V2;
    using C1 = Rgb12V1;
    using W = WavePacket13V1;
    // Formats 3, 1, 0 and 2 (version 2) inline their items; the rest call them.
    static const List kLists[] = {
        {ComposedItems<true, P2, G2, C2>::Matches, ComposedItems<true, P2, G2, C2>::Run},
        {ComposedItems<true, P2, G2>::Matches, ComposedItems<true, P2, G2>::Run},
        {ComposedItems<true, P2>::Matches, ComposedItems<true, P2>::Run},
        {ComposedItems<true, P2, C2>::Matches, ComposedItems<true, P2, C2>::Run},
        {ComposedItems<false, P2, G2, W>::Matches, ComposedItems<false, P2, G2, W>::Run},
        {ComposedItems<false, P2, G2, C2, W>::Matches, ComposedItems<false, P2, G2, C2, W>::Run},
        {ComposedItems<false, P1, G1, C1>::Matches, ComposedItems<false, P1, G1, C1>::Run},
        {ComposedItems<false, P1, G1>::Matches, ComposedItems<false, P1, G1>::Run},
        {ComposedItems<false, P1>::Matches, ComposedItems<false, P1>::Run},
        {ComposedItems<false, P1, C1>::Matches, ComposedItems<false, P1, C1>::Run},
    };
    for (const List& list : kLists) {
        if (list.matches(items)) return list.run;
    }
    return RunAnyItems;
}

// Any other list (extra bytes, mixed versions): one dispatch per item and point.
U64 PointwiseLaz::RunAnyItems(PointwiseLaz& z, U8* out, U64 count, Fault& fault) {
    for (U64 i = 0; i < count; ++i, out += z.raw_.size()) {
        U8* p = out;
        for (PointItem& item : z.items_)
            p = std::visit([&](auto& codec) { return codec.Decode(z.dec_, p); }, item);
        if (!z.PointIsGood(z.dec_)) {
            fault = z.StopFault(z.dec_);
            return i;
        }
    }
    return count;
}

PointwiseLaz::PointwiseLaz(const LaszipInfo& info, U16 recordLength) : raw_(recordLength) {
    items_.reserve(info.items.size());
    for (const LaszipItem& item : info.items) {
        items_.push_back(MakeItem(item));
        itemSizes_.push_back(item.size);
    }
    run_ = Compose(items_);
}

Fault PointwiseLaz::Begin(FileStream& in, const ChunkSpan& span) {
    done_ = points_ = 0;
    if (span.points == 0) return Fault::CorruptChunk;
    if (!in.Seek(span.start)) return Fault::TruncatedPoints;
    dec_ = ArithDecoder(ByteSource::Stream(in, span.limit));
    if (!dec_.Source().Read(raw_.data(), raw_.size())) return Fault::TruncatedPoints;
    const U8* raw = raw_.data();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::visit([&](auto& codec) { codec.Init(raw); }, items_[i]);
        raw += itemSizes_[i];
    }
    in_ = &in;
    span_ = span;
    points_ = span.points;
    return Fault::None;
}

U64 PointwiseLaz::Decode(U8* out, U64 count, Fault& fault) {
    if (count == 0) return 0;
    U64 n = HandOutRawRecord(raw_, done_, out);
    if (n == 1) {
        // The coded stream starts only with the second point. A one-point chunk has none, or an
        // empty one: just the start-up bytes an encoder flushes without a symbol.
        const bool coded = points_ > 1 || (span_.exact && dec_.Source().Unread() != 0);
        if (coded) dec_.Start();
        // Without a table the end of a one-point chunk is checked where the chunks end.
        if (points_ == 1 && coded && (dec_.Failed() || !EndsAsTabled(dec_))) {
            fault = Fault::CorruptChunk;
            return 0;
        }
    }
    n += run_(*this, out, count - n, fault);
    // Data that ran out is the end of the chunk only if the points before used it up exactly.
    if (fault == Fault::FewerPoints && !EndsAfter(done_ - 1)) fault = Fault::CorruptChunk;
    return n;
}

bool PointwiseLaz::EndsAfter(U64 points) {
    ChunkSpan span = span_;
    span.points = points;
    span.countUnsure = false;
    if (Begin(*in_, span) != Fault::None) return false;
    std::vector<U8> run(std::min<U64>(points, 1024) * raw_.size());
    Fault fault = Fault::None;
    while (fault == Fault::None && Left() > 0)
        Decode(run.data(), std::min<U64>(Left(), run.size() / raw_.size()), fault);
    // Data that ends where the table says after fewer points may also be a damaged chunk whose
    // garbage happened to end there; the encoder's flush is what tells the two apart.
    return fault == Fault::None && dec_.AtFlushedEnd();
}

}  // namespace lasread::detail
