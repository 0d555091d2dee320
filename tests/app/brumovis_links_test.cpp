// SPDX-License-Identifier: MIT
// A link given as a command's output keeps its place and the file at the end of its chain is
// written, also when that file does not exist yet; a chain that cannot be followed (a loop, a
// folder that is not there) is refused with its cause and nothing is written. A loop given as
// an input is named as one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

class BrumovisLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        points = dir.Write("a.xyz", "0 0 0 10 20 30\n10 0 0 10 20 30\n0 10 5 1 2 3\n");
        ASSERT_EQ(RunBrumovis({"load", points, "-o", scene}).exitCode, 0);
        fs::create_directory(dir.path() / "sub");
    }

    // Every writing command, its output named by a link of the given suffix: the command line
    // with the output last.
    struct Writer {
        std::string suffix;
        std::vector<std::string> args;
    };
    std::vector<Writer> Writers() const {
        return {{".scn", {"load", points, "-o"}},
                {".ASC", {"export", scene}},
                {".png", {"view", scene, "--size", "32x24", "-o"}},
                {".png", {"render", scene, "--size", "32x24", "-o"}}};
    }

    static CliResult RunWriting(const Writer& w, const std::string& output) {
        std::vector<std::string> args = w.args;
        args.push_back(output);
        return RunBrumovis(args);
    }

    TempDir dir;
    std::string points;
    std::string scene = dir.File("s.scn");
};

// A chain of two links, the second in another folder with a target relative to it, naming a
// file that does not exist yet: that file is made, and both links stay as they were.
TEST_F(BrumovisLinkTest, ADanglingLinkAsTheOutputKeepsItsPlace) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.args[0]);
        const std::string link = dir.File(w.args[0] + w.suffix);
        const std::string hop = dir.File("sub/hop-" + w.args[0] + w.suffix);
        const std::string named = dir.File("sub/named-" + w.args[0] + w.suffix);
        fs::create_symlink(hop, link);
        fs::create_symlink("named-" + w.args[0] + w.suffix, hop);
        CliResult r = RunWriting(w, link);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(link, ec), hop);
        EXPECT_TRUE(fs::is_symlink(hop));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(named)));
        EXPECT_FALSE(Slurp(named).empty());
    }
}

// A loop of links, or a link into a folder that is not there, is refused with its cause, and
// the folder is as it was.
TEST_F(BrumovisLinkTest, AnOutputLinkThatCannotBeFollowedIsRefused) {
    fs::create_symlink("loop-b", dir.File("loop-a"));
    fs::create_symlink("loop-a", dir.File("loop-b"));
    fs::create_symlink("missing/x", dir.File("into-missing"));
    const std::vector<std::string> before = Listing(dir.path());
    const struct {
        std::string output;
        std::string why;
    } outputs[] = {
        {dir.File("loop-a"), "too many levels of symbolic links"},
        {dir.File("into-missing"), "the folder " + dir.File("missing") + " does not exist"}};
    for (const Writer& w : Writers())
        for (const auto& o : outputs) {
            SCOPED_TRACE(w.args[0] + " -o " + o.output);
            CliResult r = RunWriting(w, o.output);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.ErrHas("brumovis: " + o.output + ": cannot be written: " + o.why))
                << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Listing(dir.path()), before);
        }
}

// A loop given as an input is named as one, by load and by a command that reads a scene.
TEST_F(BrumovisLinkTest, ALoopAsTheInputIsNamedAsOne) {
    fs::create_symlink("loop-b.xyz", dir.File("loop-a.xyz"));
    fs::create_symlink("loop-a.xyz", dir.File("loop-b.xyz"));
    fs::create_symlink("loop-b.scn", dir.File("loop-a.scn"));
    fs::create_symlink("loop-a.scn", dir.File("loop-b.scn"));
    const std::string loop = ": too many levels of symbolic links";
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"load", dir.File("loop-a.xyz"), "-o", dir.File("o.scn")},
         "brumovis: no points from " + dir.File("loop-a.xyz") + loop},
        {{"info", dir.File("loop-a.scn")},
         "brumovis: " + dir.File("loop-a.scn") + ": cannot be opened" + loop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.ErrHas(c.line)) << r.err;
    }
}

}  // namespace
