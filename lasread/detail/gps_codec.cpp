// SPDX-License-Identifier: MIT
#include "lasread/detail/gps_codec.h"

#include "lasread/detail/bytes.h"

namespace lasread::detail {

namespace {
// A valid stream switches sequence at most once before coding the time; more is corruption.
constexpr int kMaxSwitches = 4;

// Multiplies in unsigned arithmetic, so a product past the `I32` range wraps modulo 2^32 rather
// than overflowing a signed int.
I32 times(U32 multiplier, I32 delta) {
    return static_cast<I32>(multiplier * static_cast<U32>(delta));
}
}  // namespace

// ---- version 2 / POINT14 ----

GpsTimeSequences::GpsTimeSequences(bool point14)
    : bias_(point14 ? 1 : 0), multi_(1, point14 ? 515 : 516), zeroDelta_(1, point14 ? 5 : 6),
      ic_(32, 9) {}

// Starts a chunk: sequence 0 holds the raw first time, the other three are empty, and every model
// restarts.
void GpsTimeSequences::init(U64 time) {
    t_[0] = time;
    t_[1] = t_[2] = t_[3] = 0;
    for (U32 i = 0; i < 4; ++i) d_[i] = 0, e_[i] = 0;
    cur_ = nxt_ = 0;
    multi_.resetAll();
    zeroDelta_.resetAll();
    ic_.reset();
}

// Symbols below use the version-2 numbering: 0 unchanged, 1 delta, 2 full, 3.. switch sequence.
U64 GpsTimeSequences::decode(ArithDecoder& dec) {
    // Each sequence switch takes another pass. Reaching `kMaxSwitches` passes without a time fails
    // the decoder.
    for (int i = 0; i < kMaxSwitches; ++i) {
        if (d_[cur_] == 0) {
            // `bias_` turns POINT14 symbols into the version-2 numbering: a POINT14 0 becomes 1
            // (delta). In version 2, 0 falls through and repeats the time.
            U32 s = dec.decodeSymbol(zeroDelta_[0]) + bias_;
            if (s == 1) {
                d_[cur_] = ic_.decode(dec, 0, 0);
                add(d_[cur_]);
                e_[cur_] = 0;
            } else if (s == 2) {
                readFull(dec);
            } else if (s > 2) {
                // `s` = 3 moves one sequence on, and the mask wraps over four. For example, `cur_`
                // 3 with `s` = 4 gives (3 + 2) & 3 = 1.
                cur_ = (cur_ + s - 2) & 3;
                continue;
            }
            return t_[cur_];
        }
        U32 s = dec.decodeSymbol(multi_[0]);
        // Only symbols from 511 up shift: a POINT14 511 becomes 512 (full time), so 511
        // (unchanged) cannot occur there.
        if (s >= 511) s += bias_;
        if (decodeWithDelta(dec, s)) return t_[cur_];
        // `s` = 513 moves one sequence on, 514 two, and so on, wrapping mod 4.
        cur_ = (cur_ + s - 512) & 3;
    }
    dec.source().fail();
    return t_[cur_];
}

// The multi-symbol cases while the sequence has a delta; false for a sequence switch.
bool GpsTimeSequences::decodeWithDelta(ArithDecoder& dec, U32 s) {
    I32 d = d_[cur_];
    if (s == 0) {
        // Coded with no prediction (context 7) and counted as an outlier; it becomes the expected
        // delta only through `extreme()`.
        I32 delta = ic_.decode(dec, 0, 7);
        extreme(delta);
        add(delta);
    } else if (s == 1) {
        // Predicted from the expected delta itself; a normal delta ends a run of outliers.
        add(ic_.decode(dec, d, 1));
        e_[cur_] = 0;
    } else if (s < 10) {
        // Multipliers 2..9 use context 2; 10..499 use context 3.
        add(ic_.decode(dec, times(s, d), 2));
    } else if (s < 500) {
        add(ic_.decode(dec, times(s, d), 3));
    } else if (s == 500) {
        I32 delta = ic_.decode(dec, times(500, d), 4);
        extreme(delta);
        add(delta);
    } else if (s < 510) {
        // `500 - s` wraps in `U32`, and `times()` casts the product back to a signed delta.
        add(ic_.decode(dec, times(500 - s, d), 5));  // multipliers -1 .. -9
    } else if (s == 510) {
        I32 delta = ic_.decode(dec, times(static_cast<U32>(-10), d), 6);
        extreme(delta);
        add(delta);
    } else if (s == 512) {
        readFull(dec);
    } else if (s > 512) {
        return false;
    }
    return true;  // s == 511: unchanged
}

// A new sequence: upper 32 bits predicted from the current time, lower 32 raw.
void GpsTimeSequences::readFull(ArithDecoder& dec) {
    // The new time takes the next of the four slots in turn, replacing whatever sequence was
    // there.
    nxt_ = (nxt_ + 1) & 3;
    I32 high = ic_.decode(dec, static_cast<I32>(t_[cur_] >> 32), 8);
    U32 low = dec.readInt();
    t_[nxt_] = (U64{static_cast<U32>(high)} << 32) | low;
    cur_ = nxt_;
    // The new sequence has no delta yet, so its next time goes through the `zeroDelta_` model.
    d_[cur_] = 0;
    e_[cur_] = 0;
}

// After more than three outlying deltas in a row, the outlier becomes the expected delta.
void GpsTimeSequences::extreme(I32 delta) {
    // `e_` counts consecutive outliers; the fourth in a row becomes the expected delta.
    if (++e_[cur_] > 3) {
        d_[cur_] = delta;
        e_[cur_] = 0;
    }
}

// The first record's raw 8 bytes seed the chunk.
void GpsTime11V2::init(const U8* raw) { seq_.init(load<U64>(raw)); }

U8* GpsTime11V2::decode(ArithDecoder& dec, U8* out) {
    store(out, seq_.decode(dec));
    return out + 8;
}

// ---- version 1 ----

GpsTime11V1::GpsTime11V1() : multi_(1, 512), zeroDelta_(1, 3), ic_(32, 6) {}

void GpsTime11V1::init(const U8* raw) {
    t_ = load<U64>(raw);
    d_ = 0;
    e_ = 0;
    multi_.resetAll();
    zeroDelta_.resetAll();
    ic_.reset();
}

U8* GpsTime11V1::decode(ArithDecoder& dec, U8* out) {
    // With no delta, the 3-symbol model gives 0 (unchanged), 1 (first delta) or 2 (a raw 64-bit
    // time).
    if (d_ == 0) {
        U32 s = dec.decodeSymbol(zeroDelta_[0]);
        if (s == 1) {
            d_ = ic_.decode(dec, 0, 0);
            // Sign-extends the delta, then adds with 64-bit wrap-around.
            t_ += static_cast<U64>(static_cast<I64>(d_));
        } else if (s == 2) {
            t_ = dec.readInt64();
        }
    } else {
        decodeWithDelta(dec);
    }
    store(out, t_);
    return out + 8;
}

void GpsTime11V1::decodeWithDelta(ArithDecoder& dec) {
    // 510 is a raw 64-bit time, 511 an unchanged time; anything else is a delta.
    U32 s = dec.decodeSymbol(multi_[0]);
    if (s == 510) {
        t_ = dec.readInt64();
        return;
    }
    if (s == 511) return;  // unchanged
    I32 delta;
    if (s == 1) {
        delta = ic_.decode(dec, d_, 1);
        d_ = delta;
        e_ = 0;
    } else if (s == 0) {
        // Predicted from a quarter of `d_`, truncated toward zero (-7 / 4 is -1), and counted as
        // an outlier.
        delta = ic_.decode(dec, d_ / 4, 2);
        extreme(delta);
    } else {
        // Contexts go by multiplier: 2..9 use 3, 10..49 use 4, 50..509 use 5. Of these, only 509
        // counts as an outlier.
        U32 context = s < 10 ? 3 : s < 50 ? 4 : 5;
        delta = ic_.decode(dec, times(s, d_), context);
        if (s == 509) extreme(delta);
    }
    t_ += static_cast<U64>(static_cast<I64>(delta));
}

void GpsTime11V1::extreme(I32 delta) {
    if (++e_ > 3) {
        d_ = delta;
        e_ = 0;
    }
}

}  // namespace lasread::detail
