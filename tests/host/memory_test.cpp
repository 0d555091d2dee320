// SPDX-License-Identifier: MIT
// Host memory: tags, refusals and the growable array.

#include <gtest/gtest.h>

#include <cstring>

#include "host_fixture.h"
#include "sdk/memory.h"

namespace {

using MemoryTest = HostTest;

TEST_F(MemoryTest, ClearedAllocationIsZeroAndTagged) {
    auto* p = static_cast<unsigned char*>(HostAllocClear(64, "glpoint", 241));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    auto live = host->Memory().Live("glpoint", 241);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].bytes, 64);
    HostFree(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(host->Memory().Live("glpoint", 241).empty());
}

TEST_F(MemoryTest, ReleaseAcceptsNull) {
    void* p = nullptr;
    HostFree(p);
    EXPECT_EQ(p, nullptr);
}

TEST_F(MemoryTest, TagRefusalHitsOnlyThatTag) {
    host->Memory().FailTag("glpoint", 242);
    void* refused = HostAlloc(12, "glpoint", 242);
    void* other = HostAlloc(12, "glpoint", 243);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(host->Memory().RefusedCount(), 1);
    HostFree(other);
}

TEST_F(MemoryTest, NthRefusalCountsTaggedRequestsOnly) {
    host->Memory().FailNth(3);
    void* a = HostAlloc(8, "a", 1);
    void* g = ModuleGlobalAlloc(8);  // global new is not counted
    void* b = HostAlloc(8, "b", 2);
    void* c = HostAlloc(8, "c", 3);
    void* d = HostAlloc(8, "d", 4);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(g, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    HostFree(a);
    HostFree(b);
    HostFree(d);
    ModuleGlobalFree(g);
}

TEST_F(MemoryTest, RefusedReallocationKeepsTheOldBlock) {
    auto* p = static_cast<char*>(HostAlloc(4, "autobuffer", 48));
    std::memcpy(p, "abc", 4);
    host->Memory().FailTag("autobuffer", 48);
    EXPECT_EQ(HostRealloc(p, 1 << 20, "autobuffer", 48), nullptr);
    EXPECT_STREQ(p, "abc");
    host->Memory().Reset();
    auto* q = static_cast<char*>(HostRealloc(p, 1 << 20, "autobuffer", 48));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "abc");
    EXPECT_EQ(host->Memory().Live("autobuffer", 48)[0].bytes, 1 << 20);
    HostFree(q);
}

TEST_F(MemoryTest, ZeroByteRequestsPassThroughUnlessRefused) {
    void* p = HostAlloc(0, "glpoint", 241);
    EXPECT_NE(p, nullptr);
    HostFree(p);
    host->Memory().RefuseZeroBytes(true);
    EXPECT_EQ(HostAlloc(0, "glpoint", 241), nullptr);
}

TEST_F(MemoryTest, LimitRefusesLargeRequests) {
    host->Memory().SetLimit(1000);
    EXPECT_EQ(HostAlloc(1001, "x", 1), nullptr);
    void* p = HostAlloc(1000, "x", 1);
    EXPECT_NE(p, nullptr);
    HostFree(p);
}

struct Counted {
    static inline int alive = 0;
    int value = 5;
    Counted() { ++alive; }
    Counted(const Counted& o) : value(o.value) { ++alive; }
    ~Counted() { --alive; }
};

TEST_F(MemoryTest, DynamicArrayCapacityIsAWholeBlock) {
    GeDynamicArray<Int32> a(32);
    EXPECT_TRUE(a.Push(1));
    EXPECT_EQ(a.GetCapacity(), 32);
    for (int i = 0; i < 32; ++i) a.Push(i);
    EXPECT_EQ(a.GetCount(), 33);
    EXPECT_EQ(a.GetCapacity(), 64);
}

TEST_F(MemoryTest, DynamicArrayRefusedGrowthLeavesItUnchanged) {
    GeDynamicArray<Int32> a(4);
    for (int i = 0; i < 4; ++i) a.Push(i);
    host->Memory().FailTag("dynarray", 1);
    EXPECT_FALSE(a.Push(9));
    EXPECT_EQ(a.Append(), nullptr);
    EXPECT_FALSE(a.SetCount(10));
    EXPECT_FALSE(a.Insert(9, 0));
    ASSERT_EQ(a.GetCount(), 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[3], 3);
}

TEST_F(MemoryTest, DynamicArraySetCountConstructsAndDestroys) {
    {
        GeDynamicArray<Counted> a(4);
        ASSERT_TRUE(a.SetCount(6));
        EXPECT_EQ(Counted::alive, 6);
        EXPECT_EQ(a[5].value, 5);
        ASSERT_TRUE(a.SetCount(2));
        EXPECT_EQ(Counted::alive, 2);
        ASSERT_TRUE(a.Insert(Counted(), 1));
        EXPECT_EQ(a.GetCount(), 3);
    }
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
