// SPDX-License-Identifier: MIT
#pragma once
// LAZ colour decoding: RGB12 versions 1 and 2 for point formats 2, 3 and 5. RgbDeltaModels is
// the version-2 predictor, shared with the RGB14 and RGBNIR14 layers of LAS 1.4 formats.

#include <algorithm>

#include "detail/arith_decoder.h"
#include "detail/bytes.h"
#include "detail/int_decoder.h"
#include "detail/last_value_item.h"
#include "detail/models.h"

namespace lasread::detail {

struct Rgb {
    U16 c[3] = {};  // red, green, blue

    void Load(const U8* p) {
        for (int i = 0; i < 3; ++i) c[i] = detail::Load<U16>(p + 2 * i);
    }
    U8* Store(U8* p) const {
        for (int i = 0; i < 3; ++i) detail::Store(p + 2 * i, c[i]);
        return p + 6;
    }
};

class RgbDeltaModels {
  public:
    RgbDeltaModels() : used_(1, 128), bytes_(6, 256) {}
    void Reset() {
        used_.ResetAll();
        bytes_.ResetAll();
    }
    Rgb Decode(ArithDecoder& dec, const Rgb& last);
    // For a caller that keeps the decoder in a local itself (see arith_decoder.h): the composed
    // point loops of the common formats inline it.
    LASREAD_HOT Rgb DecodeLocal(ArithDecoder& dec, const Rgb& last);

  private:
    LASREAD_HOT U32 ByteWithDelta(ArithDecoder& dec, U32 model, I32 delta, U32 last);

    ModelSet used_;   // which bytes changed (bits 0-5), colour not grey (bit 6)
    ModelSet bytes_;  // one model per colour byte: R lo, R hi, G lo, G hi, B lo, B hi
};

class Rgb12V1 {
  public:
    Rgb12V1() : used_(1, 64), ic_(8, 6) {}
    void Init(const U8* raw);
    U8* Decode(ArithDecoder& dec, U8* out);

  private:
    U8 bytes_[6] = {};
    ModelSet used_;
    IntDecoder ic_;
};

using Rgb12V2 = LastValueItem<Rgb, RgbDeltaModels>;

namespace rgb {
inline U32 Low(U16 v) {
    return v & 0xFFu;
}
inline U32 High(U16 v) {
    return v >> 8;
}
inline U16 Join(U32 lo, U32 hi) {
    return static_cast<U16>(lo | (hi << 8));
}
}  // namespace rgb

// A green or blue byte coded relative to the last value moved by the red (and green) change.
inline U32 RgbDeltaModels::ByteWithDelta(ArithDecoder& dec, U32 model, I32 delta, U32 last) {
    I32 predicted = std::clamp(delta + static_cast<I32>(last), 0, 255);
    return (dec.DecodeSymbol(bytes_[model]) + static_cast<U32>(predicted)) & 0xFFu;
}

// Decode order is fixed by the format: R lo, R hi, G lo, B lo, G hi, B hi.
inline Rgb RgbDeltaModels::DecodeLocal(ArithDecoder& dec, const Rgb& last) {
    U32 sym = dec.DecodeSymbol(used_[0]);
    const U16 r = last.c[0], g = last.c[1], b = last.c[2];
    U32 rl = sym & 1 ? (dec.DecodeSymbol(bytes_[0]) + rgb::Low(r)) & 0xFFu : rgb::Low(r);
    U32 rh = sym & 2 ? (dec.DecodeSymbol(bytes_[1]) + rgb::High(r)) & 0xFFu : rgb::High(r);
    Rgb out;
    out.c[0] = rgb::Join(rl, rh);
    if (!(sym & 64)) {  // grey: green and blue equal red
        out.c[1] = out.c[2] = out.c[0];
        return out;
    }
    I32 d = static_cast<I32>(rl) - static_cast<I32>(rgb::Low(r));
    U32 gl = sym & 4 ? ByteWithDelta(dec, 2, d, rgb::Low(g)) : rgb::Low(g);
    U32 bl = rgb::Low(b);
    if (sym & 16)
        bl = ByteWithDelta(dec, 4, (d + static_cast<I32>(gl - rgb::Low(g))) / 2, rgb::Low(b));
    d = static_cast<I32>(rh) - static_cast<I32>(rgb::High(r));
    U32 gh = sym & 8 ? ByteWithDelta(dec, 3, d, rgb::High(g)) : rgb::High(g);
    U32 bh = rgb::High(b);
    if (sym & 32)
        bh = ByteWithDelta(dec, 5, (d + static_cast<I32>(gh - rgb::High(g))) / 2, rgb::High(b));
    out.c[1] = rgb::Join(gl, gh);
    out.c[2] = rgb::Join(bl, bh);
    return out;
}

}  // namespace lasread::detail
