// SPDX-License-Identifier: MIT
#pragma once
// Predictors shared by the POINT10 and POINT14 codecs: the streaming "median of five" (really a
// cheap running estimate, bit-exact as the format defines it) and the return-number tables.

#include <algorithm>
#include <cstdlib>

#include "lasread/las_types.h"

namespace lasread::detail {

class StreamingMedian5 {
  public:
    I32 Get() const { return a_[2]; }
    // The format's rules, with strict comparisons so that ties fall exactly as the encoder's did,
    // come down to: moving up, v is sorted into a0..a3 and a4 dropped; moving down, v is sorted
    // into a1..a4 and a0 dropped. The direction turns to down when v lands at or above a2 (above,
    // when already down) and back up otherwise. Written without branches: the side v
    // lands on is a coin toss per point, and branches on it mispredicted about twice per value.
    void Add(I32 v) {
        const bool up = up_;
        const I32* b = a_ + (up ? 0 : 1);  // the four values v joins
        const I32 b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
        up_ = (v < a_[2]) | (!up & (v == a_[2]));
        a_[0] = Pick(v < b0, v, b0);
        a_[1] = Pick(v < b0, b0, Pick(v < b1, v, b1));
        a_[2] = Pick(v < b1, b1, Pick(v < b2, v, b2));
        a_[3] = Pick(v < b2, b2, Pick(v < b3, v, b3));
        a_[4] = Pick(v < b3, b3, v);
    }

  private:
    // c ? a : b without a branch (compilers turn the plain forms here into branches).
    static I32 Pick(bool c, I32 a, I32 b) {
        const U32 mask = 0u - static_cast<U32>(c);
        return static_cast<I32>(static_cast<U32>(b) ^
                                ((static_cast<U32>(a) ^ static_cast<U32>(b)) & mask));
    }

    I32 a_[5] = {};
    bool up_ = true;
};

// POINT10: context m of (number of returns n, return number r), indexed [n][r].
inline constexpr U8 kReturnMap8[8][8] = {
    {15, 14, 13, 12, 11, 10, 9, 8},  {14, 0, 1, 3, 6, 10, 10, 9},
    {13, 1, 2, 4, 7, 11, 11, 10},    {12, 3, 4, 5, 8, 12, 12, 11},
    {11, 6, 7, 8, 9, 13, 13, 12},    {10, 10, 11, 12, 13, 14, 14, 13},
    {9, 10, 11, 12, 13, 14, 15, 14}, {8, 9, 10, 11, 12, 13, 14, 15},
};

// POINT14: context m (0..5) of (n, r), indexed [n][r].
inline constexpr U8 kReturnMap6[16][16] = {
    {0, 1, 2, 3, 4, 5, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5},
    {1, 0, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {2, 1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3},
    {3, 3, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {4, 3, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {5, 3, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {3, 3, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {4, 3, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4},
    {4, 3, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4},
    {5, 3, 4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4},
    {5, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 4, 4, 4},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 4, 4},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 4},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5},
};

// Both codecs' return "level": |n - r|, at most 7.
inline U32 ReturnLevel(U32 n, U32 r) {
    U32 l = n > r ? n - r : r - n;
    return l < 7 ? l : 7;
}

// Context offset from a corrector bit length: k rounded down to even, capped.
inline U32 EvenCapped(U32 k, U32 cap) {
    return k < cap ? (k & ~1u) : cap;
}

}  // namespace lasread::detail
