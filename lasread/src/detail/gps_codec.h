// SPDX-License-Identifier: MIT
#pragma once
// LAZ GPS time decoding. Times are coded as the 64-bit integer with the double's bit pattern.
// GpsTimeSequences is the version-2 predictor (four interleaved time sequences), shared by the
// GPSTIME11 v2 item and the POINT14 time layer, which differs only in its symbol numbering.

#include "detail/arith_decoder.h"
#include "detail/bytes.h"
#include "detail/int_decoder.h"
#include "detail/models.h"

namespace lasread::detail {

class GpsTimeSequences {
  public:
    // point14: the POINT14 numbering, which has no "unchanged" symbol.
    explicit GpsTimeSequences(bool point14);
    void Init(U64 time);
    // Decodes the next time; a corrupt stream marks the decoder failed.
    U64 Decode(ArithDecoder& dec);
    // For a caller that keeps the decoder in a local itself (see arith_decoder.h): the composed
    // point loops of the common formats inline it.
    LASREAD_HOT U64 DecodeLocal(ArithDecoder& dec);

  private:
    LASREAD_HOT bool DecodeWithDelta(ArithDecoder& dec, U32 s);
    LASREAD_HOT void ReadFull(ArithDecoder& dec);
    void Extreme(I32 delta);
    void Add(I32 delta) { t_[cur_] += static_cast<U64>(static_cast<I64>(delta)); }

    U32 bias_;  // POINT14 symbols are the version-2 ones minus one (no "unchanged" symbol)
    U64 t_[4] = {};
    I32 d_[4] = {};
    U32 e_[4] = {};
    U32 cur_ = 0, nxt_ = 0;
    ModelSet multi_, zeroDelta_;
    IntDecoder ic_;
};

class GpsTime11V1 {
  public:
    GpsTime11V1();
    void Init(const U8* raw);
    U8* Decode(ArithDecoder& dec, U8* out);

  private:
    void DecodeWithDelta(ArithDecoder& dec);
    void Extreme(I32 delta);

    U64 t_ = 0;
    I32 d_ = 0;
    U32 e_ = 0;
    ModelSet multi_, zeroDelta_;
    IntDecoder ic_;
};

class GpsTime11V2 {
  public:
    GpsTime11V2() : seq_(false) {}
    void Init(const U8* raw);
    U8* Decode(ArithDecoder& dec, U8* out);
    LASREAD_HOT U8* DecodeLocal(ArithDecoder& dec, U8* out);

  private:
    GpsTimeSequences seq_;
};

namespace gps {
// A valid stream switches sequence at most once before coding the time; more is corruption.
inline constexpr int kMaxSwitches = 4;

inline I32 Times(U32 multiplier, I32 delta) {
    return static_cast<I32>(multiplier * static_cast<U32>(delta));
}
}  // namespace gps

// Symbols below use the version-2 numbering: 0 unchanged, 1 delta, 2 full, 3.. switch sequence.
inline U64 GpsTimeSequences::DecodeLocal(ArithDecoder& dec) {
    for (int i = 0; i < gps::kMaxSwitches; ++i) {
        if (d_[cur_] == 0) {
            U32 s = dec.DecodeSymbol(zeroDelta_[0]) + bias_;
            if (s == 1) {
                d_[cur_] = ic_.Decode(dec, 0, 0);
                Add(d_[cur_]);
                e_[cur_] = 0;
            } else if (s == 2) {
                ReadFull(dec);
            } else if (s > 2) {
                cur_ = (cur_ + s - 2) & 3;
                continue;
            }
            return t_[cur_];
        }
        U32 s = dec.DecodeSymbol(multi_[0]);
        if (s >= 511) s += bias_;
        if (DecodeWithDelta(dec, s)) return t_[cur_];
        cur_ = (cur_ + s - 512) & 3;
    }
    dec.Source().Fail();
    return t_[cur_];
}

// The multi-symbol cases while the sequence has a delta; false for a sequence switch.
inline bool GpsTimeSequences::DecodeWithDelta(ArithDecoder& dec, U32 s) {
    if (s > 510) {
        if (s == 512) ReadFull(dec);
        return s <= 512;  // 511: unchanged; above 512: a sequence switch
    }
    // Symbols 0..510 all code a delta; they differ in its prediction and context only.
    const I32 d = d_[cur_];
    I32 prediction;
    U32 context;
    if (s == 0) {
        prediction = 0, context = 7;
    } else if (s == 1) {
        prediction = d, context = 1;
    } else if (s < 10) {
        prediction = gps::Times(s, d), context = 2;
    } else if (s < 500) {
        prediction = gps::Times(s, d), context = 3;
    } else if (s == 500) {
        prediction = gps::Times(500, d), context = 4;
    } else if (s < 510) {
        prediction = gps::Times(500 - s, d), context = 5;  // multipliers -1 .. -9
    } else {
        prediction = gps::Times(static_cast<U32>(-10), d), context = 6;
    }
    I32 delta = ic_.Decode(dec, prediction, context);
    if (s == 1) {
        e_[cur_] = 0;
    } else if (s == 0 || s == 500 || s == 510) {
        Extreme(delta);
    }
    Add(delta);
    return true;
}

// A new sequence: upper 32 bits predicted from the current time, lower 32 raw.
inline void GpsTimeSequences::ReadFull(ArithDecoder& dec) {
    nxt_ = (nxt_ + 1) & 3;
    I32 high = ic_.Decode(dec, static_cast<I32>(t_[cur_] >> 32), 8);
    U32 low = dec.ReadInt();
    t_[nxt_] = (U64{static_cast<U32>(high)} << 32) | low;
    cur_ = nxt_;
    d_[cur_] = 0;
    e_[cur_] = 0;
}

// After more than three outlying deltas in a row, the outlier becomes the expected delta.
inline void GpsTimeSequences::Extreme(I32 delta) {
    if (++e_[cur_] > 3) {
        d_[cur_] = delta;
        e_[cur_] = 0;
    }
}

inline U8* GpsTime11V2::DecodeLocal(ArithDecoder& dec, U8* out) {
    Store(out, seq_.DecodeLocal(dec));
    return out + 8;
}

}  // namespace lasread::detail
