// SPDX-License-Identifier: MIT
#include "detail/wavepacket_codec.h"

#include "detail/bytes.h"

namespace lasread::detail {

void WavePacket::load(const U8* p) {
    index = p[0];
    offset = detail::load<U64>(p + 1);
    size = detail::load<U32>(p + 9);
    returnPoint = detail::load<I32>(p + 13);
    xt = detail::load<I32>(p + 17);
    yt = detail::load<I32>(p + 21);
    zt = detail::load<I32>(p + 25);
}

U8* WavePacket::store(U8* p) const {
    p[0] = index;
    detail::store(p + 1, offset);
    detail::store(p + 9, size);
    detail::store(p + 13, returnPoint);
    detail::store(p + 17, xt);
    detail::store(p + 21, yt);
    detail::store(p + 25, zt);
    return p + kSize;
}

WavePacketModels::WavePacketModels()
    : index_(1, 256),
      kind_(4, 4),
      icOffset_(32, 1),
      icSize_(32, 1),
      icReturn_(32, 1),
      icXyz_(32, 3) {}

void WavePacketModels::reset() {
    index_.resetAll();
    kind_.resetAll();
    icOffset_.reset();
    icSize_.reset();
    icReturn_.reset();
    icXyz_.reset();
    lastKind_ = 0;
    lastDiff32_ = 0;
}

WavePacket WavePacketModels::decode(ArithDecoder& dec, const WavePacket& prev) {
    WavePacket w;
    w.index = static_cast<U8>(dec.decodeSymbol(index_[0]));  // the value itself, not a difference
    w.offset = decodeOffset(dec, prev);
    w.size = static_cast<U32>(icSize_.decode(dec, static_cast<I32>(prev.size), 0));
    w.returnPoint = icReturn_.decode(dec, prev.returnPoint, 0);
    w.xt = icXyz_.decode(dec, prev.xt, 0);
    w.yt = icXyz_.decode(dec, prev.yt, 1);
    w.zt = icXyz_.decode(dec, prev.zt, 2);
    return w;
}

// Kinds: 0 same offset, 1 right after the previous packet, 2 a coded 32-bit jump, 3 raw 64 bits.
U64 WavePacketModels::decodeOffset(ArithDecoder& dec, const WavePacket& prev) {
    lastKind_ = dec.decodeSymbol(kind_[lastKind_]);
    switch (lastKind_) {
        case 0:
            return prev.offset;
        case 1:
            return prev.offset + prev.size;
        case 2:
            lastDiff32_ = icOffset_.decode(dec, lastDiff32_, 0);
            return prev.offset + static_cast<U64>(static_cast<I64>(lastDiff32_));
        default:
            return dec.readInt64();
    }
}

}  // namespace lasread::detail
