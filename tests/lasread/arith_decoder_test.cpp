// SPDX-License-Identifier: MIT
// Properties of the decoding primitives: the bounded byte source, and the symbol search of the
// arithmetic decoder against a brute-force search of the model's distribution.

#include <random>

#include <gtest/gtest.h>

#include "lasread/detail/arith_decoder.h"
#include "lasread/detail/int_decoder.h"

namespace {

using namespace lasread::detail;
using lasread::U32;
using lasread::U8;

TEST(ByteSource, YieldsZerosAndFailsPastTheEnd) {
    const U8 data[2] = {7, 9};
    ByteSource s = ByteSource::memory(data, sizeof data);
    EXPECT_EQ(s.next(), 7);
    EXPECT_EQ(s.next(), 9);
    EXPECT_FALSE(s.failed());
    EXPECT_EQ(s.next(), 0);
    EXPECT_TRUE(s.failed());
    EXPECT_EQ(s.next(), 0);
    EXPECT_TRUE(s.failed());  // sticky
}

TEST(ByteSource, StreamStopsAtItsLimitNotAtTheFileEnd) {
    std::vector<U8> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<U8>(i);
    auto in = FileStream::openMemory(data.data(), data.size());
    ASSERT_TRUE(in->seek(10));
    ByteSource s = ByteSource::stream(*in, 5);
    for (U8 want = 10; want < 15; ++want) EXPECT_EQ(s.next(), want);
    EXPECT_EQ(s.unread(), 0u);
    EXPECT_EQ(s.streamPosition(), 15u);
    s.next();
    EXPECT_TRUE(s.failed());
}

// The largest s with dist[s] * (length >> 15) <= value, by walking every symbol.
U32 BruteForceSymbol(const SymbolModel& m, U32 value, U32 length) {
    U32 s = 0;
    for (U32 k = 0; k < m.symbols(); ++k) {
        if (m.dist_[k] * (length >> 15) <= value) s = k;
    }
    return s;
}

// Both search paths (bisection up to 16 symbols, table above) pick the brute-force symbol, also
// after the model has adapted to a skewed distribution.
TEST(ArithDecoder, SymbolSearchMatchesBruteForce) {
    for (U32 n : {2u, 3u, 13u, 16u, 17u, 33u, 64u, 128u, 256u, 515u, 516u}) {
        std::mt19937 rng(n);
        SymbolModel m(n);
        m.reset();
        for (int i = 0; i < 4000; ++i) {
            U32 value = static_cast<U32>(rng());
            U8 start[4] = {U8(value >> 24), U8(value >> 16), U8(value >> 8), U8(value)};
            ArithDecoder dec(ByteSource::memory(start, sizeof start));
            dec.start();
            U32 want = BruteForceSymbol(m, value, 0xFFFFFFFFu);
            ASSERT_EQ(dec.decodeSymbol(m), want) << n << " symbols, value " << value << ", round " << i;
        }
    }
}

// Below 32 bits, whatever the stream holds, decoded values wrap into [0, 2^bits).
TEST(IntDecoder, ValuesWrapToTheirBitWidth) {
    for (U32 bits : {8u, 16u}) {
        std::mt19937 rng(bits);
        std::vector<U8> noise(4096);
        for (U8& b : noise) b = static_cast<U8>(rng());
        ArithDecoder dec(ByteSource::memory(noise.data(), noise.size()));
        dec.start();
        IntDecoder ic(bits, 2);
        ic.reset();
        for (int i = 0; i < 1000; ++i) {
            lasread::I32 v = ic.decode(dec, static_cast<lasread::I32>(rng()), i & 1);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, 1 << bits);
        }
    }
}

}  // namespace
