// SPDX-License-Identifier: MIT
#include "detail/wavepacket_codec.h"

#include "detail/bytes.h"

namespace lasread::detail {

// Fields sit at fixed byte offsets with no padding: index at 0, the 8-byte offset at 1, the 4-byte
// size at 9, then the four 32-bit values at 13, 17, 21 and 25, which ends at kSize (29).
void WavePacket::Load(const U8* p) {
    index = p[0];
    offset = detail::Load<U64>(p + 1);
    size = detail::Load<U32>(p + 9);
    returnPoint = detail::Load<I32>(p + 13);
    xt = detail::Load<I32>(p + 17);
    yt = detail::Load<I32>(p + 21);
    zt = detail::Load<I32>(p + 25);
}

// Writes the same offsets Load reads and returns the byte just past the record, so records can be
// written back to back by chaining the returned pointer.
U8* WavePacket::Store(U8* p) const {
    p[0] = index;
    detail::Store(p + 1, offset);
    detail::Store(p + 9, size);
    detail::Store(p + 13, returnPoint);
    detail::Store(p + 17, xt);
    detail::Store(p + 21, yt);
    detail::Store(p + 25, zt);
    return p + kSize;
}

// icXyz_ is built with 3 where the others have 1, and Decode passes it 0, 1 and 2 for xt, yt and
// zt.
WavePacketModels::WavePacketModels()
    : index_(1, 256),
      kind_(4, 4),
      icOffset_(32, 1),
      icSize_(32, 1),
      icReturn_(32, 1),
      icXyz_(32, 3) {}

// lastKind_ and lastDiff32_ are zeroed too, because DecodeOffset reads both before writing them.
void WavePacketModels::Reset() {
    index_.ResetAll();
    kind_.ResetAll();
    icOffset_.Reset();
    icSize_.Reset();
    icReturn_.Reset();
    icXyz_.Reset();
    lastKind_ = 0;
    lastDiff32_ = 0;
}

// The fields must be decoded in exactly this order. Each integer is predicted from the same field
// of prev.
WavePacket WavePacketModels::Decode(ArithDecoder& dec, const WavePacket& prev) {
    WavePacket w;
    w.index = static_cast<U8>(dec.DecodeSymbol(index_[0]));  // the value itself, not a difference
    w.offset = DecodeOffset(dec, prev);
    w.size = static_cast<U32>(icSize_.Decode(dec, static_cast<I32>(prev.size), 0));
    w.returnPoint = icReturn_.Decode(dec, prev.returnPoint, 0);
    w.xt = icXyz_.Decode(dec, prev.xt, 0);
    w.yt = icXyz_.Decode(dec, prev.yt, 1);
    w.zt = icXyz_.Decode(dec, prev.zt, 2);
    return w;
}

// Kinds: 0 same offset, 1 right after the previous packet, 2 a coded 32-bit jump, 3 raw 64 bits.
U64 WavePacketModels::DecodeOffset(ArithDecoder& dec, const WavePacket& prev) {
    // The kind just decoded picks the model for the next one; after a kind 1, for example, the
    // next kind is decoded with kind_[1].
    lastKind_ = dec.DecodeSymbol(kind_[lastKind_]);
    switch (lastKind_) {
        case 0:
            return prev.offset;
        case 1:
            return prev.offset + prev.size;
        case 2:
            // The jump is predicted from the previous jump. It is then sign-extended to 64 bits
            // and added in unsigned arithmetic, so a jump of -100 moves the offset back by 100.
            lastDiff32_ = icOffset_.Decode(dec, lastDiff32_, 0);
            return prev.offset + static_cast<U64>(static_cast<I64>(lastDiff32_));
        default:
            return dec.ReadInt64();
    }
}

}  // namespace lasread::detail
