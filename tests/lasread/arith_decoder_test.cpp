// SPDX-License-Identifier: MIT
// Properties of the decoding primitives: the bounded byte source, the symbol search of the
// arithmetic decoder against a brute-force search of the model's distribution, and the
// streaming median against the format's rules.

#include "detail/arith_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "detail/int_decoder.h"
#include "detail/streaming_median.h"

namespace {

using namespace lasread::detail;
using lasread::U32;
using lasread::U8;

TEST(ByteSource, YieldsZerosAndFailsPastTheEnd) {
    const U8 data[2] = {7, 9};
    ByteSource s = ByteSource::Memory(data, sizeof data);
    EXPECT_EQ(s.Next(), 7);
    EXPECT_EQ(s.Next(), 9);
    EXPECT_FALSE(s.Failed());
    EXPECT_EQ(s.Next(), 0);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.Next(), 0);
    EXPECT_TRUE(s.Failed());  // sticky
}

TEST(ByteSource, StreamStopsAtItsLimitNotAtTheFileEnd) {
    std::vector<U8> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<U8>(i);
    auto in = FileStream::OpenMemory(data.data(), data.size());
    ASSERT_TRUE(in->Seek(10));
    ByteSource s = ByteSource::Stream(*in, 5);
    for (U8 want = 10; want < 15; ++want) EXPECT_EQ(s.Next(), want);
    EXPECT_EQ(s.Unread(), 0u);
    EXPECT_EQ(s.StreamPosition(), 15u);
    s.Next();
    EXPECT_TRUE(s.Failed());
}

// The largest s with dist[s] * (length >> 15) <= value, by walking every symbol.
U32 BruteForceSymbol(const SymbolModel& m, U32 value, U32 length) {
    U32 s = 0;
    for (U32 k = 0; k < m.Symbols(); ++k) {
        if (m.dist[k] * (length >> 15) <= value) s = k;
    }
    return s;
}

// Decodes one symbol of `m` from a decoder whose value is `value` (length 2^32 - 1).
U32 DecodeAt(SymbolModel& m, U32 value) {
    U8 start[4] = {U8(value >> 24), U8(value >> 16), U8(value >> 8), U8(value)};
    ArithDecoder dec(ByteSource::Memory(start, sizeof start));
    dec.Start();
    return dec.DecodeSymbol(m);
}

// The table-assisted search picks the brute-force symbol, for buckets of one or two candidates
// and for the wide buckets a skewed distribution crowds its rare symbols into.
TEST(ArithDecoder, SymbolSearchMatchesBruteForce) {
    for (bool skewed : {false, true}) {
        for (U32 n : {2u, 3u, 13u, 16u, 17u, 33u, 64u, 128u, 256u, 515u, 516u}) {
            std::mt19937 rng(n);
            SymbolModel m(n);
            m.Reset();
            // Values near 0 decode symbol 0, which then takes most of the range.
            for (int i = 0; skewed && i < 20000; ++i) DecodeAt(m, static_cast<U32>(rng()) >> 12);
            for (int i = 0; i < 4000; ++i) {
                U32 value = static_cast<U32>(rng());
                U32 want = BruteForceSymbol(m, value, 0xFFFFFFFFu);
                ASSERT_EQ(DecodeAt(m, value), want)
                    << n << " symbols, value " << value << ", round " << i << ", skewed " << skewed;
            }
        }
    }
}

// The streaming median against the format's rules, spelled out branch by branch, on values
// with many ties.
TEST(StreamingMedian5, FollowsTheFormatsRules) {
    struct Reference {
        lasread::I32 a[5] = {};
        bool up = true;
        void Add(lasread::I32 v) {
            if (up) {
                if (v < a[2]) {
                    a[4] = a[3], a[3] = a[2];
                    if (v < a[0]) {
                        a[2] = a[1], a[1] = a[0], a[0] = v;
                    } else if (v < a[1]) {
                        a[2] = a[1], a[1] = v;
                    } else {
                        a[2] = v;
                    }
                } else {
                    if (v < a[3]) {
                        a[4] = a[3], a[3] = v;
                    } else {
                        a[4] = v;
                    }
                    up = false;
                }
            } else {
                if (a[2] < v) {
                    a[0] = a[1], a[1] = a[2];
                    if (a[4] < v) {
                        a[2] = a[3], a[3] = a[4], a[4] = v;
                    } else if (a[3] < v) {
                        a[2] = a[3], a[3] = v;
                    } else {
                        a[2] = v;
                    }
                } else {
                    if (a[1] < v) {
                        a[0] = a[1], a[1] = v;
                    } else {
                        a[0] = v;
                    }
                    up = true;
                }
            }
        }
    };
    for (lasread::I32 spread : {3, 1000, 0x7FFFFFFF}) {
        std::mt19937 rng(static_cast<U32>(spread));
        std::uniform_int_distribution<lasread::I32> values(-spread, spread);
        StreamingMedian5 median;
        Reference want;
        for (int i = 0; i < 20000; ++i) {
            lasread::I32 v = values(rng);
            median.Add(v);
            want.Add(v);
            ASSERT_EQ(median.Get(), want.a[2]) << "spread " << spread << ", value " << i;
        }
    }
}

// Below 32 bits, whatever the stream holds, decoded values wrap into [0, 2^bits).
TEST(IntDecoder, ValuesWrapToTheirBitWidth) {
    for (U32 bits : {8u, 16u}) {
        std::mt19937 rng(bits);
        std::vector<U8> noise(4096);
        for (U8& b : noise) b = static_cast<U8>(rng());
        ArithDecoder dec(ByteSource::Memory(noise.data(), noise.size()));
        dec.Start();
        IntDecoder ic(bits, 2);
        ic.Reset();
        for (int i = 0; i < 1000; ++i) {
            lasread::I32 v = ic.Decode(dec, static_cast<lasread::I32>(rng()), i & 1);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, 1 << bits);
        }
    }
}

}  // namespace
