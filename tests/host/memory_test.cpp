// SPDX-License-Identifier: MIT
// Host memory: tags, refusals and the growable array.

#include "sdk/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host_fixture.h"

namespace {

using MemoryTest = HostTest;

// Sixty-four cleared bytes are recorded under the pair ("glpoint", 241); HostFree nulls the
// caller's pointer and drops the record.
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

// Freeing a null pointer does nothing and leaves it null.
TEST_F(MemoryTest, ReleaseAcceptsNull) {
    void* p = nullptr;
    HostFree(p);
    EXPECT_EQ(p, nullptr);
}

// A refusal matches the exact name and number: 242 fails, 243 succeeds, and one refusal is
// counted.
TEST_F(MemoryTest, TagRefusalHitsOnlyThatTag) {
    host->Memory().FailTag("glpoint", 242);
    void* refused = HostAlloc(12, "glpoint", 242);
    void* other = HostAlloc(12, "glpoint", 243);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(host->Memory().RefusedCount(), 1);
    HostFree(other);
}

// FailNth(3) refuses only the third tagged request: the untagged global allocation does not count,
// so a and b pass, c fails, and d after it passes again.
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

// A refused reallocation returns null and leaves the old block and its text intact; after Reset
// the text moves into a block recorded as 1048576 bytes.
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

// A zero-byte request gets a real pointer unless zero-byte requests are switched to refusal.
TEST_F(MemoryTest, ZeroByteRequestsPassThroughUnlessRefused) {
    void* p = HostAlloc(0, "glpoint", 241);
    EXPECT_NE(p, nullptr);
    HostFree(p);
    host->Memory().RefuseZeroBytes(true);
    EXPECT_EQ(HostAlloc(0, "glpoint", 241), nullptr);
}

// The limit is inclusive: 1001 bytes is refused, exactly 1000 is granted.
TEST_F(MemoryTest, LimitRefusesLargeRequests) {
    host->Memory().SetLimit(1000);
    EXPECT_EQ(HostAlloc(1001, "x", 1), nullptr);
    void* p = HostAlloc(1000, "x", 1);
    EXPECT_NE(p, nullptr);
    HostFree(p);
}

// Counts live instances through every constructor and the destructor; the default value 5 shows
// that elements were default-constructed.
struct Counted {
    static inline int alive = 0;
    int value = 5;
    Counted() { ++alive; }
    Counted(const Counted& o) : value(o.value) { ++alive; }
    ~Counted() { --alive; }
};

// With a block of 32, the first push gives capacity 32, and the 33rd element grows it by one whole
// block to 64.
TEST_F(MemoryTest, DynamicArrayCapacityIsAWholeBlock) {
    GeDynamicArray<Int32> a(32);
    EXPECT_TRUE(a.Push(1));
    EXPECT_EQ(a.GetCapacity(), 32);
    for (int i = 0; i < 32; ++i) a.Push(i);
    EXPECT_EQ(a.GetCount(), 33);
    EXPECT_EQ(a.GetCapacity(), 64);
}

// Full at 4 with growth refused, Push, Append, SetCount and Insert each fail and leave all four
// elements as they were.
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

// SetCount(6) constructs six elements of value 5, SetCount(2) destroys four, Insert copies one in
// (its temporary gone) for three, and leaving scope destroys the rest.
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

namespace {

// Large blocks come from the kernel and freed ones are kept for reuse: a cleared block is
// cleared whichever way it came, and a resized one keeps its bytes.
TEST_F(MemoryTest, LargeBlocksAreClearedAndKeepTheirBytesWhenResized) {
    auto allZero = [](const unsigned char* p, std::size_t n) {
        return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
    };
    const Int64 before = host->Memory().LiveBytes();
    // Two sizes, 5 MiB and 9 MiB plus 3 odd bytes, each taken twice.
    for (std::size_t bytes : {std::size_t{5} << 20, (std::size_t{9} << 20) + 3}) {
        for (int round = 0; round < 2; ++round) {  // the second may take the first's block
            auto* p = static_cast<unsigned char*>(
                HostAllocClear(static_cast<Int64>(bytes), "glpoint", 300));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(allZero(p, bytes)) << bytes << " round " << round;
            // Live bytes grow by exactly the requested size, with no rounding counted.
            EXPECT_EQ(host->Memory().LiveBytes(), before + static_cast<Int64>(bytes));
            // The block is filled with 0xab before it is freed, so a reused block that was not
            // cleared would fail the zero check in the next round.
            std::memset(p, 0xab, bytes);
            HostFree(p);
        }
    }
    auto* p = static_cast<unsigned char*>(HostAlloc(Int64{6} << 20, "glpoint", 301));
    ASSERT_NE(p, nullptr);
    // Each byte holds its index modulo 256, so any byte moved to the wrong place shows.
    for (std::size_t i = 0; i < (std::size_t{6} << 20); ++i) p[i] = static_cast<unsigned char>(i);
    for (Int64 bytes : {Int64{13} << 20, Int64{1000}}) {
        p = static_cast<unsigned char*>(HostRealloc(p, bytes, "glpoint", 301));
        ASSERT_NE(p, nullptr);
        bool kept = true;
        // Only the first min(6 MiB, new size) bytes are compared: all 6 MiB after growing to 13
        // MiB, then 1000 after shrinking.
        for (std::size_t i = 0; i < std::min<std::size_t>(std::size_t{6} << 20, bytes); ++i)
            kept = kept && p[i] == static_cast<unsigned char>(i);
        EXPECT_TRUE(kept) << bytes;
    }
    HostFree(p);
    // All blocks freed, live bytes return to their starting count.
    EXPECT_EQ(host->Memory().LiveBytes(), before);
}

}  // namespace
