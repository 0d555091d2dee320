// SPDX-License-Identifier: MIT
#pragma once
// Predictors shared by the POINT10 and POINT14 codecs: the streaming "median of five" (really a
// cheap running estimate, bit-exact as the format defines it) and the return-number tables.

#include <cstdlib>

#include "lasread/las_types.h"

namespace lasread::detail {

class StreamingMedian5 {
public:
    I32 get() const { return a_[2]; }
    // The comparisons are strict on purpose: ties must fall exactly as the encoder's did.
    void add(I32 v) {
        if (up_) {
            if (v < a_[2]) {
                a_[4] = a_[3];
                a_[3] = a_[2];
                if (v < a_[0]) {
                    a_[2] = a_[1];
                    a_[1] = a_[0];
                    a_[0] = v;
                } else if (v < a_[1]) {
                    a_[2] = a_[1];
                    a_[1] = v;
                } else {
                    a_[2] = v;
                }
            } else {
                if (v < a_[3]) {
                    a_[4] = a_[3];
                    a_[3] = v;
                } else {
                    a_[4] = v;
                }
                up_ = false;
            }
        } else {
            if (a_[2] < v) {
                a_[0] = a_[1];
                a_[1] = a_[2];
                if (a_[4] < v) {
                    a_[2] = a_[3];
                    a_[3] = a_[4];
                    a_[4] = v;
                } else if (a_[3] < v) {
                    a_[2] = a_[3];
                    a_[3] = v;
                } else {
                    a_[2] = v;
                }
            } else {
                if (a_[1] < v) {
                    a_[0] = a_[1];
                    a_[1] = v;
                } else {
                    a_[0] = v;
                }
                up_ = true;
            }
        }
    }

private:
    I32 a_[5] = {};
    bool up_ = true;
};

// POINT10: context m of (number of returns n, return number r), indexed [n][r].
inline constexpr U8 kReturnMap8[8][8] = {
    {15, 14, 13, 12, 11, 10, 9, 8},  {14, 0, 1, 3, 6, 10, 10, 9},  {13, 1, 2, 4, 7, 11, 11, 10},
    {12, 3, 4, 5, 8, 12, 12, 11},    {11, 6, 7, 8, 9, 13, 13, 12}, {10, 10, 11, 12, 13, 14, 14, 13},
    {9, 10, 11, 12, 13, 14, 15, 14}, {8, 9, 10, 11, 12, 13, 14, 15},
};

// POINT14: context m (0..5) of (n, r), indexed [n][r].
inline constexpr U8 kReturnMap6[16][16] = {
    {0, 1, 2, 3, 4, 5, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5}, {1, 0, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {2, 1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3}, {3, 3, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {4, 3, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {5, 3, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {3, 3, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {4, 3, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4, 4},
    {4, 3, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4, 4}, {5, 3, 4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4, 4},
    {5, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 4}, {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 4, 4, 4},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 4, 4}, {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 4},
    {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5}, {5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5},
};

// Both codecs' return "level": |n - r|, at most 7.
inline U32 returnLevel(U32 n, U32 r) {
    U32 l = n > r ? n - r : r - n;
    return l < 7 ? l : 7;
}

// Context offset from a corrector bit length: k rounded down to even, capped.
inline U32 evenCapped(U32 k, U32 cap) { return k < cap ? (k & ~1u) : cap; }

}  // namespace lasread::detail
