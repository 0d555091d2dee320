// SPDX-License-Identifier: MIT
// The scene-file stream: value kinds, arrays, end of data and refusals.

#include "headless/stream.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "sdk/nodes.h"

namespace {

using headless::ScratchStream;
using headless::StreamControl;
using StreamTest = HostTest;

// Writes one value of each kind and reads them back in the same order, each read through the
// method that matches its write, so a mismatch anywhere fails the chain.
TEST_F(StreamTest, EveryKindRoundTrips) {
    ScratchStream w = ScratchStream::ForWriting();
    HyperFile* hf = w.hf();
    Matrix m;
    m.off = Vector(1, 2, 3);
    float floats[3] = {1.5f, -2.0f, 3.25f};
    UInt16 words[2] = {65535, 7};
    // The && chain stops at the first refused write; each array write names the element code, the
    // element size in bytes and the element count, and its read must give the same three.
    ASSERT_TRUE(hf->WriteInt32(-5) && hf->WriteUInt16(65000) && hf->WriteFloat(0.1) &&
                hf->WriteFloat64(0.2) && hf->WriteVector(Vector(1, 2, 3)) &&
                hf->WriteVector64(Vector(4, 5, 6)) && hf->WriteMatrix64(m) &&
                hf->WriteArray(floats, HYPERFILEARRAY_FLOAT32, 4, 3) &&
                hf->WriteArray(words, HYPERFILEARRAY_WORD, 2, 2));

    // The reader works over a copy of exactly the bytes the writer produced.
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    hf = r.hf();
    Int32 i = 0;
    UInt16 word = 0;
    Float a = 0, b = 0;
    Vector v1, v2;
    Matrix m2;
    float f2[3] = {};
    UInt16 w2[2] = {};
    ASSERT_TRUE(hf->ReadInt32(&i) && hf->ReadUInt16(&word) && hf->ReadFloat(&a) &&
                hf->ReadFloat64(&b) && hf->ReadVector(&v1) && hf->ReadVector64(&v2) &&
                hf->ReadMatrix64(&m2) && hf->ReadArray(f2, HYPERFILEARRAY_FLOAT32, 4, 3) &&
                hf->ReadArray(w2, HYPERFILEARRAY_WORD, 2, 2));
    EXPECT_EQ(i, -5);
    EXPECT_EQ(word, 65000);
    // The exact comparison expects the plain real 0.1 back unchanged, not rounded to single
    // precision.
    EXPECT_EQ(a, 0.1);
    EXPECT_EQ(b, 0.2);
    EXPECT_EQ(v1, Vector(1, 2, 3));
    EXPECT_EQ(v2, Vector(4, 5, 6));
    EXPECT_EQ(m2, m);
    EXPECT_EQ(f2[2], 3.25f);
    EXPECT_EQ(w2[0], 65535);
    // No bytes left shows the reads used up everything that was written.
    EXPECT_EQ(hf->GetRemainingBytes(), 0);
}

TEST_F(StreamTest, ReaderMustAskForTheWrittenKind) {
    ScratchStream w = ScratchStream::ForWriting();
    w.hf()->WriteFloat(1.0);  // the plain real ...
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    Float v = 42.0;
    EXPECT_FALSE(r.hf()->ReadFloat64(&v));  // ... is not the double-precision one
    EXPECT_EQ(v, 42.0);                     // a failed read writes nothing
    EXPECT_FALSE(r.hf()->ReadFloat(&v));    // the first failure sticks
}

// The written array is FLOAT32, four bytes each, four elements; each case changes just one of the
// three, and both a smaller and a larger count are refused.
TEST_F(StreamTest, ArraysMustMatchCodeSizeAndCount) {
    float floats[4] = {};
    ScratchStream w = ScratchStream::ForWriting();
    w.hf()->WriteArray(floats, HYPERFILEARRAY_FLOAT32, 4, 4);
    struct Case {
        Int32 code, size;
        Int64 count;
    } cases[] = {{HYPERFILEARRAY_WORD, 4, 4},
                 {HYPERFILEARRAY_FLOAT32, 2, 4},
                 {HYPERFILEARRAY_FLOAT32, 4, 3},
                 {HYPERFILEARRAY_FLOAT32, 4, 5}};
    for (const Case& c : cases) {
        ScratchStream r = ScratchStream::ForReading(w.Bytes());
        // Eight floats give room for the largest count asked for, five.
        float out[8] = {};
        EXPECT_FALSE(r.hf()->ReadArray(out, c.code, c.size, c.count))
            << c.code << " " << c.size << " " << c.count;
    }
}

TEST_F(StreamTest, ReadingPastTheEndFails) {
    ScratchStream w = ScratchStream::ForWriting();
    w.hf()->WriteInt32(1);
    std::vector<std::uint8_t> bytes = w.Bytes();
    bytes.pop_back();  // cut the last byte
    ScratchStream r = ScratchStream::ForReading(bytes);
    Int32 v = 9;
    EXPECT_FALSE(r.hf()->ReadInt32(&v));
    EXPECT_EQ(v, 9);
    // A stream over no bytes at all refuses the very first read.
    ScratchStream empty = ScratchStream::ForReading({});
    EXPECT_FALSE(empty.hf()->ReadInt32(&v));
}

TEST_F(StreamTest, HugeArrayHeaderNeverReadsPastTheData) {
    // An array header that claims 2^40 elements, followed by 8 bytes.
    std::vector<std::uint8_t> bytes = {0x10, 5, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    bytes.resize(bytes.size() + 8);
    ScratchStream r = ScratchStream::ForReading(bytes);
    float out[2];
    // The read asks for the full count the header claims, so only the eight bytes that follow can
    // refuse it; out has room for just those eight bytes.
    EXPECT_FALSE(r.hf()->ReadArray(out, HYPERFILEARRAY_FLOAT32, 4, Int64{1} << 40));
}

TEST_F(StreamTest, TheNthValueCanBeRefused) {
    ScratchStream w = ScratchStream::ForWriting();
    // The count covers values handled after this call, so the fourth write here is the one
    // refused.
    StreamControl::RefuseNth(4);
    HyperFile* hf = w.hf();
    EXPECT_TRUE(hf->WriteInt32(1));
    EXPECT_TRUE(hf->WriteInt32(2));
    EXPECT_TRUE(hf->WriteInt32(3));
    EXPECT_FALSE(hf->WriteInt32(4));
    EXPECT_FALSE(hf->WriteInt32(5));  // the stream stays failed
    EXPECT_TRUE(w.Failed());

    ScratchStream w2 = ScratchStream::ForWriting();
    for (int k = 0; k < 3; ++k) w2.hf()->WriteInt32(k);
    // Set again before reading, the count starts over: the first read succeeds and the second is
    // refused.
    StreamControl::RefuseNth(2);
    ScratchStream r = ScratchStream::ForReading(w2.Bytes());
    Int32 v = 0;
    EXPECT_TRUE(r.hf()->ReadInt32(&v));
    EXPECT_FALSE(r.hf()->ReadInt32(&v));
}

}  // namespace
