// SPDX-License-Identifier: MIT
// AutoBuffer: capacity jumps to the growth value, the growth doubles at every attempt,
// refusals (by the host, or by a byte size past 64 bits) keep the elements.

#include "object/autobuffer.h"

#include <gtest/gtest.h>

#include <limits>

#include "module_host.h"
#include "point_records.h"

namespace {

using AutoBufferTest = ModuleHostTest;
// Largest Int64, the value the growth is expected to saturate at rather than wrap past.
constexpr Int64 kInt64Max = std::numeric_limits<Int64>::max();

// Nothing is allocated before the first append. Each time the buffer is full, the capacity becomes
// the current growth and the growth doubles. Trace: appends 1 to 4 get capacity 4 (growth now 8),
// append 5 gets 8 (growth 16), append 9 gets 16 (growth 32). Only one block under the tag stays
// live, so each enlargement leaves no earlier block behind.
TEST_F(AutoBufferTest, CapacityBecomesTheGrowthWhichDoubles) {
    AutoBuffer<Int32> b(4);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Data(), nullptr);
    const Int64 capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (Int32 i = 0; i < 9; ++i) {
        ASSERT_TRUE(b.Append(i * 10));
        EXPECT_EQ(b.Count(), i + 1);
        EXPECT_EQ(b.Capacity(), capacities[i]);
    }
    EXPECT_EQ(b.Growth(), 32);
    for (Int32 i = 0; i < 9; ++i) EXPECT_EQ(b[i], i * 10);
    auto live = host->Memory().Live("autobuffer", 48);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].bytes, 16 * 4);
}

// The fifth append asks for the growth of 8 and the host refuses it. The growth still doubles to
// 16, so the next successful attempt lands on capacity 16, not 8. Count, capacity and stored
// elements are untouched by the refusal.
TEST_F(AutoBufferTest, RefusedEnlargementKeepsTheElementsAndStillDoubles) {
    AutoBuffer<Int32> b(4);
    for (Int32 i = 0; i < 4; ++i) ASSERT_TRUE(b.Append(i));
    host->Memory().FailTag("autobuffer", 48);
    EXPECT_FALSE(b.Append(99));
    EXPECT_EQ(b.Count(), 4);
    EXPECT_EQ(b.Capacity(), 4);
    EXPECT_EQ(b.Growth(), 16);
    for (Int32 i = 0; i < 4; ++i) EXPECT_EQ(b[i], i);
    host->Memory().Reset();
    ASSERT_TRUE(b.Append(4));
    EXPECT_EQ(b.Capacity(), 16) << "the attempt after a refusal asks for twice as much";
    EXPECT_EQ(b[4], 4);
}

// The byte size is checked before the host is asked, so RefusedCount stays 0. The growth doubles
// here exactly as it does after a host refusal.
TEST_F(AutoBufferTest, ByteSizePast64BitsIsRefusedWithoutAskingTheHost) {
    // 2^57 records of 64 bytes make 2^63 bytes, one past the largest Int64.
    AutoBuffer<LoadedPoint> b(Int64{1} << 57);
    EXPECT_FALSE(b.Append(LoadedPoint{}));
    EXPECT_EQ(host->Memory().RefusedCount(), 0);
    EXPECT_EQ(b.Growth(), Int64{1} << 58);
    EXPECT_EQ(b.Count(), 0);

    // Doubling kInt64Max / 2 + 1 would overflow Int64. The growth stops at kInt64Max instead, and
    // a repeated attempt leaves it there.
    AutoBuffer<LoadedPoint> huge(kInt64Max / 2 + 1);
    EXPECT_FALSE(huge.Append(LoadedPoint{}));
    EXPECT_EQ(huge.Growth(), kInt64Max) << "the growth saturates instead of wrapping";
    EXPECT_FALSE(huge.Append(LoadedPoint{}));
    EXPECT_EQ(huge.Growth(), kInt64Max);
    EXPECT_EQ(host->Memory().RefusedCount(), 0);
}

// TakeArray gives null for a buffer that never allocated. Otherwise it hands the block over and
// resets count, capacity and data, but keeps the growth (8 doubled once to 16). The taken block
// outlives the buffer's scope and stays live under the tag until HostFree.
TEST_F(AutoBufferTest, TakingTheArrayOutLeavesItToTheCaller) {
    Int32* taken = nullptr;
    {
        AutoBuffer<Int32> empty(8);
        EXPECT_EQ(empty.TakeArray(), nullptr);
        AutoBuffer<Int32> b(8);
        ASSERT_TRUE(b.Append(7));
        taken = b.TakeArray();
        EXPECT_EQ(b.Count(), 0);
        EXPECT_EQ(b.Capacity(), 0);
        EXPECT_EQ(b.Data(), nullptr);
        EXPECT_EQ(b.Growth(), 16);
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[0], 7);
    EXPECT_EQ(host->Memory().Live("autobuffer", 48).size(), 1u);
    HostFree(taken);
    EXPECT_TRUE(host->Memory().Live("autobuffer", 48).empty());
}

}  // namespace
