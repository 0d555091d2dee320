// SPDX-License-Identifier: MIT
// OutputFile: a target is replaced only by a whole file, and a run that is dropped or killed
// leaves neither a damaged target nor its temporary file.

#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(OutputFileTest, CommitReplacesTheTargetAndDroppingKeepsIt) {
    TempDir dir;
    std::string target = dir.Write("t.ASC", "good");
    std::string error;
    {
        app::OutputFile out;
        ASSERT_TRUE(out.Begin(target, &error, ".ASC")) << error;
        EXPECT_EQ(fs::path(out.TempPath()).parent_path(), dir.path());
        EXPECT_EQ(fs::path(out.TempPath()).extension(), ".ASC");
        std::ofstream(out.TempPath()) << "half";
    }  // dropped before Commit
    EXPECT_EQ(Slurp(target), "good");
    EXPECT_EQ(Entries(dir.path()), 1u);

    app::OutputFile out;
    ASSERT_TRUE(out.Begin(target, &error)) << error;
    std::ofstream(out.TempPath()) << "new";
    ASSERT_TRUE(out.Commit(&error)) << error;
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(Entries(dir.path()), 1u);
}

// A link is followed: the file it names gets the new content and the link stays.
TEST(OutputFileTest, ALinkedTargetKeepsItsLink) {
    TempDir dir;
    std::string real = dir.Write("real.scn", "old");
    fs::create_symlink(real, dir.File("link.scn"));
    app::OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Begin(dir.File("link.scn"), &error)) << error;
    std::ofstream(out.TempPath()) << "new";
    ASSERT_TRUE(out.Commit(&error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.File("link.scn")));
    EXPECT_EQ(Slurp(real), "new");
}

// A device or a FIFO is no file to replace; an input is no output.
TEST(OutputFileTest, GuardRefusesDevicesAndInputs) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(app::OutputFile::Check("/dev/null", &error));
    EXPECT_EQ(error, "/dev/null: cannot be written: it is a device, not a regular file");
    const std::string input = dir.Write("in.scn", "x");
    EXPECT_FALSE(app::OutputFile::Guard(dir.File("./in.scn"), {dir.File("other"), input}, &error));
    EXPECT_EQ(error, dir.File("./in.scn") + ": refused as the output: it is the input " + input +
                         "; name another file");
    EXPECT_TRUE(app::OutputFile::Guard(dir.File("out.scn"), {input}, &error)) << error;
}

// A writer's error names the file asked for, not the temporary one.
TEST(OutputFileTest, ErrorsNameTheTarget) {
    TempDir dir;
    app::OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Begin(dir.File("t.png"), &error)) << error;
    EXPECT_EQ(out.AsTarget(out.TempPath() + ": full; " + out.TempPath() + ": gone"),
              dir.File("t.png") + ": full; " + dir.File("t.png") + ": gone");
}

// A run killed while it writes removes its temporary files and leaves the target as it was.
TEST(OutputFileTest, AKilledRunLeavesNoTemporaryFile) {
    TempDir dir;
    std::string target = dir.Write("t.scn", "good");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            app::OutputFile out;
            std::string error;
            if (!out.Begin(target, &error)) _exit(3);
            std::ofstream(out.TempPath()) << "half";
            // What a writer made beside it under a longer name of its own goes too; another
            // hidden file there stays.
            std::ofstream(out.TempPath() + ".partial") << "half";
            std::ofstream(dir.File(".t.scn.tmp-other")) << "not ours";
            raise(sig);
            _exit(4);  // not reached: the handler ends the run with the signal
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(Slurp(target), "good");
        EXPECT_EQ(Entries(dir.path()), 2u) << sig;
        std::filesystem::remove(dir.File(".t.scn.tmp-other"));
    }
}

}  // namespace
