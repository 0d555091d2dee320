// SPDX-License-Identifier: MIT
// brumovis info reports what each output mode generates, as the host evaluates the scene;
// brumovis record renders a scene back into its point-cloud object.

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

TEST(BrumovisOutputTest, InfoNamesTheGeneratedOutputOfEveryMode) {
    TempDir dir;
    std::string points = dir.Write("a.xyz",
                                   "0 0 0 10 20 30\n1 0 0 10 20 30\n50 0 0 1 2 3\n"
                                   "51 0 0 1 2 3\n52 0 0 1 2 3\n");
    struct Case {
        const char* mode;
        const char* line;
    };
    for (const Case& c : {Case{"0", "  output: none 0"}, Case{"1", "  output: polygon 5"},
                          Case{"2", "  output: none 0"}, Case{"3", "  output: hair 5"},
                          Case{"4", "  output: particles 5"}, Case{"5", "  output: emitter 5"},
                          Case{"6", "  output: spline 5"}}) {
        std::string scene = dir.File(std::string("m") + c.mode + ".scn");
        CliResult load = RunBrumovis(
            {"load", points, "-o", scene, "--set", std::string("PCLOUD_OUTPUT_MODE=") + c.mode});
        ASSERT_EQ(load.exitCode, 0) << load.err;
        CliResult info = RunBrumovis({"info", scene});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        bool found = false;
        for (const std::string& l : info.OutLines()) found = found || l == c.line;
        EXPECT_TRUE(found) << "mode " << c.mode << ":\n" << info.out;
    }
}

bool HasLine(const CliResult& r, const std::string& line) {
    for (const std::string& l : r.OutLines())
        if (l == line) return true;
    return false;
}

// The value a line "  NAME (ID) = ..." or "  points: ..." of info gives, or empty.
std::string InfoValue(const CliResult& info, const std::string& start) {
    for (const std::string& l : info.OutLines())
        if (l.rfind(start, 0) == 0) return l.substr(start.size());
    return {};
}

// Button 1 records one frame and clones the camera; button 2 stays armed. Each recording of a
// recorded scene adds one block. The command prints the record parameters as the button set
// them and as the record left them, says when the object stays armed and that the recording
// object's own points stay out of what it records; info shows the texts of its own draw.
TEST(BrumovisRecordTest, EachRecordingAddsOneBlock) {
    TempDir dir;
    std::string points = dir.Write("a.xyz", "0 0 0 10 20 30\n10 0 0 10 20 30\n0 10 5 1 2 3\n");
    std::string scene = dir.File("a.scn"), once = dir.File("b.scn"), armed = dir.File("c.scn");
    ASSERT_EQ(RunBrumovis({"load", points, "-o", scene}).exitCode, 0);
    const std::string ownPointsLeftOut =
        ": a recording object leaves its own points out of the render it records";
    const std::string stillArmed =
        "the object stays armed: every later render of the scene records into it";

    CliResult first = RunBrumovis({"record", scene, "--button", "1", "-o", once});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(HasLine(first, "added the render-record effect to the render settings"))
        << first.out;
    EXPECT_TRUE(HasLine(first, "camera clone under the object: \"Camera\"")) << first.out;
    EXPECT_TRUE(HasLine(
        first, "pressed PCLOUD_RECORD_BUTTON_1: PCLOUD_RECORD_ONCE 1, PCLOUD_RECORD_MODE 0"))
        << first.out;
    EXPECT_NE(first.out.find(" in 1 new block; now PCLOUD_RECORD_ONCE 0, PCLOUD_RECORD_MODE 0\n"),
              std::string::npos)
        << first.out;
    EXPECT_TRUE(HasLine(first, "only surfaces were recorded (the floor added)" + ownPointsLeftOut))
        << first.out;
    EXPECT_FALSE(HasLine(first, stillArmed)) << first.out;
    CliResult second = RunBrumovis({"record", once, "--button", "2", "-o", armed});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_FALSE(HasLine(second, "added the render-record effect to the render settings"));
    EXPECT_TRUE(HasLine(
        second, "pressed PCLOUD_RECORD_BUTTON_2: PCLOUD_RECORD_ONCE 2, PCLOUD_RECORD_MODE 0"))
        << second.out;
    EXPECT_NE(second.out.find(" in 1 new block; now PCLOUD_RECORD_ONCE 2, PCLOUD_RECORD_MODE 0\n"),
              std::string::npos)
        << second.out;
    EXPECT_TRUE(HasLine(second, stillArmed)) << second.out;
    EXPECT_TRUE(HasLine(second, "only surfaces were recorded" + ownPointsLeftOut)) << second.out;

    CliResult info = RunBrumovis({"info", armed});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(HasLine(info, "  blocks: 3")) << info.out;
    EXPECT_TRUE(HasLine(info, "  PCLOUD_RECORD_ONCE (1014) = 2")) << info.out;
    EXPECT_EQ(InfoValue(info, "  PCLOUD_INFO_TOTAL (1301) = "),
              "\"" + InfoValue(info, "  points: ") + "\"")
        << info.out;
    EXPECT_EQ(InfoValue(info, "  PCLOUD_INFO_BLOCKS (1303) = "), "\"3\"") << info.out;
}

TEST(BrumovisRecordTest, BadArgumentsAreRefused) {
    TempDir dir;
    const std::string none = dir.File("none.scn"), out = dir.File("out.scn");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"record", none, "-o", out},
          std::vector<std::string>{"record", none, "--button", "3", "-o", out},
          std::vector<std::string>{"record", none, "--button", "1", "-o", out},
          std::vector<std::string>{"render", none},
          std::vector<std::string>{"render", none, "-o", dir.File("a.png"), "--size", "0x10"},
          std::vector<std::string>{"render", none, "-o", dir.File("a.png")}}) {
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 1) << args[0] << ' ' << args.size();
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
