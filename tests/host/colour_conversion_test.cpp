// SPDX-License-Identifier: MIT
// The host's colour conversion: the tabulated 16-bit values give the curves' own results.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host_fixture.h"

namespace {

using ColourConversionTest = HostTest;

// The sRGB encoding curve: values up to 0.0031308 are scaled by 12.92, larger ones take
// 1.055·c^(1/2.4)−0.055, so 0.001 gives 0.01292.
Float Srgb(Float c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
// The inverse, decoding curve: values up to 0.04045 are divided by 12.92, larger ones take
// ((c+0.055)/1.055)^2.4.
Float Linear(Float c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Results are compared as bit patterns, so a result one step off fails and −0.0 is told apart from
// 0.0.
std::uint64_t Bits(Float v) {
    return std::bit_cast<std::uint64_t>(v);
}

TEST_F(ColourConversionTest, GivesTheCurvesBitForBit) {
    // Each value goes into all three channels, and the three results must agree bit for bit before
    // x is returned.
    auto convert = [&](Float c, Int32 mode) {
        Vector in(c, c, c), out;
        host->Table()->render.transformColor(&in, mode, &out);
        EXPECT_TRUE(Bits(out.x) == Bits(out.y) && Bits(out.y) == Bits(out.z)) << c;
        return out.x;
    };
    struct Mode {
        Int32 mode;
        Float (*curve)(Float);
    };
    for (Mode m : {Mode{1, Srgb}, Mode{2, Linear}}) {
        int wrong = 0;
        // Every step k/65535 a 16-bit colour word can give is tried, and mismatches are counted so
        // a broken mode reports once rather than 65536 times.
        for (int k = 0; k <= 65535; ++k) {
            Float c = k / 65535.0;
            wrong += Bits(convert(c, m.mode)) != Bits(m.curve(c));
        }
        EXPECT_EQ(wrong, 0) << "mode " << m.mode;
        // Values no colour word gives go to the curve as well.
        for (Float c : {-0.0, 0.5, 1e-9, 0.25 + 1e-12, std::nextafter(1.0, 2.0), 1.5, -0.2, 2.0,
                        std::numeric_limits<Float>::infinity()})
            EXPECT_EQ(Bits(convert(c, m.mode)), Bits(m.curve(c))) << c << " mode " << m.mode;
        // A NaN input must give a NaN, checked by value class since bit patterns need not match.
        EXPECT_TRUE(std::isnan(convert(std::nan(""), m.mode)));
    }
    // Mode 0 passes the value through unchanged.
    EXPECT_EQ(Bits(convert(0.3, 0)), Bits(0.3));
}

}  // namespace
