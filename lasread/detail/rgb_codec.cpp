// SPDX-License-Identifier: MIT
#include "lasread/detail/rgb_codec.h"

#include <algorithm>
#include <cstring>

namespace lasread::detail {

namespace {
U32 low(U16 v) { return v & 0xFFu; }
U32 high(U16 v) { return v >> 8; }
U16 join(U32 lo, U32 hi) { return static_cast<U16>(lo | (hi << 8)); }
}  // namespace

// A green or blue byte coded relative to the last value moved by the red (and green) change.
U32 RgbDeltaModels::byteWithDelta(ArithDecoder& dec, U32 model, I32 delta, U32 last) {
    I32 predicted = std::clamp(delta + static_cast<I32>(last), 0, 255);
    return (dec.decodeSymbol(bytes_[model]) + static_cast<U32>(predicted)) & 0xFFu;
}

// Decode order is fixed by the format: R lo, R hi, G lo, B lo, G hi, B hi.
Rgb RgbDeltaModels::decode(ArithDecoder& dec, const Rgb& last) {
    U32 sym = dec.decodeSymbol(used_[0]);
    const U16 r = last.c[0], g = last.c[1], b = last.c[2];
    U32 rl = sym & 1 ? (dec.decodeSymbol(bytes_[0]) + low(r)) & 0xFFu : low(r);
    U32 rh = sym & 2 ? (dec.decodeSymbol(bytes_[1]) + high(r)) & 0xFFu : high(r);
    Rgb out;
    out.c[0] = join(rl, rh);
    if (!(sym & 64)) {  // grey: green and blue equal red
        out.c[1] = out.c[2] = out.c[0];
        return out;
    }
    I32 d = static_cast<I32>(rl) - static_cast<I32>(low(r));
    U32 gl = sym & 4 ? byteWithDelta(dec, 2, d, low(g)) : low(g);
    U32 bl = low(b);
    if (sym & 16) bl = byteWithDelta(dec, 4, (d + static_cast<I32>(gl - low(g))) / 2, low(b));
    d = static_cast<I32>(rh) - static_cast<I32>(high(r));
    U32 gh = sym & 8 ? byteWithDelta(dec, 3, d, high(g)) : high(g);
    U32 bh = high(b);
    if (sym & 32) bh = byteWithDelta(dec, 5, (d + static_cast<I32>(gh - high(g))) / 2, high(b));
    out.c[1] = join(gl, gh);
    out.c[2] = join(bl, bh);
    return out;
}

void Rgb12V1::init(const U8* raw) {
    std::memcpy(bytes_, raw, 6);
    used_.resetAll();
    ic_.reset();
}

// Version 1 codes each changed byte on its own, context = byte position.
U8* Rgb12V1::decode(ArithDecoder& dec, U8* out) {
    U32 sym = dec.decodeSymbol(used_[0]);
    for (U32 j = 0; j < 6; ++j) {
        if (sym & (1u << j)) bytes_[j] = static_cast<U8>(ic_.decode(dec, bytes_[j], j));
    }
    std::memcpy(out, bytes_, 6);
    return out + 6;
}

}  // namespace lasread::detail
