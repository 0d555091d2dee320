// SPDX-License-Identifier: MIT
// brumovis load and export of text point files whose lines hold numbers that are no place
// for a point, or end in ways other than a newline: only the points survive, all of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

class BrumovisTextTest : public ::testing::Test {
  protected:
    // Loads the file, exports the scene and gives the export's text; the load's count line
    // goes to loaded.
    std::string LoadAndExport(const std::string& name, const std::string& content,
                              std::string* loaded) {
        const std::string file = dir.Write(name, content);
        const std::string scene = dir.File(name + ".scn");
        CliResult load = RunBrumovis({"load", file, "-o", scene});
        EXPECT_EQ(load.exitCode, 0) << load.err << load.out;
        *loaded = load.OutLines().empty() ? "" : load.OutLines().front();
        const std::string out = dir.File(name + ".out.ASC");
        CliResult exported = RunBrumovis({"export", scene, out});
        EXPECT_EQ(exported.exitCode, 0) << exported.err << exported.out;
        return Slurp(out);
    }

    TempDir dir;
};

struct Form {
    const char* suffix;
    const char* header;  // a PTS file's count line
    const char* tail;    // what follows x y z on a line
};

// A line whose x, y or height a 32-bit float cannot hold is no point: the others load and
// export as if it were not there.
TEST_F(BrumovisTextTest, NumbersAFloatCannotHoldMakeNoPoint) {
    const Form forms[] = {{"xyz", "", ""}, {"ASC", "", ""}, {"pts", "4\n", " 10"}};
    for (const Form& form : forms) {
        auto line = [&](const std::string& xyz) { return xyz + form.tail + "\n"; };
        const std::string good =
            std::string(form.header) + line("1 2 3") + line("4 5 6") + line("7 8 9");
        std::string loaded;
        const std::string clean = LoadAndExport(std::string("clean.") + form.suffix, good, &loaded);
        ASSERT_EQ(std::count(clean.begin(), clean.end(), '\n'), 3) << clean;
        for (const char* bad : {"1 inf 1", "1e39 1 1", "nan 1 1"}) {
            SCOPED_TRACE(std::string(form.suffix) + ": " + bad);
            const std::string name = std::string("odd.") + form.suffix;
            EXPECT_EQ(LoadAndExport(name, good + line(bad), &loaded), clean);
            EXPECT_EQ(loaded, "loaded " + dir.File(name) + ": 3 points");
        }
    }
}

// Lines ended by a carriage return alone, or by every kind of end in one file, all load.
TEST_F(BrumovisTextTest, EveryKindOfLineEndKeepsEveryLine) {
    auto lines = [](const std::vector<std::string>& ends) {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += std::to_string(i) + " " + std::to_string(i % 37) + " " +
                    std::to_string(i % 11) + " 10 20 30" + ends[i % ends.size()];
        return text;
    };
    std::string loaded;
    const std::string expected = LoadAndExport("lf.xyz", lines({"\n"}), &loaded);
    ASSERT_EQ(loaded, "loaded " + dir.File("lf.xyz") + ": 1000 points");
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1000);
    const std::vector<std::vector<std::string>> endings = {{"\r"}, {"\r", "\r\n", "\n"}};
    for (const std::vector<std::string>& ends : endings) {
        SCOPED_TRACE(ends.size() == 1 ? "carriage returns" : "mixed");
        EXPECT_EQ(LoadAndExport("cr.xyz", lines(ends), &loaded), expected);
        EXPECT_EQ(loaded, "loaded " + dir.File("cr.xyz") + ": 1000 points");
    }
}

}  // namespace
