// SPDX-License-Identifier: MIT
// A command that fails for want of room or memory names the cause, as the system gives it:
// the file-size limit, a full disk, memory the system refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

// Every command that writes a file, each writing well over the room a limit leaves.
class WriteCauseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(RunBrumovis({"load", survey, "-o", scene}).exitCode, 0);
        ASSERT_EQ(RunBrumovis({"load", "--voxel", survey, "-o", voxel}).exitCode, 0);
    }

    // Runs each command with its output in folder under shellPrefix: each fails and names
    // cause.
    void ExpectEachNames(const std::string& folder, const std::string& shellPrefix,
                         const std::string& cause) const {
        struct Case {
            std::vector<std::string> args;
            std::string output;
        };
        auto in = [&](const char* name) { return folder + "/" + name; };
        const Case cases[] = {
            {{"load", survey, "-o", in("load.scn")}, in("load.scn")},
            {{"record", scene, "--button", "1", "-o", in("record.scn")}, in("record.scn")},
            {{"export", scene, in("out.ASC")}, in("out.ASC")},
            {{"view", scene, "-o", in("view.png")}, in("view.png")},
            {{"render", voxel, "-o", in("render.png"), "--size", "800x600"}, in("render.png")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[0]);
            CliResult r = RunBrumovis(c.args, shellPrefix);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_TRUE(r.ErrHas("brumovis: " + c.output + ": cannot be written: " + cause))
                << r.err;
            EXPECT_FALSE(std::filesystem::exists(c.output));
        }
    }

    TempDir dir;
    const std::string survey = testdata::LasFile("simple.las");
    const std::string scene = dir.File("s.scn"), voxel = dir.File("voxel.scn");
};

TEST_F(WriteCauseTest, TheFileSizeLimitIsNamed) {
    ExpectEachNames(dir.path().string(), "ulimit -f 8; trap '' XFSZ; ", "File too large");
}

// A disk of one page, mounted where only the command sees it.
TEST_F(WriteCauseTest, AFullDiskIsNamed) {
    const std::string disk = dir.File("disk");
    std::filesystem::create_directory(disk);
    const std::string mount = "DISK=" + ShellQuote(disk) +
                              " unshare -rm sh -c 'mount -t tmpfs -o size=4k tmpfs \"$DISK\"";
    if (std::system((mount + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    ExpectEachNames(disk, mount + " && exec \"$0\" \"$@\"' ", "No space left on device");
}

// The module drops recorded points it has no memory for: under address-space limits from
// where the render starts to where everything fits, a recording either keeps every point or
// fails naming memory, and some of those limits leave the recording short.
using BrumovisMemoryCauseTest = AddressLimitTest;

TEST_F(BrumovisMemoryCauseTest, ARecordingShortOfMemoryFailsNamingIt) {
    TempDir dir;
    const std::string scene = dir.File("s.scn"), output = dir.File("r.scn");
    ASSERT_EQ(RunBrumovis({"load", testdata::LasFile("simple.las"), "-o", scene}).exitCode, 0);
    int shortOfMemory = 0;
    for (int megabytes = 30; megabytes <= 63; megabytes += 3) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        CliResult r =
            RunBrumovis({"record", scene, "--button", "1", "-o", output}, Limit(megabytes));
        EXPECT_EQ(r.out.find("recorded 0 points"), std::string::npos) << r.out;
        if (r.exitCode == 0 && std::filesystem::remove(output)) continue;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(output));
        shortOfMemory += r.ErrHas("brumovis: the render could not be recorded: not enough memory");
    }
    EXPECT_GT(shortOfMemory, 0) << "no limit left the recording short: the scan missed it";
}

// A scene whose points do not fit: the file itself is read, its object's store is not.
TEST_F(BrumovisMemoryCauseTest, ASceneTooBigForMemoryIsNamed) {
    TempDir dir;
    const std::string scene = dir.File("big.scn");
    ASSERT_EQ(
        RunBrumovis({"load", testdata::LasFile("large/autzen-5x5.laz"), "-o", scene}).exitCode, 0);
    CliResult r = RunBrumovis({"info", scene}, Limit(160));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.ErrHas("brumovis: " + scene +
                         ": object \"Brumovis Point Cloud\" could not be read: not enough memory"))
        << r.err;
}

}  // namespace
