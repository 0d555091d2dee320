// SPDX-License-Identifier: MIT
// The point store in memory: appending, refused allocations, counting, finding blocks,
// deep copies and clearing.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "glpoint.h"
#include "headless/stream.h"
#include "module_host.h"
#include "point_test_support.h"

namespace {

using PointStoreTest = ModuleHostTest;

// Number of live allocations under one glpoint tag.
Int64 LiveGlpoint(headless::Host& host, int line) {
    return static_cast<Int64>(host.Memory().Live("glpoint", line).size());
}

// Sum of the bytes of the live allocations under one glpoint tag.
Int64 LiveBytes(headless::Host& host, int line) {
    Int64 bytes = 0;
    for (const auto& a : host.Memory().Live("glpoint", line)) bytes += a.bytes;
    return bytes;
}

// Counts live allocations over the tags used when appending (241 to 244), reading (283 to 286) and
// copying (312 to 315). A complete block holds one under each of four tags, so a total of 4 x
// blocks shows nothing else is held.
Int64 LiveGlpointTotal(headless::Host& host) {
    Int64 n = 0;
    for (int line : {241, 242, 243, 244, 283, 284, 285, 286, 312, 313, 314, 315})
        n += LiveGlpoint(host, line);
    return n;
}

// A new store starts with changed set to 1 and no groups, and BlockAt(0) gives null.
TEST_F(PointStoreTest, NewStoreIsChangedAndEmpty) {
    PointStore store;
    EXPECT_EQ(store.changed, 1);
    EXPECT_EQ(store.groups.GetCount(), 0);
    EXPECT_EQ(store.TotalPointCount(), 0);
    EXPECT_EQ(store.BlockAt(0), nullptr);
}

// Both batches go to the one group, 3 + 5 = 8 points, and each append sets changed again.
TEST_F(PointStoreTest, AppendsCreateOneGroupAndAddBlocksToIt) {
    TestBatch a(3, 0), b(5, 100);
    PointStore store;
    store.changed = 0;
    ASSERT_EQ(store.AppendBlock(a), 1);
    EXPECT_EQ(store.changed, 1);
    store.changed = 0;
    ASSERT_EQ(store.AppendBlock(b), 1);
    EXPECT_EQ(store.changed, 1);
    ASSERT_EQ(store.groups.GetCount(), 1);
    EXPECT_EQ(store.groups[0].blocks.GetCount(), 2);
    EXPECT_EQ(store.TotalPointCount(), 8);
    // Growth steps: 4 groups, 32 blocks.
    EXPECT_EQ(store.groups.GetCapacity(), 4);
    EXPECT_EQ(store.groups[0].blocks.GetCapacity(), 32);
}

// DeriveDisplayFields(300) fills the frame's derived fields, so the derived-frame check shows
// AppendBlock copies those too. The tag sizes follow from 4 points: 12 bytes a point for positions
// and normals (48), 6 for colours (24) and 2 for flags (8).
TEST_F(PointStoreTest, AppendCopiesTheBatchIntoTaggedArrays) {
    TestBatch batch(4, 9);
    batch.frame.DeriveDisplayFields(300);
    PointStore store;
    ASSERT_EQ(store.AppendBlock(batch), 1);
    const PointBlock& block = *store.BlockAt(0);
    EXPECT_EQ(block.count, 4);
    EXPECT_NE(block.positions, batch.positions);
    EXPECT_TRUE(SameArray(block.positions, batch.positions, 48));
    EXPECT_TRUE(SameArray(block.normals, batch.normals, 48));
    EXPECT_TRUE(SameArray(block.colours, batch.colours, 24));
    EXPECT_TRUE(SameArray(block.flags, batch.flags, 8));
    ExpectSameBox(block.box, batch.box);
    ExpectSameCameraValues(block.camera, batch.camera);
    EXPECT_EQ(block.camera.cameraObject, batch.camera.cameraObject);
    ExpectSameStoredFrame(block.frame, batch.frame);
    ExpectSameDerivedFrame(block.frame, batch.frame);  // the whole frame comes across
    const Float zero[4] = {};
    EXPECT_TRUE(SameBytes(block.reserved, zero));
    struct Tag {
        int line;
        Int64 bytes;
    } tags[] = {{241, 48}, {242, 48}, {243, 24}, {244, 8}};
    for (const Tag& t : tags) {
        auto live = host->Memory().Live("glpoint", t.line);
        ASSERT_EQ(live.size(), 1u) << t.line;
        EXPECT_EQ(live[0].bytes, t.bytes) << t.line;
    }
}

// Without flags the block still gets a zeroed flags array of 2 bytes per point, 3 x 2 = 6 bytes.
TEST_F(PointStoreTest, BatchWithoutFlagsGetsZeroFlagsOfItsCount) {
    TestBatch batch(3, 0, /*withFlags=*/false);
    PointStore store;
    ASSERT_EQ(store.AppendBlock(batch), 1);
    const PointBlock& block = *store.BlockAt(0);
    ASSERT_NE(block.flags, nullptr);
    EXPECT_EQ(host->Memory().Live("glpoint", 244)[0].bytes, 6);
    const UInt16 zero[3] = {};
    EXPECT_TRUE(SameArray(block.flags, zero, 6));
}

// A refused allocation must not leave an empty block behind: the store would no longer
// be writable, and the next save would lose the whole cloud.
TEST_F(PointStoreTest, RefusedFillLeavesNoBlockAndStillMarksChanged) {
    // For each of the four append tags, the second block's allocation is refused. The append
    // returns 0 but sets changed, adds no block, leaves only the first block's four allocations
    // live, and the store still writes.
    for (int line : {241, 242, 243, 244}) {
        TestBatch first(2), second(3);
        PointStore store;
        ASSERT_EQ(store.AppendBlock(first), 1);
        store.changed = 0;
        host->Memory().FailTag("glpoint", line);
        EXPECT_EQ(store.AppendBlock(second), 0) << line;
        host->Memory().Reset();
        EXPECT_EQ(store.changed, 1);
        ASSERT_EQ(store.groups.GetCount(), 1);
        EXPECT_EQ(store.groups[0].blocks.GetCount(), 1) << line;
        EXPECT_EQ(store.TotalPointCount(), 2);
        EXPECT_EQ(LiveGlpointTotal(*host), 4) << line;  // only the first block's arrays
        headless::ScratchStream w = headless::ScratchStream::ForWriting();
        EXPECT_EQ(store.WriteStore(w.hf()), 1);
    }
}

// Refusing tag 243 on the first append leaves no block and nothing live, yet WriteStore still
// returns 1.
TEST_F(PointStoreTest, RefusedFirstFillLeavesAnEmptyGroupThatStillWrites) {
    TestBatch batch(2);
    PointStore store;
    host->Memory().FailTag("glpoint", 243);
    EXPECT_EQ(store.AppendBlock(batch), 0);
    EXPECT_EQ(store.BlockAt(0), nullptr);
    EXPECT_EQ(LiveGlpointTotal(*host), 0);
    headless::ScratchStream w = headless::ScratchStream::ForWriting();
    EXPECT_EQ(store.WriteStore(w.hf()), 1);
}

TEST_F(PointStoreTest, RefusedGroupOrBlockArrayAppendsNothing) {
    // The 1st tagged allocation is the group array, the 2nd the group's block array.
    for (int nth : {1, 2}) {
        TestBatch batch(2);
        PointStore store;
        store.changed = 0;
        host->Memory().FailNth(nth);
        EXPECT_EQ(store.AppendBlock(batch), 0) << nth;
        host->Memory().Reset();
        EXPECT_EQ(store.changed, 1);
        // With the group array refused no group exists; with the block array refused the group
        // exists without blocks. changed is set in both cases.
        EXPECT_EQ(store.groups.GetCount(), nth == 1 ? 0 : 1);
        EXPECT_EQ(store.BlockAt(0), nullptr);
        EXPECT_EQ(LiveGlpointTotal(*host), 0);
    }
}

// The refusal holds whether or not the allocator refuses zero-byte requests, so the empty batch is
// turned away before any allocation. changed is still set and no group is created.
TEST_F(PointStoreTest, BatchWithoutPointsIsRefusedBeforeAppending) {
    for (bool refuseZeroBytes : {false, true}) {
        host->Memory().RefuseZeroBytes(refuseZeroBytes);
        PointBatch empty;
        PointStore store;
        store.changed = 0;
        EXPECT_EQ(store.AppendBlock(empty), 0);
        EXPECT_EQ(store.changed, 1);
        EXPECT_EQ(store.groups.GetCount(), 0);
    }
}

// 12 x 715827883 wraps to 4 in 32 bits: the request must be the true 8.6 GB, refused.
TEST_F(PointStoreTest, ByteSizesAreComputedInSixtyFourBits) {
    // The limit is 1 GiB, so the true size is refused. CopyBlock with the same count also fails,
    // leaving dst with count 0 and nothing live.
    host->Memory().SetLimit(Int64{1} << 30);
    PointBatch huge;
    huge.count = 715827883;
    PointStore store;
    EXPECT_EQ(store.AppendBlock(huge), 0);
    PointBlock src, dst;
    src.count = 715827883;
    EXPECT_EQ(PointStore::CopyBlock(src, dst), 0);
    EXPECT_EQ(dst.count, 0);
    EXPECT_EQ(LiveGlpointTotal(*host), 0);
}

// The 33rd block exceeds the first capacity of 32 and grows the array by one step to 64. Each
// block has its own allocation under tag 241.
TEST_F(PointStoreTest, ThirtyThirdBlockGrowsTheBlockArrayByOneStep) {
    TestBatch batch(1);
    PointStore store;
    for (int i = 0; i < 33; ++i) ASSERT_EQ(store.AppendBlock(batch), 1);
    EXPECT_EQ(store.groups[0].blocks.GetCapacity(), 64);
    EXPECT_EQ(store.TotalPointCount(), 33);
    EXPECT_EQ(LiveGlpoint(*host, 241), 33);
}

// Clearing releases the four arrays and resets the box to invalid with min at 1e308. The reserved
// values, frame and camera stay as they were.
TEST_F(PointStoreTest, ClearBlockReleasesArraysAndKeepsFrameReservedAndCamera) {
    TestBatch batch(2, 5);
    PointStore store;
    ASSERT_EQ(store.AppendBlock(batch), 1);
    PointBlock& block = *store.BlockAt(0);
    block.reserved[2] = 42;
    PointStore::ClearBlock(block);
    EXPECT_EQ(block.count, 0);
    EXPECT_EQ(block.positions, nullptr);
    EXPECT_EQ(block.normals, nullptr);
    EXPECT_EQ(block.colours, nullptr);
    EXPECT_EQ(block.flags, nullptr);
    EXPECT_EQ(block.box.valid, 0);
    EXPECT_EQ(block.box.min, Vector(1e308));
    EXPECT_EQ(block.reserved[2], 42);
    ExpectSameStoredFrame(block.frame, batch.frame);
    ExpectSameCameraValues(block.camera, batch.camera);
    EXPECT_EQ(LiveGlpointTotal(*host), 0);
}

// Destroying the inner store releases its 8 allocations and leaves the 8 held by store. ClearStore
// then releases the rest, leaves no dynarray tag 1 allocation live, and does not touch changed.
TEST_F(PointStoreTest, ClearingOrDestroyingTheStoreReleasesEverything) {
    TestBatch batch(4);
    PointStore store;
    {
        PointStore destroyed;
        for (PointStore* s : {&store, &destroyed}) {
            ASSERT_EQ(s->AppendBlock(batch), 1);
            ASSERT_EQ(s->AppendBlock(batch), 1);
        }
    }
    EXPECT_EQ(LiveGlpointTotal(*host), 8);  // only the cleared store's blocks are left
    store.changed = 0;
    store.ClearStore();
    EXPECT_EQ(store.TotalPointCount(), 0);
    EXPECT_EQ(store.groups.GetCount(), 0);
    EXPECT_EQ(store.changed, 0);
    EXPECT_EQ(LiveGlpointTotal(*host), 0);
    EXPECT_TRUE(host->Memory().Live("dynarray", 1).empty());
}

// Two groups of 1 and 3 blocks, each block with count = 10 x group + block.
void BuildTwoGroups(PointStore& store) {
    // Group 0 has one block of count 0; group 1 has three blocks of count 10, 11 and 12.
    store.groups.SetCount(2);
    for (int g = 0; g < 2; ++g) {
        store.groups[g].blocks.SetCount(g == 0 ? 1 : 3);
        for (int b = 0; b < store.groups[g].blocks.GetCount(); ++b)
            store.groups[g].blocks[b].count = 10 * g + b;
    }
}

// BlockAt indexes within the first group that has more blocks than the index. Index 0 hits group
// 0, while 1 and 2 lie beyond group 0's single block and go to group 1, giving 11 and 12. Index 3
// fits no group and -1 gives null.
TEST_F(PointStoreTest, BlockAtTakesTheFirstGroupLongEnough) {
    PointStore store;
    EXPECT_EQ(store.BlockAt(0), nullptr);
    BuildTwoGroups(store);
    struct Case {
        Int32 index;
        Int32 count;  // -1: null
    } cases[] = {{0, 0}, {1, 11}, {2, 12}, {3, -1}, {-1, -1}};
    for (const Case& c : cases) {
        PointBlock* block = store.BlockAt(c.index);
        Int32 count = block ? block->count : -1;
        EXPECT_EQ(count, c.count) << c.index;
    }
    EXPECT_EQ(store.TotalPointCount(), 0 + 10 + 11 + 12);
}

// The copy replaces dest's two 7-point blocks and leaves changed at 0. It copies the reserved
// values, frame code and camera object, but starts the derived frame fields at zero.
TEST_F(PointStoreTest, CopyStoreMakesDeepCopiesAndReplacesTheDestination) {
    TestBatch a(3, 1), b(2, 2);
    PointStore src, dest;
    ASSERT_EQ(src.AppendBlock(a), 1);
    ASSERT_EQ(src.AppendBlock(b), 1);
    src.BlockAt(1)->reserved[0] = -0.0;
    src.BlockAt(1)->reserved[3] = 1e-310;
    src.BlockAt(0)->frame.code = 31467;
    src.BlockAt(0)->camera.cameraObject = reinterpret_cast<BaseObject*>(0x42);
    TestBatch old(7, 9);
    ASSERT_EQ(dest.AppendBlock(old), 1);
    ASSERT_EQ(dest.AppendBlock(old), 1);
    dest.changed = 0;

    ASSERT_EQ(src.CopyStore(dest), 1);
    EXPECT_EQ(dest.changed, 0);
    ASSERT_EQ(dest.groups.GetCount(), 1);
    ASSERT_EQ(dest.groups[0].blocks.GetCount(), 2);
    for (Int32 i = 0; i < 2; ++i) {
        const PointBlock& s = *src.BlockAt(i);
        const PointBlock& d = *dest.BlockAt(i);
        ExpectSameStoredBlock(s, d);
        EXPECT_NE(d.positions, s.positions);
        EXPECT_EQ(d.camera.cameraObject, s.camera.cameraObject);
        // Derived fields are those of a fresh block.
        EXPECT_EQ(d.frame.heightFactor, 0.0);
        EXPECT_EQ(d.frame.displayWidth, 0.0);
    }
    // The destination's old blocks (tag 241, 7 points) are gone; the copies are tagged 312.
    EXPECT_EQ(LiveGlpoint(*host, 241), 2);
    EXPECT_EQ(LiveGlpoint(*host, 312), 2);
    EXPECT_EQ(LiveBytes(*host, 313), 12 * (3 + 2));
}

// Copying an empty source releases dest's block and leaves it without groups; copying a store onto
// itself returns 1.
TEST_F(PointStoreTest, CopyOfAnEmptyStoreEmptiesTheDestination) {
    TestBatch batch(2);
    PointStore src, dest;
    ASSERT_EQ(dest.AppendBlock(batch), 1);
    EXPECT_EQ(src.CopyStore(dest), 1);
    EXPECT_EQ(dest.groups.GetCount(), 0);
    EXPECT_EQ(LiveGlpointTotal(*host), 0);
    EXPECT_EQ(dest.CopyStore(dest), 1);  // onto itself: nothing to do
}

TEST_F(PointStoreTest, BlockWhoseCopyFailsIsLeftOutAndTheCopyFails) {
    TestBatch b0(2, 0.0f), b1(2, 100.0f), b2(2, 200.0f);
    for (int line : {312, 313, 314, 315}) {
        PointStore src, dest;
        for (const TestBatch* b : {&b0, &b1, &b2}) ASSERT_EQ(src.AppendBlock(*b), 1);
        // Refuse the second block's allocation only: the n-th tagged allocation.
        host->Memory().FailNth(2 /*groups, blocks*/ + 4 + (line - 312) + 1);
        EXPECT_EQ(src.CopyStore(dest), 0) << line;
        host->Memory().Reset();
        // The other blocks came across; no empty block is left to spoil the next save.
        ASSERT_EQ(dest.groups[0].blocks.GetCount(), 2) << line;
        EXPECT_EQ(dest.BlockAt(0)->count, 2);
        EXPECT_EQ(dest.BlockAt(1)->count, 2);
        EXPECT_EQ(dest.BlockAt(1)->positions[0], src.BlockAt(2)->positions[0]);
        EXPECT_EQ(LiveGlpoint(*host, line), 2);
        headless::ScratchStream out = headless::ScratchStream::ForWriting();
        EXPECT_EQ(dest.WriteStore(out.hf()), 1);
    }
}

TEST_F(PointStoreTest, RefusedGroupSetUpFailsTheCopy) {
    TestBatch batch(2);
    PointStore src;
    ASSERT_EQ(src.AppendBlock(batch), 1);
    // Refusing the first allocation leaves dest without groups, and refusing the second leaves one
    // group without points. The copy returns 0 either way.
    for (int nth : {1, 2}) {
        PointStore dest;
        host->Memory().FailNth(nth);
        EXPECT_EQ(src.CopyStore(dest), 0) << nth;
        host->Memory().Reset();
        EXPECT_EQ(dest.TotalPointCount(), 0);
        EXPECT_EQ(dest.groups.GetCount(), nth == 1 ? 0 : 1);
    }
}

}  // namespace
