// SPDX-License-Identifier: MIT
// brumovis info reports what each output mode generates, as the host evaluates the scene.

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

}  // namespace
