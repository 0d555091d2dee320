// SPDX-License-Identifier: MIT
// The store's scene-file form: value order and kinds, round trips through the host's
// stream and a real file, refused values and allocations, and hostile streams.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "glpoint.h"
#include "headless/stream.h"
#include "module_host.h"
#include "point_test_support.h"
#include "sdk/nodes.h"
#include "temp_dir.h"

namespace {

using headless::ScratchStream;
using headless::StreamControl;
using Bytes = std::vector<std::uint8_t>;
using PointStoreSceneTest = ModuleHostTest;

// Values of one block form: n, 4 arrays, 2 box corners, 4 reserved, 9 frame values, 9
// snapshot values.
constexpr int kBlockValues = 1 + 4 + 2 + 4 + 9 + 9;
// Position of the snapshot's matrix among a block's values, counting from 1. Before it come n, 4
// arrays, 2 corners, 4 reserved and 9 frame values, so 1+4+2+4+9+1 = 21. With the two leading
// counts it is the 23rd value of a one-block stream.
constexpr int kFirstSnapshotValue = 1 + 4 + 2 + 4 + 9 + 1;

// Odd bit patterns in every stored real, so that a conversion on the way shows.
void MarkBlock(PointBlock& block, Float seed) {
    // NaN and -0.0 defeat comparison with ==, so these values only prove a bit-exact copy where
    // they are compared byte by byte.
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    block.reserved[0] = 1 + seed;
    block.reserved[1] = -0.0;
    block.reserved[2] = 4.9e-324;
    block.reserved[3] = nan;
    block.frame.sourceMaxZ = -1e-310;
    // The code depends on the seed, so each block of a filled store carries a different one.
    block.frame.code = static_cast<UInt16>(31467 + seed);
    // A third ray origin of 1e300 lies beyond single-precision range, so any narrowing of the
    // snapshot's vectors would show.
    block.camera.rays[2].origin = Vector(seed, -seed, 1e300);
}

// Appends one test batch per listed count, seeded 0, 1, 2 and so on, and marks each block right
// after appending it. It finds that block as the last of group 0, since AppendBlock puts every
// block into the store's one group. ASSERT_EQ inside a void helper only leaves the helper.
void FillStore(PointStore& store, std::initializer_list<Int32> counts) {
    Float seed = 0;
    for (Int32 n : counts) {
        TestBatch batch(n, static_cast<Float32>(seed));
        ASSERT_EQ(store.AppendBlock(batch), 1);
        MarkBlock(*store.BlockAt(store.groups[0].blocks.GetCount() - 1), seed);
        seed += 1;
    }
}

// EXPECT rather than ASSERT, so that the bytes written up to a failure are still returned.
Bytes Written(const PointStore& store) {
    ScratchStream w = ScratchStream::ForWriting();
    EXPECT_EQ(store.WriteStore(w.hf()), 1);
    return w.Bytes();
}

// The bytes are taken by value and moved into the stream, so callers can pass a temporary such as
// Written(source).
Int32 ReadInto(PointStore& store, Bytes bytes) {
    ScratchStream r = ScratchStream::ForReading(std::move(bytes));
    return store.ReadStore(r.hf());
}

// Counts are asserted before indexing, so a shorter b stops the comparison instead of indexing
// past its end.
void ExpectSameStore(const PointStore& a, PointStore& b) {
    ASSERT_EQ(a.groups.GetCount(), b.groups.GetCount());
    for (Int32 g = 0; g < a.groups.GetCount(); ++g) {
        ASSERT_EQ(a.groups[g].blocks.GetCount(), b.groups[g].blocks.GetCount());
        for (Int32 i = 0; i < a.groups[g].blocks.GetCount(); ++i)
            ExpectSameStoredBlock(a.groups[g].blocks[i], b.groups[g].blocks[i]);
    }
}

// Reads a written one-block store back value by value through the raw stream calls. Any change of
// order, kind, element size or count in WriteStore fails here.
TEST_F(PointStoreSceneTest, BlockFormHasTheDocumentedOrderAndKinds) {
    PointStore store;
    FillStore(store, {2});
    PointBlock& block = *store.BlockAt(0);
    // Distinct reserved values 1 to 4 let the read order below show which slot was written where.
    for (int i = 0; i < 4; ++i) block.reserved[i] = i + 1;
    ScratchStream r = ScratchStream::ForReading(Written(store));
    HyperFile* hf = r.hf();
    Int32 g = 0, b = 0, n = 0;
    ASSERT_TRUE(hf->ReadInt32(&g) && hf->ReadInt32(&b) && hf->ReadInt32(&n));
    EXPECT_EQ(g, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(n, 2);
    Float32 floats[6];
    UInt16 words[6];
    // Two points give 6 components. Positions and normals are 6 Float32 of 4 bytes (24 bytes
    // each), colours are 6 words (12 bytes), and flags are 2 words, one per point (4 bytes).
    ASSERT_TRUE(hf->ReadArray(floats, HYPERFILEARRAY_FLOAT32, 4, 6));
    EXPECT_TRUE(SameArray(floats, block.positions, 24));
    ASSERT_TRUE(hf->ReadArray(floats, HYPERFILEARRAY_FLOAT32, 4, 6));
    EXPECT_TRUE(SameArray(floats, block.normals, 24));
    ASSERT_TRUE(hf->ReadArray(words, HYPERFILEARRAY_WORD, 2, 6));
    EXPECT_TRUE(SameArray(words, block.colours, 12));
    ASSERT_TRUE(hf->ReadArray(words, HYPERFILEARRAY_WORD, 2, 2));
    EXPECT_TRUE(SameArray(words, block.flags, 4));
    Vector lo, hi;
    ASSERT_TRUE(hf->ReadVector(&lo) && hf->ReadVector(&hi));
    EXPECT_EQ(lo, block.box.min);
    EXPECT_EQ(hi, block.box.max);
    for (Float expected : {1.0, 3.0, 2.0, 4.0}) {  // first, third, second, fourth
        Float v = 0;
        ASSERT_TRUE(hf->ReadFloat64(&v));
        EXPECT_EQ(v, expected);
    }
    const GeoFrame& f = block.frame;
    // Eight frame reals come before the UInt16 code. They are compared by bytes, so the subnormal
    // sourceMaxZ set by MarkBlock must come back bit-exact.
    for (Float expected : {f.sourceTop, f.sourceLeft, f.sourceBottom, f.sourceRight, f.sourceMinZ,
                           f.sourceMaxZ, f.scale, f.aspect}) {
        Float v = 0;
        ASSERT_TRUE(hf->ReadFloat(&v));  // the plain real, not the double-precision one
        EXPECT_TRUE(SameBytes(v, expected));
    }
    UInt16 code = 0;
    ASSERT_TRUE(hf->ReadUInt16(&code));
    EXPECT_EQ(code, f.code);
    Matrix m;
    // The snapshot's matrix and eight vectors are only read to reach the end. Zero remaining bytes
    // then shows that nothing follows the block.
    ASSERT_TRUE(hf->ReadMatrix64(&m));
    Vector v;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(hf->ReadVector64(&v));
    EXPECT_EQ(hf->GetRemainingBytes(), 0);
}

// An empty store writes just a zero group count. Reading that into a filled store succeeds and
// keeps its block, as the unchanged positions pointer shows.
TEST_F(PointStoreSceneTest, EmptyStoreWritesZeroAndReadingItChangesNothing) {
    PointStore empty;
    Bytes bytes = Written(empty);
    ScratchStream r = ScratchStream::ForReading(bytes);
    Int32 g = -1;
    ASSERT_TRUE(r.hf()->ReadInt32(&g));
    EXPECT_EQ(g, 0);
    EXPECT_EQ(r.hf()->GetRemainingBytes(), 0);

    PointStore store;
    FillStore(store, {3});
    const Float32* before = store.BlockAt(0)->positions;
    EXPECT_EQ(ReadInto(store, bytes), 1);
    EXPECT_EQ(store.BlockAt(0)->positions, before);
    EXPECT_EQ(store.TotalPointCount(), 3);
}

// The target's three blocks of 7, 1 and 1 points are replaced by the source's two. Reading leaves
// changed at 0, and the camera object, which is not part of the form, comes back null.
TEST_F(PointStoreSceneTest, TwoBlocksRoundTripThroughTheStreamAndReplaceWhatWasThere) {
    PointStore source;
    FillStore(source, {3, 5});
    source.BlockAt(1)->camera.cameraObject = reinterpret_cast<BaseObject*>(0x42);
    PointStore target;
    FillStore(target, {7, 1, 1});
    target.changed = 0;
    ASSERT_EQ(ReadInto(target, Written(source)), 1);
    ExpectSameStore(source, target);
    EXPECT_EQ(target.changed, 0);
    EXPECT_EQ(target.BlockAt(1)->camera.cameraObject, nullptr);  // never written
    // Two read allocations sit under tag 283, one per block. Tag 286 holds 2 bytes per point: 2 x
    // (3 + 5) = 16. Under tag 241 only the source's two appended blocks remain, so the target's
    // old arrays were released.
    EXPECT_EQ(host->Memory().Live("glpoint", 283).size(), 2u);
    EXPECT_EQ(
        host->Memory().Live("glpoint", 286)[0].bytes + host->Memory().Live("glpoint", 286)[1].bytes,
        16);
    EXPECT_EQ(host->Memory().Live("glpoint", 241).size(), 2u);  // the source's only
}

// The bytes go through std::ofstream and std::ifstream in binary mode. The last check writes the
// read-back store again and compares the result with the file's bytes.
TEST_F(PointStoreSceneTest, StoreRoundTripsThroughARealFileBitForBit) {
    PointStore source;
    FillStore(source, {4, 1, 6});
    // A second group, as only a scene file can hold.
    source.groups.Append();
    {
        TestBatch batch(2, 50);
        ASSERT_EQ(PointStore::FillBlock(*source.groups[1].blocks.Append(), batch), 1);
    }
    TempDir dir;
    std::string path = dir.File("store.bin");
    {
        Bytes bytes = Written(source);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PointStore target;
    ASSERT_EQ(ReadInto(target, bytes), 1);
    ExpectSameStore(source, target);
    EXPECT_EQ(Written(target), bytes);
}

// Reading rebuilds the box from the two stored corners, taking the smaller and larger value on
// each axis, and marks it valid in every case here. An invalid box is written as two zero corners,
// so it comes back valid at the origin.
TEST_F(PointStoreSceneTest, BoxComesBackSpanningTheStoredCorners) {
    struct Case {
        const char* name;
        BoundingBox box;
        Vector min, max;
    } cases[] = {
        {"invalid box writes zeros", BoundingBox(), Vector(), Vector()},
        {"swapped corners", BoundingBox{Vector(4, 5, 6), Vector(1, 2, 3), 1}, Vector(1, 2, 3),
         Vector(4, 5, 6)},
        {"mixed corners", BoundingBox{Vector(1, 5, 3), Vector(4, 2, 6), 1}, Vector(1, 2, 3),
         Vector(4, 5, 6)},
    };
    for (const Case& c : cases) {
        PointStore source, target;
        FillStore(source, {1});
        source.BlockAt(0)->box = c.box;
        ASSERT_EQ(ReadInto(target, Written(source)), 1) << c.name;
        const BoundingBox& box = target.BlockAt(0)->box;
        EXPECT_EQ(box.valid, 1) << c.name;
        EXPECT_EQ(box.min, c.min) << c.name;
        EXPECT_EQ(box.max, c.max) << c.name;
    }
}

TEST_F(PointStoreSceneTest, BlockWithoutPointsCannotBeWritten) {
    PointStore store;
    FillStore(store, {2});
    AppendRawBlock(store);
    ScratchStream w = ScratchStream::ForWriting();
    EXPECT_EQ(store.WriteStore(w.hf()), 0);
    // The writer stopped right after the empty block's count.
    ScratchStream r = ScratchStream::ForReading(w.Bytes());
    PointStore target;
    EXPECT_EQ(target.ReadStore(r.hf()), 0);
    EXPECT_EQ(target.BlockAt(0)->count, 2);
    EXPECT_EQ(target.BlockAt(1)->count, 0);
    EXPECT_EQ(r.hf()->GetRemainingBytes(), 0);
}

TEST_F(PointStoreSceneTest, EveryRefusedWriteFailsTheStore) {
    PointStore store;
    FillStore(store, {2});
    // Two counts plus the block's 29 values make 31 writes. Refusing any of them fails the store,
    // while a 32nd refusal never triggers and the write succeeds.
    const int values = 2 + kBlockValues;
    for (int refused = 1; refused <= values + 1; ++refused) {
        ScratchStream w = ScratchStream::ForWriting();
        StreamControl::RefuseNth(refused);
        EXPECT_EQ(store.WriteStore(w.hf()), refused > values ? 1 : 0) << refused;
        StreamControl::Reset();
    }
}

// Store form of one group with one block of n points, value by value; each part can be
// bent to make a damaged or hostile stream.
struct Form {
    // Counts written before the block; n is also the first of the block's own values.
    Int32 groups = 1, blocks = 1, n = 2;
    // Type code, element size and element count of each array, in the reader's order. For n = 2
    // the counts are 3 per point for the first three arrays and 1 per point for the last.
    struct Array {
        Int32 code, size;
        Int64 count;
    } arrays[4] = {{5, 4, 6}, {5, 4, 6}, {2, 2, 6}, {2, 2, 2}};
    int values = kBlockValues - 1;  // values after the three counts
};

// Writes each part of f in the reader's order while decrementing left, so f.values cuts the stream
// after that many block values. The arrays are zero bytes from a 64-byte buffer, larger than any
// array written here (at most 7 x 4 = 28 bytes).
Bytes WriteForm(const Form& f) {
    ScratchStream w = ScratchStream::ForWriting();
    HyperFile* hf = w.hf();
    hf->WriteInt32(f.groups);
    hf->WriteInt32(f.blocks);
    hf->WriteInt32(f.n);
    std::vector<std::uint8_t> data(64);
    int left = f.values;
    for (const Form::Array& a : f.arrays)
        if (left-- > 0) hf->WriteArray(data.data(), a.code, a.size, a.count);
    // Corners (0,0,0) and (1,1,1), so box.max reads back as (1,1,1).
    for (int i = 0; i < 2 && left-- > 0; ++i) hf->WriteVector(Vector(i, i, i));
    for (int i = 0; i < 4 && left-- > 0; ++i) hf->WriteFloat64(i);
    for (int i = 0; i < 8 && left-- > 0; ++i) hf->WriteFloat(i);
    if (left-- > 0) hf->WriteUInt16(1);
    // Only the matrix offset is set, to (1, 2, 3), which HandWrittenFormReads checks.
    if (left-- > 0) hf->WriteMatrix64(Matrix{Vector(1, 2, 3), Vector(), Vector(), Vector()});
    for (int i = 0; i < 8 && left-- > 0; ++i) hf->WriteVector64(Vector(i));
    return w.Bytes();
}

TEST_F(PointStoreSceneTest, HandWrittenFormReads) {
    PointStore store;
    ASSERT_EQ(ReadInto(store, WriteForm(Form{})), 1);
    EXPECT_EQ(store.TotalPointCount(), 2);
    EXPECT_EQ(store.BlockAt(0)->camera.matrix.off, Vector(1, 2, 3));
    EXPECT_EQ(store.BlockAt(0)->box.max, Vector(1, 1, 1));
}

// Here 4+2+4+9 = 19 values end the stream after the arrays, box, reserved values and frame. The
// block and its frame code, written as 1, are kept, and the camera keeps a fresh CameraSnapshot's
// values.
TEST_F(PointStoreSceneTest, StreamThatEndsAfterTheFrameStillReadsTheBlock) {
    Form f;
    f.values = 4 + 2 + 4 + 9;
    PointStore store;
    ASSERT_EQ(ReadInto(store, WriteForm(f)), 1);
    const PointBlock& block = *store.BlockAt(0);
    EXPECT_EQ(block.count, 2);
    EXPECT_EQ(block.frame.code, 1);
    EXPECT_EQ(block.camera.matrix, Matrix());
    EXPECT_TRUE(SameBytes(block.camera.rays, CameraSnapshot().rays));
}

// Each case starts from a three-block store. A zero group count leaves it untouched and a negative
// one empties it. Zero or negative blocks leave one empty group, and a point count of zero or
// below fails with one block of count 0.
TEST_F(PointStoreSceneTest, CountsAtOrBelowZero) {
    struct Case {
        const char* name;
        Int32 groups, blocks, n;
        Int32 result, groupsAfter, blocksAfter;  // blocksAfter: of the first group, -1 none
    } cases[] = {
        {"no groups leaves the store alone", 0, 1, 2, 1, 1, 3},
        {"negative groups empty the store", -1, 1, 2, 1, 0, -1},
        {"no blocks", 1, 0, 2, 1, 1, 0},
        {"negative blocks", 1, -5, 2, 1, 1, 0},
        {"a block without points fails", 1, 1, 0, 0, 1, 1},
        {"a negative point count fails", 1, 1, -3, 0, 1, 1},
    };
    for (const Case& c : cases) {
        PointStore store;
        FillStore(store, {1, 1, 1});
        Form f;
        f.groups = c.groups;
        f.blocks = c.blocks;
        f.n = c.n;
        EXPECT_EQ(ReadInto(store, WriteForm(f)), c.result) << c.name;
        ASSERT_EQ(store.groups.GetCount(), c.groupsAfter) << c.name;
        if (c.blocksAfter >= 0) {
            EXPECT_EQ(store.groups[0].blocks.GetCount(), c.blocksAfter) << c.name;
        }
        if (c.result == 0) {
            EXPECT_EQ(store.BlockAt(0)->count, 0) << c.name;
        }
    }
}

// Each case bends one array's code, element size or count, for example positions with 5 elements
// instead of 6, or flags with 1 instead of 2. Any such mismatch makes the read return 0.
TEST_F(PointStoreSceneTest, ArraysOfAnotherCodeSizeOrCountAreRefused) {
    struct Case {
        int array;
        Form::Array bent;
    } cases[] = {
        {0, {2, 4, 6}}, {0, {5, 2, 6}}, {0, {5, 4, 5}}, {1, {5, 4, 7}},
        {2, {5, 2, 6}}, {2, {2, 4, 6}}, {3, {2, 2, 6}}, {3, {2, 2, 1}},
    };
    for (const Case& c : cases) {
        Form f;
        f.arrays[c.array] = c.bent;
        PointStore store;
        EXPECT_EQ(ReadInto(store, WriteForm(f)), 0)
            << c.array << " " << c.bent.code << " " << c.bent.count;
    }
}

// Counts from a damaged or hostile file must not reach the allocator when the stream
// cannot hold that much: only a small multiple of the stream's size may be asked for,
// beside the first step of a group's block array.
TEST_F(PointStoreSceneTest, CountsLargerThanTheStreamAreRefusedBeforeAllocating) {
    const Int32 big = std::numeric_limits<Int32>::max();
    struct Case {
        const char* name;
        Int32 groups, blocks, n;
    } cases[] = {
        {"groups", big, 1, 2}, {"groups beyond the stream", 1000, 1, 2},
        {"blocks", 1, big, 2}, {"blocks beyond the stream", 1, 10, 2},
        {"points", 1, 1, big}, {"points beyond the stream", 1, 1, 20},
    };
    // Even small counts such as 1000 groups or 20 points are more than this short stream can hold.
    for (const Case& c : cases) {
        Form f;
        f.groups = c.groups;
        f.blocks = c.blocks;
        f.n = c.n;
        Bytes bytes = WriteForm(f);
        PointStore store;
        FillStore(store, {1});
        // Requests above the limit are refused and counted, so a RefusedCount of 0 shows the
        // reader turned each count away before asking for memory. The store's earlier block is
        // gone afterwards, and no tag 283 allocation remains.
        host->Memory().SetLimit(static_cast<Int64>(bytes.size()) * 3 + 32 * sizeof(PointBlock));
        EXPECT_EQ(ReadInto(store, bytes), 0) << c.name;
        EXPECT_EQ(host->Memory().RefusedCount(), 0) << c.name;
        host->Memory().Reset();
        EXPECT_EQ(store.TotalPointCount(), 0) << c.name;
        EXPECT_TRUE(host->Memory().Live("glpoint", 283).empty()) << c.name;
    }
}

TEST_F(PointStoreSceneTest, RefusedReadValues) {
    PointStore source;
    FillStore(source, {2});
    Bytes bytes = Written(source);
    const int values = 2 + kBlockValues;
    // The stream has 31 values. Value 4 is the first array, read after the block's allocations.
    // Value 23 is the snapshot's matrix, so a refusal there still yields the block but leaves the
    // default matrix.
    for (int refused = 1; refused <= values; ++refused) {
        PointStore store;
        StreamControl::RefuseNth(refused);
        Int32 result = ReadInto(store, bytes);
        StreamControl::Reset();
        // Only the snapshot may fail without failing the block.
        bool snapshot = refused >= 2 + kFirstSnapshotValue;
        EXPECT_EQ(result, snapshot ? 1 : 0) << refused;
        if (refused == 2 + kFirstSnapshotValue) {
            EXPECT_EQ(store.BlockAt(0)->camera.matrix, Matrix());
        }
        // A read that failed after the allocations keeps the block's count and arrays.
        if (refused >= 4) {
            EXPECT_EQ(store.BlockAt(0)->count, 2) << refused;
            EXPECT_EQ(host->Memory().Live("glpoint", 283).size(), 1u) << refused;
        }
    }
}

TEST_F(PointStoreSceneTest, RefusedReadAllocationClearsTheBlock) {
    PointStore source;
    FillStore(source, {2, 3});
    Bytes bytes = Written(source);
    // Failing any of the four read allocation tags on the first block makes the read return 0. The
    // block array, sized from the stream's count of 2, stays, the first block is cleared, and none
    // of its allocations remain live.
    for (int line : {283, 284, 285, 286}) {
        PointStore store;
        host->Memory().FailTag("glpoint", line);
        EXPECT_EQ(ReadInto(store, bytes), 0) << line;
        host->Memory().Reset();
        ASSERT_EQ(store.groups[0].blocks.GetCount(), 2);
        EXPECT_EQ(store.BlockAt(0)->count, 0);
        EXPECT_EQ(store.BlockAt(0)->positions, nullptr);
        EXPECT_EQ(store.BlockAt(1)->count, 0);  // fresh, never reached
        for (int l = 283; l <= 286; ++l) EXPECT_TRUE(host->Memory().Live("glpoint", l).empty());
    }
}

// FailNth(1) refuses the first tagged allocation, the read's group array. The store ends with no
// groups and its 5-point block released, so only the source's block is live under tag 241.
TEST_F(PointStoreSceneTest, RefusedGroupArrayReleasesThePreviousPoints) {
    PointStore source, store;
    FillStore(source, {2});
    FillStore(store, {5});
    host->Memory().FailNth(1);
    EXPECT_EQ(ReadInto(store, Written(source)), 0);
    host->Memory().Reset();
    EXPECT_EQ(store.groups.GetCount(), 0);
    EXPECT_EQ(host->Memory().Live("glpoint", 241).size(), 1u);  // the source's block
}

// Reads the whole file; a missing file yields empty bytes, which the caller asserts against.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stores saved before (the fuzz seeds) must stay readable, and those with a snapshot in
// every block write back to the same bytes.
TEST_F(PointStoreSceneTest, StoresSavedBeforeStillRead) {
    struct Case {
        const char* file;
        Int32 groups, total;
        UInt16 lastCode;
        bool sameBytesBack;
    } cases[] = {
        {"one_block", 1, 2, 1, true},
        {"two_blocks_last_without_snapshot", 1, 4, 1, false},
        {"two_groups_first_empty", 2, 1, 3857, true},
    };
    // Each seed is read, and its group count, total points and last block's frame code are
    // checked. It is then written back; two_blocks_last_without_snapshot is expected to come back
    // with different bytes.
    for (const Case& c : cases) {
        Bytes bytes =
            ReadFile(std::string(BRUMOVIS_SOURCE_DIR "/tests/source/seeds/point_store/") + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        PointStore store;
        ASSERT_EQ(ReadInto(store, bytes), 1) << c.file;
        EXPECT_EQ(store.groups.GetCount(), c.groups) << c.file;
        EXPECT_EQ(store.TotalPointCount(), c.total) << c.file;
        // c.groups - 1 selects the last group, which for two_groups_first_empty is the second.
        const GeDynamicArray<PointBlock>& last = store.groups[c.groups - 1].blocks;
        EXPECT_EQ(last[last.GetCount() - 1].frame.code, c.lastCode) << c.file;
        EXPECT_EQ(Written(store) == bytes, c.sameBytesBack) << c.file;
    }
}

}  // namespace
