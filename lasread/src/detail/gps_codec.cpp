// SPDX-License-Identifier: MIT
#include "detail/gps_codec.h"

#include "detail/bytes.h"

namespace lasread::detail {

// ---- version 2 / POINT14 ----

GpsTimeSequences::GpsTimeSequences(bool point14)
    : bias_(point14 ? 1 : 0),
      multi_(1, point14 ? 515 : 516),
      zeroDelta_(1, point14 ? 5 : 6),
      ic_(32, 9) {}

// Seeds sequence 0 with the raw first time and clears the other three sequences, their deltas and
// outlier counts, so the first symbol is read from the zero-delta model of sequence 0.
void GpsTimeSequences::Init(U64 time) {
    t_[0] = time;
    t_[1] = t_[2] = t_[3] = 0;
    for (U32 i = 0; i < 4; ++i) d_[i] = 0, e_[i] = 0;
    cur_ = nxt_ = 0;
    multi_.ResetAll();
    zeroDelta_.ResetAll();
    ic_.Reset();
}

// Decodes with a local copy of the decoder, which stays in registers (see arith_decoder.h).
U64 GpsTimeSequences::Decode(ArithDecoder& dec) {
    // The advanced copy is written back, so the caller's decoder ends exactly where DecodeLocal
    // left it.
    ArithDecoder local = dec;
    U64 time = DecodeLocal(local);
    dec = local;
    return time;
}

void GpsTime11V2::Init(const U8* raw) {
    seq_.Init(Load<U64>(raw));
}

U8* GpsTime11V2::Decode(ArithDecoder& dec, U8* out) {
    Store(out, seq_.Decode(dec));
    return out + 8;
}

// ---- version 1 ----

GpsTime11V1::GpsTime11V1() : multi_(1, 512), zeroDelta_(1, 3), ic_(32, 6) {}

void GpsTime11V1::Init(const U8* raw) {
    t_ = Load<U64>(raw);
    d_ = 0;
    e_ = 0;
    multi_.ResetAll();
    zeroDelta_.ResetAll();
    ic_.Reset();
}

U8* GpsTime11V1::Decode(ArithDecoder& dec, U8* out) {
    // Without a known delta, symbol 1 codes a first delta in context 0 that becomes the expected
    // one, 2 a full 64-bit time, and any other symbol repeats the time.
    if (d_ == 0) {
        U32 s = dec.DecodeSymbol(zeroDelta_[0]);
        if (s == 1) {
            d_ = ic_.Decode(dec, 0, 0);
            t_ += static_cast<U64>(static_cast<I64>(d_));
        } else if (s == 2) {
            t_ = dec.ReadInt64();
        }
    } else {
        DecodeWithDelta(dec);
    }
    Store(out, t_);
    return out + 8;
}

void GpsTime11V1::DecodeWithDelta(ArithDecoder& dec) {
    U32 s = dec.DecodeSymbol(multi_[0]);
    // Symbol 510 codes a full time and 511 repeats the time; both leave d_ and e_ as they were.
    if (s == 510) {
        t_ = dec.ReadInt64();
        return;
    }
    if (s == 511) return;  // unchanged
    I32 delta;
    if (s == 1) {
        delta = ic_.Decode(dec, d_, 1);
        d_ = delta;
        e_ = 0;
    } else if (s == 0) {
        // Symbol 0 predicts a quarter of the expected delta: with d_ = 100 the prediction is 25,
        // in context 2.
        delta = ic_.Decode(dec, d_ / 4, 2);
        Extreme(delta);
    } else {
        // Multiplier symbols pick context 3 for 2..9, 4 for 10..49 and 5 from 50; s = 3 with d_ =
        // 100 predicts 300 in context 3.
        U32 context = s < 10 ? 3 : s < 50 ? 4 : 5;
        delta = ic_.Decode(dec, gps::Times(s, d_), context);
        if (s == 509) Extreme(delta);
    }
    // The widening through I64 sign-extends the delta, so a negative delta lowers the time through
    // unsigned wrap-around.
    t_ += static_cast<U64>(static_cast<I64>(delta));
}

void GpsTime11V1::Extreme(I32 delta) {
    // On the fourth outlier in a row the outlier becomes the expected delta; symbol 1 is the only
    // one that clears the count.
    if (++e_ > 3) {
        d_ = delta;
        e_ = 0;
    }
}

}  // namespace lasread::detail
