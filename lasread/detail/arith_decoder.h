// SPDX-License-Identifier: MIT
#pragma once
// The LAZ range decoder (32-bit, FastAC design): bits, modelled symbols and raw bit fields.
// Everything is inline: this is the innermost loop of LAZ decoding.

#include <algorithm>

#include "lasread/detail/byte_source.h"
#include "lasread/detail/models.h"
#include "lasread/las_types.h"

namespace lasread::detail {

// Keeps `value_`, the offset inside the current interval, and `length_`, the interval's width.
// Each decode narrows `length_`, and `renormalise()` shifts in bytes from `src_` whenever it drops
// below 2^24. `start()` must run before any decode.
class ArithDecoder {
public:
    ArithDecoder() = default;
    explicit ArithDecoder(const ByteSource& source) : src_(source) {}

    // Reads the 4 start-up bytes, most significant first.
    void start() {
        length_ = 0xFFFFFFFFu;
        value_ = U32{src_.next()} << 24;
        value_ |= U32{src_.next()} << 16;
        value_ |= U32{src_.next()} << 8;
        value_ |= U32{src_.next()};
    }
    bool failed() const { return src_.failed(); }
    ByteSource& source() { return src_; }
    const ByteSource& source() const { return src_; }

    U32 decodeBit(BitModel& m) {
        // `p0_` is the zero probability on a 2^13 scale, so `x` is the zero part of the interval.
        // For a fresh model (4096) and a full length, `x` = 4096 * 0x7FFFF, about half of it.
        U32 x = m.p0_ * (length_ >> 13);
        U32 bit = value_ >= x;
        if (bit) {
            value_ -= x;
            length_ -= x;
        } else {
            length_ = x;
            ++m.zeroCount_;
        }
        if (length_ < kMinLength) renormalise();
        // The model adapts only every `countdown_` bits, not after each one.
        if (--m.countdown_ == 0) m.update();
        return bit;
    }

    U32 decodeSymbol(SymbolModel& m) {
        U32 s, x, y = length_;
        // `dist_` holds cumulative frequencies on a 2^15 scale, so `length_` becomes the size of
        // one unit. `y` keeps the old width as the upper end of the last symbol.
        length_ >>= 15;
        if (m.table_) {
            // `dv` is `value_` on the 2^15 scale. The bucket `t` bounds the symbols to search to
            // `s` .. `table_[t + 1]`.
            U32 dv = value_ / length_;
            // Only corrupt input puts dv past the table; clamping keeps the lookup in bounds.
            U32 t = std::min(dv >> m.tableShift_, m.tableSize_);
            s = m.table_[t];
            U32 hi = m.table_[t + 1] + 1;
            // Finds the largest `k` whose `dist_[k]` is not above `dv`.
            while (hi > s + 1) {
                U32 k = (s + hi) >> 1;
                if (m.dist_[k] > dv) hi = k;
                else s = k;
            }
            x = m.dist_[s] * length_;
            // The last symbol keeps `y` as the full old width, so the rounding leftover goes to
            // it.
            if (s != m.lastSymbol_) y = m.dist_[s + 1] * length_;
        } else {
            // Without a table, this binary search spans all symbols: `x` ends as the largest bound
            // not above `value_`, `y` as the smallest bound above it. The loop stops once `hi` is
            // `s + 1`.
            x = s = 0;
            U32 hi = m.symbols_;
            U32 k = hi >> 1;
            do {
                U32 z = length_ * m.dist_[k];
                if (z > value_) {
                    hi = k;
                    y = z;
                } else {
                    s = k;
                    x = z;
                }
            } while ((k = (s + hi) >> 1) != s);
        }
        value_ -= x;
        length_ = y - x;
        if (length_ < kMinLength) renormalise();
        // The per-symbol counts feed the next `update()`.
        ++m.count_[s];
        if (--m.countdown_ == 0) m.update();
        return s;
    }

    // 1 <= bits <= 32 unmodelled bits.
    U32 readBits(U32 bits) {
        // Wider fields come as the low 16 bits first, then the rest.
        if (bits > 19) {
            U32 low = readBits(16);
            return (readBits(bits - 16) << 16) | low;
        }
        // Splits the interval into 2^bits equal parts; `s` is the index of the part that holds
        // `value_`.
        length_ >>= bits;
        U32 s = value_ / length_;
        value_ -= s * length_;
        if (length_ < kMinLength) renormalise();
        return s;
    }
    U32 readInt() {
        U32 low = readBits(16);
        return (readBits(16) << 16) | low;
    }
    U64 readInt64() {
        U64 low = readInt();
        return (U64{readInt()} << 32) | low;
    }

private:
    // With at least 2^24, `length_ >> 15` is at least 2^9, so the division in `decodeSymbol` never
    // divides by zero.
    static constexpr U32 kMinLength = 1u << 24;

    void renormalise() {
        do {
            value_ = (value_ << 8) | src_.next();
            length_ <<= 8;
        } while (length_ < kMinLength);
    }

    ByteSource src_;
    U32 value_ = 0;
    U32 length_ = 0xFFFFFFFFu;
};

}  // namespace lasread::detail
