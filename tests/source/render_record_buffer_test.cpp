// SPDX-License-Identifier: MIT
// The recorded-sample buffer: box widening, clearing, refused growth that keeps the three
// arrays equal, the re-entrant lock, and appends from several threads at once.

#include "videopost/render_record_buffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "module_host.h"
#include "sdk/threads.h"

namespace {

using RenderRecordBufferTest = ModuleHostTest;

void Append(RenderRecordBuffer& b, Float32 x, Float32 y, Float32 z, UInt16 c = 0) {
    const UInt16 colour[3] = {c, static_cast<UInt16>(c + 1), static_cast<UInt16>(c + 2)};
    const Float32 point[3] = {x, y, z};
    const Float32 normal[3] = {-x, -y, -z};
    AppendRecordedSample(b, colour, point, normal);
}

TEST_F(RenderRecordBufferTest, FirstSampleSetsTheBoxAndLaterOnesWidenIt) {
    RenderRecordBuffer b;
    EXPECT_EQ(b.box.valid, 0);
    Append(b, 1, 2, 3);
    EXPECT_EQ(b.box.valid, 1);
    EXPECT_EQ(b.box.min, Vector(1, 2, 3));
    EXPECT_EQ(b.box.max, Vector(1, 2, 3));
    Append(b, 1, 5, -3);  // x equal to both corners: unchanged
    EXPECT_EQ(b.box.min, Vector(1, 2, -3));
    EXPECT_EQ(b.box.max, Vector(1, 5, 3));
    ASSERT_EQ(b.colours.GetCount(), 2);
    EXPECT_EQ(b.hitPoints[1].y, 5.0f);
    EXPECT_EQ(b.normals[1].z, 3.0f);
    EXPECT_EQ(b.colours[1].b, 2);
}

TEST_F(RenderRecordBufferTest, ClearReleasesTheArraysResetsTheBoxAndKeepsTheBlocks) {
    RenderRecordBuffer b;
    EXPECT_EQ(b.colours.GetBlock(), 4);
    ClearRenderRecordBuffer(b);  // empty: only the box is reset
    EXPECT_EQ(b.box.valid, 0);
    b.SetBlocks(11);
    Append(b, 1, 1, 1);
    EXPECT_EQ(b.hitPoints.GetCapacity(), 11);  // one growth to the block
    ClearRenderRecordBuffer(b);
    EXPECT_EQ(b.hitPoints.GetArray(), nullptr);
    EXPECT_EQ(b.normals.GetCount(), 0);
    EXPECT_EQ(b.colours.GetCapacity(), 0);
    EXPECT_EQ(b.box.valid, 0);
    EXPECT_EQ(b.box.min, Vector(1e308));
    EXPECT_EQ(b.normals.GetBlock(), 11);
}

TEST_F(RenderRecordBufferTest, RefusedGrowthOfOneArrayDropsTheWholeSample) {
    RenderRecordBuffer b;
    b.SetBlocks(1);
    Append(b, 1, 1, 1);
    // The third growth is the colours': the points and normals grew, but take nothing.
    host->Memory().FailNth(3);
    Append(b, 2, 2, 2);
    host->Memory().Reset();
    EXPECT_EQ(b.hitPoints.GetCount(), 1);
    EXPECT_EQ(b.normals.GetCount(), 1);
    EXPECT_EQ(b.colours.GetCount(), 1);
    EXPECT_EQ(b.box.max, Vector(2, 2, 2));  // the box still widens
    Append(b, 3, 3, 3);
    EXPECT_EQ(b.colours.GetCount(), 2);
    EXPECT_EQ(b.hitPoints[1].x, 3.0f);
}

TEST_F(RenderRecordBufferTest, HolderOfTheLockNeitherWaitsNorReleases) {
    RenderRecordBuffer b;
    GeLockWord(&b.lockWord);
    b.owner = GeGetCurrentThreadId();
    Append(b, 1, 2, 3);  // would wait forever if it took the lock again
    ClearRenderRecordBuffer(b);
    EXPECT_EQ(b.owner.load(), GeGetCurrentThreadId());
    EXPECT_EQ(b.lockWord, 1);
    b.owner = -1;
    GeUnlockWord(&b.lockWord);
    Append(b, 4, 5, 6);
    EXPECT_EQ(b.owner.load(), -1);
    EXPECT_EQ(b.lockWord, 0);
}

TEST_F(RenderRecordBufferTest, ConcurrentAppendsKeepEverySampleWhole) {
    RenderRecordBuffer b;
    constexpr int kThreads = 8, kEach = 4000;
    b.SetBlocks(1000);  // several growths while the threads run
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&b, t] {
            for (int i = 0; i < kEach; ++i)
                Append(b, static_cast<Float32>(t), static_cast<Float32>(i), 0.5f,
                       static_cast<UInt16>(t * 10));
        });
    for (std::thread& th : threads) th.join();
    ASSERT_EQ(b.colours.GetCount(), kThreads * kEach);
    ASSERT_EQ(b.hitPoints.GetCount(), kThreads * kEach);
    ASSERT_EQ(b.normals.GetCount(), kThreads * kEach);
    std::vector<int> seen(kThreads, 0);
    for (Int32 i = 0; i < b.colours.GetCount(); ++i) {
        const RecordedVector& p = b.hitPoints[i];
        int t = static_cast<int>(p.x);
        ASSERT_EQ(b.normals[i].x, -p.x) << i;  // point, normal and colour of one sample
        ASSERT_EQ(b.normals[i].y, -p.y) << i;
        ASSERT_EQ(b.colours[i].r, t * 10) << i;
        EXPECT_EQ(static_cast<int>(p.y), seen[t]++);  // each thread's samples in its order
    }
    EXPECT_EQ(b.box.min, Vector(0, 0, 0.5));
    EXPECT_EQ(b.box.max, Vector(kThreads - 1, kEach - 1, 0.5));
    EXPECT_EQ(b.owner.load(), -1);
}

TEST_F(RenderRecordBufferTest, ModuleEndClearsTheModulesBuffer) {
    Append(g_recordBuffer, 1, 1, 1);
    ASSERT_NE(g_recordBuffer.colours.GetArray(), nullptr);
    host->EndModule();
    EXPECT_EQ(g_recordBuffer.colours.GetArray(), nullptr);
    EXPECT_EQ(g_recordBuffer.hitPoints.GetArray(), nullptr);
    EXPECT_EQ(g_recordBuffer.box.valid, 0);
}

}  // namespace
