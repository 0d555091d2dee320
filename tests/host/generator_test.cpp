// SPDX-License-Identifier: MIT
// The host's evaluation of generators (their caches and change counts, tree edits while
// they run) and its libraries looked up by id.

#include "sdk/generator.h"

#include <gtest/gtest.h>

#include "headless/libraries.h"
#include "host_fixture.h"
#include "sdk/libraries.h"

namespace {

// Each test gets one test-module object op in doc, and TearDown restores any library changed by
// Shorten or Remove before the host itself is torn down.
class GeneratorTest : public HostTest {
  protected:
    void TearDown() override {
        headless::LibraryControl::Reset();
        HostTest::TearDown();
    }
    void SetUp() override {
        HostTest::SetUp();
        op = host->CreateObject(doc, kTestObjectId);
        ASSERT_NE(op, nullptr);
    }
    // Parameter 1 gets a new value on each call (1, 2, ...), so every call changes the object's
    // data.
    void Touch() {
        HostValue v;
        v.type = ValueType::Int32;
        v.i = ++changes;
        host->ChangeParameter(op, 1, v);
    }
    BaseObject* op = nullptr;
    Int32 changes = 0;
};

TEST_F(GeneratorTest, CacheKeepsTheAnswerUntilTheObjectChanges) {
    struct Seen {
        bool check, dirty;
        BaseObject* cache;
    };
    std::vector<Seen> seen;
    // Each run records CheckCache, the data dirty flag and the cache, then builds a new null
    // object only when CheckCache asks for a rebuild and otherwise returns the cache.
    Switches().generate = [&](BaseObject* self, HierarchyHelp* hh) -> BaseObject* {
        EXPECT_EQ(hh->GetDocument(), doc);
        EXPECT_NE(hh->GetThread(), nullptr);
        seen.push_back(
            {CheckCache(self, hh) != 0, IsDirty(self, DIRTYFLAGS_DATA) != 0, GetCache(self, hh)});
        return seen.back().check ? BaseObject::Alloc(Onull) : seen.back().cache;
    };
    BaseObject* first = host->GeneratedObjects(op);
    ASSERT_NE(first, nullptr);
    // With nothing changed the second evaluation returns the cached object itself.
    EXPECT_EQ(host->GeneratedObjects(op), first);
    Touch();
    BaseObject* second = host->GeneratedObjects(op);
    // Three runs: the first build, the cached answer, and the rebuild after Touch.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].check);  // no cache yet
    EXPECT_EQ(seen[0].cache, nullptr);
    EXPECT_FALSE(seen[1].check);
    EXPECT_FALSE(seen[1].dirty);
    EXPECT_EQ(seen[1].cache, first);
    EXPECT_TRUE(seen[2].check);
    EXPECT_TRUE(seen[2].dirty);
    EXPECT_NE(second, nullptr);
    // A moved object is dirty under the matrix flag only.
    Matrix m;
    m.off = Vector(1, 0, 0);
    // Only the global matrix changes here, to an offset of (1, 0, 0).
    op->SetMg(m);
    EXPECT_TRUE(IsDirty(op, DIRTYFLAGS_MATRIX));
    EXPECT_FALSE(IsDirty(op, DIRTYFLAGS_DATA));
}

// The objects are op, later and last in creation order; op's run frees later before its turn and
// adds a child that this pass skips, so exactly op and last run.
TEST_F(GeneratorTest, GeneratorsMayEditTheTreeWhileTheyRun) {
    BaseObject* later = host->CreateObject(doc, kTestObjectId);
    BaseObject* last = host->CreateObject(doc, kTestObjectId);
    ASSERT_TRUE(later && last);
    Int32 runs = 0;
    Switches().generate = [&](BaseObject* self, HierarchyHelp*) -> BaseObject* {
        ++runs;
        if (self == op) {
            BaseObject* child = BaseObject::Alloc(Onull);
            child->InsertUnder(self);  // new, and not evaluated in this pass
            BaseObject* gone = later;
            BaseObject::Free(gone);  // freed before its turn
        }
        return nullptr;
    };
    host->Evaluate(doc);
    EXPECT_EQ(runs, 2);  // op and last
    // op ends the pass with only the child inserted during its own run.
    EXPECT_EQ(host->Children(op).size(), 1u);
}

TEST_F(GeneratorTest, LibraryEntriesAreReadOnlyWithinTheTable) {
    HostLibrary full(LIBRARY_OUTSIDE_PARTICLES);
    ASSERT_TRUE(full.Present());
    EXPECT_NE(full.Entry<xplib::SetCount>(xplib::kSetCountFirst), nullptr);
    // After the cut at kSetCountFirst that entry is gone while kNextParticle is still found.
    headless::LibraryControl::Shorten(LIBRARY_OUTSIDE_PARTICLES, xplib::kSetCountFirst);
    HostLibrary shortened(LIBRARY_OUTSIDE_PARTICLES);
    EXPECT_EQ(shortened.Entry<xplib::SetCount>(xplib::kSetCountFirst), nullptr);
    EXPECT_NE(shortened.Entry<xplib::NextParticle>(xplib::kNextParticle), nullptr);
    // Calling the missing entry yields false, the fallback passed as the second argument.
    EXPECT_FALSE(shortened.Call<xplib::SetCount>(xplib::kSetCountFirst, false,
                                                 static_cast<BaseObject*>(nullptr), 3));
    // With the library removed no entry is found, and the emitter object type cannot be allocated
    // either.
    headless::LibraryControl::Remove(LIBRARY_OUTSIDE_PARTICLES);
    HostLibrary missing(LIBRARY_OUTSIDE_PARTICLES);
    EXPECT_FALSE(missing.Present());
    EXPECT_EQ(missing.Entry<xplib::NextParticle>(xplib::kNextParticle), nullptr);
    EXPECT_EQ(BaseObject::Alloc(Oxpemitter), nullptr);
    // An id no library registered is never present.
    EXPECT_FALSE(HostLibrary(424242).Present());
}

TEST_F(GeneratorTest, ParticleSystemKeepsGroupChainsThroughFrees) {
    using namespace particlelib;
    HostLibrary lib(LIBRARY_PARTICLES);
    BaseSceneHook* system = doc->FindSceneHook(ID_PARTICLE_SYSTEM);
    ASSERT_NE(system, nullptr);
    // One group is made and inserted, then three new particles are put into it.
    GeListNode* group = lib.Call<NewGroup>(kNewGroup, static_cast<GeListNode*>(nullptr), system);
    lib.Run<InsertGroup>(kInsertGroup, system, static_cast<GeListNode*>(nullptr), group, 2);
    Int32 ids[3];
    for (Int32& id : ids) {
        id = lib.Call<NewParticle>(kNewParticle, -1, system);
        lib.Run<SetGroup>(kSetGroup, system, id, group);
    }
    lib.Run<FreeParticle>(kFreeParticle, system, ids[1]);
    // Freeing the middle particle leaves its two neighbours in the group.
    EXPECT_EQ(lib.Call<GroupCount>(kGroupCount, 0, group), 2);
    // Freeing while walking, as an output refills its group.
    auto* node = lib.Call<FirstNode>(kFirstNode, static_cast<ParticleNode*>(nullptr), group);
    while (node) {
        Int32 id = lib.Call<NodeId>(kNodeId, -1, node);
        // The next node is fetched before the current particle is freed, since after the free the
        // current node may no longer lead anywhere.
        node = lib.Call<NextNode>(kNextNode, static_cast<ParticleNode*>(nullptr), node);
        lib.Run<FreeParticle>(kFreeParticle, system, id);
    }
    // Every particle freed during the walk leaves the group empty.
    EXPECT_EQ(lib.Call<GroupCount>(kGroupCount, 0, group), 0);
}

}  // namespace
