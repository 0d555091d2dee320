// SPDX-License-Identifier: MIT
// The module entry: start, messages, end, and the program tables.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "module_host.h"
#include "program_tables.h"

namespace {

using ModuleEntryTest = ModuleHostTest;

TEST_F(ModuleEntryTest, StartPrintsOneVersionLine) {
    EXPECT_EQ(host->Log().console, (std::vector<std::string>{"Brumovis Version 1.44 installed..."}));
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
    EXPECT_STREQ(PointVaryings->pointers[0]->declaration.c_str(), "vec3 iposition = attrib_pos.xyz");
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
std::string ModuleLibrary() { return BRUMOVIS_BINARY_DIR "/plugins/brumovis/brumovis.so"; }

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

}  // namespace
