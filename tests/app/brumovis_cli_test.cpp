// SPDX-License-Identifier: MIT
// The brumovis command, run as a user runs it.

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "headless/host.h"
#include "temp_dir.h"

namespace {

TEST(BrumovisCli, VersionPrintsTheModulesLineOnce) {
    CliResult r = RunBrumovis({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Brumovis Version 1.44 installed...\n");
}

TEST(BrumovisCli, BadUsageExitsWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "brumovis: unknown option --bogus"},
        {{"frobnicate"}, "brumovis: unknown command frobnicate"},
        {{"info"}, "brumovis: usage: brumovis info SCENE"},
        {{"info", "/nonexistent/x.scn"}, "brumovis: /nonexistent/x.scn: cannot be opened"},
        {{"--module", "/nonexistent/m.so", "--version"}, "brumovis: cannot load module"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

TEST(BrumovisCli, InfoListsObjectsAndParameters) {
    TempDir dir;
    {
        headless::Host host;
        BaseDocument* doc = host.NewDocument();
        BaseObject* null = host.CreateObject(doc, Onull);
        host.CreateObject(doc, Ocamera, null);
        HostValue v;
        v.type = ValueType::Float;
        v.f = 2.5;
        DescID id(1009);
        host.Table()->node.setParameter(null, &id, &v, 0);
        std::string error;
        ASSERT_TRUE(host.SaveScene(doc, dir.File("s.scn"), &error)) << error;
    }
    CliResult r = RunBrumovis({"info", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.OutLines();
    ASSERT_GE(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[2], "object \"Null\" type 5140");
    EXPECT_EQ(lines[3], "  1009 = 2.5");
    EXPECT_EQ(lines[4], "  object \"Camera\" type 5103");
}

TEST(BrumovisCli, DamagedSceneIsRefused) {
    TempDir dir;
    CliResult r = RunBrumovis({"info", dir.Write("bad.scn", "BRUMSCN1garbage")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("brumovis: "), std::string::npos);
}

}  // namespace
