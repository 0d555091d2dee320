// SPDX-License-Identifier: MIT
#pragma once
// The LAZ range decoder (32-bit, FastAC design): bits, modelled symbols and raw bit fields.
// Everything is inline: this is the innermost loop of LAZ decoding.

#include <algorithm>
#include <bit>

#include "detail/byte_source.h"
#include "detail/models.h"
#include "lasread/las_types.h"

// The decoder's calls are forced inline: they run 20-30 times per point and a call costs about
// as much as the arithmetic itself. The item decoders copy the decoder into a local for their
// symbols and back when done: as long as nothing takes the local's address (everything it is
// passed to is inlined), its state stays in registers, where a decoder reached through a
// reference had to be reloaded from memory after every store into a model.
#define LASREAD_HOT [[gnu::always_inline]] inline

namespace lasread::detail {

class ArithDecoder {
  public:
    ArithDecoder() = default;
    explicit ArithDecoder(const ByteSource& source) : src_(source) {}

    // Reads the 4 start-up bytes, most significant first.
    void Start() {
        length_ = 0xFFFFFFFFu;
        value_ = U32{src_.Next()} << 24;
        value_ |= U32{src_.Next()} << 16;
        value_ |= U32{src_.Next()} << 8;
        value_ |= U32{src_.Next()};
    }
    bool Failed() const { return src_.Failed(); }
    // Whether the state after a stream's last symbol is the one an encoder's final flush leaves:
    // the code it writes lies at most 2^24 above the interval's base (just below 2^23 above it
    // for an interval of 2^25 or less), its lower bytes zero.
    bool AtFlushedEnd() const {
        if (length_ > 2 * kMinLength) return value_ <= kMinLength;
        return value_ > (kMinLength >> 1) - (1u << 16) && value_ <= kMinLength >> 1;
    }
    ByteSource& Source() { return src_; }
    const ByteSource& Source() const { return src_; }

    LASREAD_HOT U32 DecodeBit(BitModel& m) {
        U32 x = m.p0 * (length_ >> 13);
        U32 bit = value_ >= x;
        if (bit) {
            value_ -= x;
            length_ -= x;
        } else {
            length_ = x;
            ++m.zeroCount;
        }
        Renormalise();
        if (--m.countdown == 0) m.Update();
        return bit;
    }

    // The symbol is the largest s with dist[s] * (length >> 15) <= value, i.e. dist[s] <= dv for
    // dv = value / (length >> 15). The lookup table bounds it to table[t] .. table[t + 1]. Those
    // are equal or adjacent for about 19 symbols in 20: then the bounds of both candidates load
    // at once and one comparison picks (as a branch it is mostly right, and a right guess lets
    // the next symbol start before the comparison is done). Wider buckets are searched by halving.
    LASREAD_HOT U32 DecodeSymbol(SymbolModel& m) {
        const U32 last = m.lastSymbol;
        const U32 fullLength = length_;
        length_ >>= 15;
        U32 dv = value_ / length_;
        // Only corrupt input puts dv past the table; clamping keeps the lookup in bounds.
        U32 t = std::min(dv >> m.tableShift, m.tableSize);
        U32 s = m.table[t];
        const U32 hi = m.table[t + 1];
        U32 x, y;
        if (hi > s + 1) [[unlikely]] {
            s = SearchBucket(m, s, hi, dv);
            x = m.dist[s] * length_;
            y = s == last ? fullLength : m.dist[s + 1] * length_;
        } else {
            const U32 atLo = m.dist[s], atHi = m.dist[hi];
            const U32 aboveHi = hi == last ? fullLength : m.dist[hi + 1] * length_;
            const bool isHi = atHi <= dv;
            s = isHi ? hi : s;
            x = (isHi ? atHi : atLo) * length_;
            y = isHi ? aboveHi : atHi * length_;
        }
        value_ -= x;
        length_ = y - x;
        Renormalise();
        ++m.count[s];
        if (--m.countdown == 0) m.Update();
        return s;
    }

    // 1 <= bits <= 32 unmodelled bits.
    LASREAD_HOT U32 ReadBits(U32 bits) {
        if (bits > 19) {
            U32 low = ReadShortBits(16);
            return (ReadShortBits(bits - 16) << 16) | low;
        }
        return ReadShortBits(bits);
    }
    LASREAD_HOT U32 ReadInt() {
        U32 low = ReadShortBits(16);
        return (ReadShortBits(16) << 16) | low;
    }
    LASREAD_HOT U64 ReadInt64() {
        U64 low = ReadInt();
        return (U64{ReadInt()} << 32) | low;
    }

  private:
    static constexpr U32 kMinLength = 1u << 24;

    // The largest s in lo .. hi with dist[s] <= dv, given dist[lo] <= dv.
    static U32 SearchBucket(const SymbolModel& m, U32 lo, U32 hi, U32 dv) {
        U32 s = lo;
        for (U32 width = hi + 1 - lo; width > 1; width -= width >> 1) {
            U32 k = std::min(s + (width >> 1), m.lastSymbol);
            s = m.dist[k] <= dv ? k : s;
        }
        return s;
    }

    // 1 <= bits <= 19: the quotient still fits the range.
    LASREAD_HOT U32 ReadShortBits(U32 bits) {
        length_ >>= bits;
        U32 s = value_ / length_;
        value_ -= s * length_;
        Renormalise();
        return s;
    }

    // Brings length back to at least 2^24 with 0 to 3 new bytes. Whether any are needed is a
    // coin toss per symbol, so with 4 bytes in the window all are taken without a branch.
    LASREAD_HOT void Renormalise() {
        // Bytes needed: 0 from 2^24 up, 1 from 2^16, 2 from 2^8, 3 below (0 included).
        U32 n = static_cast<U32>(std::countl_zero(length_ | 1u)) >> 3;
        if (src_.Buffered() >= 4) [[likely]] {
            U32 shift = 8 * n;
            value_ =
                static_cast<U32>(((U64{value_} << 32 | src_.PeekBigEndian32()) << shift) >> 32);
            length_ <<= shift;
            src_.Skip(n);
            return;
        }
        for (; n > 0; --n) {
            value_ = (value_ << 8) | src_.Next();
            length_ <<= 8;
        }
    }

    ByteSource src_;
    U32 value_ = 0;
    U32 length_ = 0xFFFFFFFFu;
};

}  // namespace lasread::detail
