// SPDX-License-Identifier: MIT
// The module entry: start, messages, end, and the program tables.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headless/memory_control.h"
#include "las_fixture.h"
#include "module_host.h"
#include "object/draw/program_tables.h"
#include "object/point_object_ids.h"
#include "temp_dir.h"

namespace {

using ModuleEntryTest = ModuleHostTest;

TEST_F(ModuleEntryTest, StartPrintsOneVersionLine) {
    EXPECT_EQ(host->Log().console,
              (std::vector<std::string>{"Brumovis Version 1.44 installed..."}));
}

TEST_F(ModuleEntryTest, MessagesAnswerByTheirId) {
    EXPECT_EQ(host->SendModuleMessage(0, nullptr), 1);
    EXPECT_EQ(host->SendModuleMessage(1, nullptr), 1);  // the resource folder loads
    EXPECT_EQ(host->SendModuleMessage(2, nullptr), -1);
    EXPECT_EQ(host->SendModuleMessage(1037073, nullptr), -1);
}

TEST_F(ModuleEntryTest, EndWithTablesNeverBuilt) {
    FreePointProgramTables();
    host->EndModule();
    EXPECT_EQ(PointAttributes, nullptr);
    EXPECT_EQ(PointVaryings, nullptr);
}

TEST_F(ModuleEntryTest, TablesAreBuiltInTaggedMemoryAndFreedAtEnd) {
    ASSERT_TRUE(BuildPointProgramTables());
    EXPECT_EQ(host->Memory().Live("rerenderobject", 2632).size(), 1u);
    EXPECT_EQ(host->Memory().Live("rerenderobject", 2635).size(), 1u);
    const PointAttribute* a = PointAttributes->pointers[1];
    EXPECT_STREQ(a->glslType.c_str(), "vec3");
    EXPECT_STREQ(a->name.c_str(), "attrib2");
    EXPECT_EQ(a->dataType, 5126);
    EXPECT_EQ(a->components, 3);
    EXPECT_EQ(a->offset, 12);
    EXPECT_EQ(a->stride, 24);
    EXPECT_EQ(a->flag, 1);
    EXPECT_EQ(a->index, 3);
    EXPECT_EQ(a->reserved, -1);
    EXPECT_EQ(PointAttributes->pointers[0]->index, 0);
    EXPECT_STREQ(PointVaryings->pointers[0]->declaration.c_str(),
                 "vec3 iposition = attrib_pos.xyz");
    EXPECT_STREQ(PointVaryings->pointers[1]->name.c_str(), "icolor");
    host->EndModule();
    EXPECT_EQ(PointAttributes, nullptr);
    EXPECT_EQ(PointVaryings, nullptr);
    EXPECT_TRUE(host->Memory().Live("rerenderobject", 2632).empty());
    EXPECT_TRUE(host->Memory().Live("rerenderobject", 2635).empty());
}

TEST_F(ModuleEntryTest, RefusedTableAllocationReportsFalse) {
    FreePointProgramTables();  // the start built them with the point-cloud object
    host->Memory().FailTag("rerenderobject", 2635);
    EXPECT_FALSE(BuildPointProgramTables());
    EXPECT_NE(PointAttributes, nullptr);  // stays until the end frees it
    EXPECT_EQ(PointVaryings, nullptr);
    FreePointProgramTables();
    EXPECT_EQ(PointAttributes, nullptr);
}

// The real library, as the host loads it.
std::string ModuleLibrary() {
    return BRUMOVIS_BINARY_DIR "/plugins/brumovis/brumovis.so";
}

TEST(ModuleLibraryTest, ExportsOnlyTheEntry) {
    void* lib = dlopen(ModuleLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_NE(dlsym(lib, "c4d_main"), nullptr);
    EXPECT_EQ(dlsym(lib, "_Z11ModuleStartv"), nullptr);
    EXPECT_EQ(dlsym(lib, "g_hostTable"), nullptr);
    // Its operator new stays inside: a lookup through the library finds another one.
    Dl_info entry{}, found{};
    ASSERT_NE(dladdr(dlsym(lib, "c4d_main"), &entry), 0);
    ASSERT_NE(dladdr(dlsym(lib, "_Znwm"), &found), 0);
    EXPECT_STRNE(entry.dli_fname, found.dli_fname);
    dlclose(lib);
}

TEST(ModuleLibraryTest, LoadsThroughItsEntryAndAllocatesFromTheHost) {
    headless::Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(ModuleLibrary(), &error)) << error;
    EXPECT_TRUE(host.ResourceMessageResult());
    EXPECT_EQ(host.Log().console, (std::vector<std::string>{"Brumovis Version 1.44 installed..."}));
    // The module's own texts live in host memory through its global new.
    EXPECT_FALSE(host.Memory().Live("global", 0).empty());
}

// What the host calls in the module, each run with the module loaded, an object holding points
// and a saved scene beside it.
struct EntryCall {
    const char* name;
    std::function<void(headless::Host&, BaseDocument*, BaseObject*, const TempDir&)> call;
};

const EntryCall kEntryCalls[] = {
    {"message 0", [](auto& h, auto*, auto*, auto&) { h.SendModuleMessage(0, nullptr); }},
    {"resource message", [](auto& h, auto*, auto*, auto&) { h.SendModuleMessage(1, nullptr); }},
    {"create object",
     [](auto& h, auto* doc, auto*, auto&) { h.CreateObject(doc, ID_POINT_OBJECT); }},
    {"describe", [](auto& h, auto*, auto* op, auto&) { h.Describe(op); }},
    {"draw handles", [](auto& h, auto*, auto* op, auto&) { h.DrawHandles(op); }},
    {"load a file",
     [](auto& h, auto*, auto* op, auto& dir) {
         h.Log().fileAnswers.push_back(dir.File("b.xyz"));
         h.PressButton(op, PCLOUD_LOAD_FILE);
     }},
    {"load a LAS file",
     [](auto& h, auto*, auto* op, auto& dir) {
         h.Log().fileAnswers.push_back(dir.File("c.las"));
         h.PressButton(op, PCLOUD_LOAD_FILE);
     }},
    {"export",
     [](auto& h, auto*, auto* op, auto& dir) {
         h.Log().fileAnswers.push_back(dir.File("d.ASC"));
         h.PressButton(op, PCLOUD_EXPORT_ASC);
     }},
    {"save",
     [](auto& h, auto* doc, auto*, auto& dir) {
         std::string error;
         h.SaveScene(doc, dir.File("again.scn"), &error);
     }},
    {"open",
     [](auto& h, auto*, auto*, auto& dir) {
         std::string error;
         h.LoadScene(dir.File("a.scn"), &error);
     }},
    {"end", [](auto& h, auto*, auto*, auto&) { h.EndModule(); }},
};

// The tags of every live host block, sorted.
std::vector<std::string> LiveTags() {
    std::vector<std::string> tags;
    for (const headless::LiveAllocation& a : headless::MemoryControl().Live())
        tags.push_back(a.file + ":" + std::to_string(a.line));
    std::sort(tags.begin(), tags.end());
    return tags;
}

// Refuses the n-th allocation (the module's global new included) while call runs; false once
// the call ran without meeting the n-th. Whatever the refusal cut short, nothing allocated on
// the way outlives the host.
bool RefusedAt(std::int64_t n, const std::function<void(headless::Host&)>& call) {
    const std::vector<std::string> before = LiveTags();
    bool refused = false;
    {
        headless::Host host;
        host.Memory().Reset();
        host.Memory().FailNth(n, true);
        EXPECT_NO_THROW(call(host)) << "refused allocation " << n;
        refused = host.Memory().RefusedCount() > 0;
        host.Memory().Reset();
        // The host goes on: a document, and the module (when it started) still answers.
        EXPECT_NE(host.NewDocument(), nullptr);
        EXPECT_NO_THROW(host.SendModuleMessage(0, nullptr));
    }
    EXPECT_EQ(LiveTags(), before) << "blocks left live after refused allocation " << n;
    return refused;
}

// The plug-ins a start registers, in its order.
const std::vector<Int32> kRegistrationOrder = {1037074, 1037073, 1037072, 1037077,
                                               1037178, 1037078, 1037771, 1037080};
// The plug-ins of each registration call; within a call each one only after the one before.
const std::vector<std::vector<Int32>> kRegistrationCalls = {
    {1037074}, {1037073}, {1037072}, {1037077, 1037178, 1037078}, {1037771}, {1037080}};

std::vector<Int32> RegisteredIds(const headless::Host& host) {
    std::vector<Int32> ids;
    for (const headless::RegisteredPlugin& p : host.Registrations()) ids.push_back(p.id);
    return ids;
}

TEST(ModuleLibraryTest, StartRegistersEveryPlugInInItsOrder) {
    headless::Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(ModuleLibrary(), &error)) << error;
    EXPECT_EQ(RegisteredIds(host), kRegistrationOrder);
}

// The library's entry, passed through; the start action runs with the n-th allocation refused
// and its answer is kept.
struct StartUnderRefusal {
    static inline ModuleEntry entry = nullptr;
    static inline headless::Host* host = nullptr;
    static inline std::int64_t n = 0;
    static inline Int32 answer = 0;
    static inline bool refused = false;

    static Int32 Entry(Int32 action, void* p1, void* p2, void* p3) {
        if (action != C4DPL_INIT) return entry(action, p1, p2, p3);
        host->Memory().FailNth(n, true);
        answer = entry(action, p1, p2, p3);
        refused = host->Memory().RefusedCount() > 0;
        host->Memory().Reset();
        return answer;
    }
};

// Every registration call either registered all its plug-ins or stopped at the one that met
// the refusal; only one call may have stopped.
void ExpectOneCallShort(const std::vector<Int32>& ids) {
    size_t at = 0, shortCalls = 0;
    for (const std::vector<Int32>& call : kRegistrationCalls) {
        size_t made = 0;
        while (made < call.size() && at < ids.size() && ids[at] == call[made]) ++made, ++at;
        if (made < call.size()) ++shortCalls;
    }
    EXPECT_EQ(at, ids.size()) << "registered out of order";
    EXPECT_LE(shortCalls, 1u);
}

TEST(ModuleLibraryTest, ARefusedAllocationInStartLeavesTheOtherPlugInsAndOneVersionLine) {
    void* lib = dlopen(ModuleLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    StartUnderRefusal::entry = reinterpret_cast<ModuleEntry>(dlsym(lib, "c4d_main"));
    ASSERT_NE(StartUnderRefusal::entry, nullptr);
    const std::string folder = BRUMOVIS_BINARY_DIR "/plugins/brumovis";
    std::unique_ptr<headless::Host> host;
    for (std::int64_t n = 1; n < 100000; ++n) {
        SCOPED_TRACE("refused allocation " + std::to_string(n));
        host.reset();
        host = std::make_unique<headless::Host>();
        StartUnderRefusal::host = host.get();
        StartUnderRefusal::n = n;
        std::string error;
        ASSERT_TRUE(host->AttachModule(StartUnderRefusal::Entry, folder, &error)) << error;
        EXPECT_EQ(StartUnderRefusal::answer, 1);
        EXPECT_EQ(host->Log().console,
                  (std::vector<std::string>{"Brumovis Version 1.44 installed..."}));
        const std::vector<Int32> ids = RegisteredIds(*host);
        ExpectOneCallShort(ids);
        if (!StartUnderRefusal::refused) {
            EXPECT_EQ(ids, kRegistrationOrder);
            break;
        }
    }
    // The library's own statics go while a host still takes back their memory.
    if (host) host->EndModule();
    dlclose(lib);
}

TEST(ModuleLibraryTest, RefusedAllocationsInStartUpNeverReachTheHost) {
    for (std::int64_t n = 1; RefusedAt(n,
                                       [](headless::Host& host) {
                                           std::string error;
                                           host.LoadModule(ModuleLibrary(), &error);
                                       });
         ++n) {
    }
}

TEST(ModuleLibraryTest, RefusedAllocationsInEachEntryNeverReachTheHost) {
    TempDir dir;
    dir.Write("a.xyz", "1 2 3\n4 5 6\n");
    dir.Write("b.xyz", "7 8 9\n");
    // Enough points for a progress text while the records are held.
    WriteLasFixture(dir, "c.las", 1024, 0, [](int, laswriter::PointData&) {});
    for (const EntryCall& entry : kEntryCalls) {
        SCOPED_TRACE(entry.name);
        for (std::int64_t n = 1;
             RefusedAt(n,
                       [&](headless::Host& host) {
                           std::string error;
                           host.Memory().Reset();  // the set-up is not refused
                           ASSERT_TRUE(host.LoadModule(ModuleLibrary(), &error)) << error;
                           BaseDocument* doc = host.NewDocument();
                           BaseObject* op = host.CreateObject(doc, ID_POINT_OBJECT);
                           ASSERT_NE(op, nullptr);
                           host.Log().fileAnswers.push_back(dir.File("a.xyz"));
                           host.PressButton(op, PCLOUD_LOAD_FILE);
                           ASSERT_TRUE(host.SaveScene(doc, dir.File("a.scn"), &error)) << error;
                           host.Memory().FailNth(n, true);
                           entry.call(host, doc, op, dir);
                       });
             ++n) {
        }
    }
}

}  // namespace
