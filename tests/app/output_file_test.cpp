// SPDX-License-Identifier: MIT
// OutputFile: a target is replaced only by a whole file, and a run that is dropped or killed
// leaves neither a damaged target nor its temporary file; files brumovis opens itself are
// regular files.

#include "output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "guarded_fifo.h"
#include "regular_file.h"
#include "survey.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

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
        // In a hidden folder of its own beside the target, which no folder load enters.
        const fs::path hidden = fs::path(out.TempPath()).parent_path();
        EXPECT_EQ(hidden.parent_path(), dir.path());
        EXPECT_EQ(hidden.filename().string().rfind(".brumovis-tmp-", 0), 0u) << hidden;
        EXPECT_TRUE(fs::is_directory(hidden));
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
    EXPECT_EQ(error, "/dev/null: cannot be written: is a device");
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

// The temporary folder a run killed outright (nothing can clean up) leaves while it writes
// target, with a whole temporary file and a writer's scratch copy in it.
std::string LeftByAKilledRun(const TempDir& dir, const std::string& target) {
    const std::vector<std::string> before = Listing(dir.path());
    const pid_t child = fork();
    if (child == 0) {
        app::OutputFile out;
        std::string error;
        if (out.Begin(target, &error, ".ASC")) {
            std::ofstream(out.TempPath()) << "whole";
            std::ofstream(out.TempPath() + ".partial") << "half";
        }
        raise(SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    std::vector<std::string> left;
    const std::vector<std::string> after = Listing(dir.path());
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(left));
    EXPECT_EQ(left.size(), 1u);
    return left.empty() ? "" : left.front();
}

// What killed runs left beside a target is removed by the next write there: temporary folders
// that no run holds. A user's file or folder, whatever its name (also one shaped as earlier
// versions named their temporary files), a link, a run's folder with a user's file in it and a
// folder in use are left alone.
TEST(OutputFileTest, TheNextWriteRemovesWhatKilledRunsLeft) {
    TempDir dir;
    const std::string target = dir.Write("t.ASC", "good");
    const std::string victim = dir.Write("victim", "kept");
    const std::string withUsersFile = LeftByAKilledRun(dir, target);
    dir.Write(withUsersFile + "/notes.txt", "user");
    const std::string killed = LeftByAKilledRun(dir, target);
    // Kept: no folder a run marked, whatever the name.
    const std::vector<std::string> kept = {".t.ASC.tmp-Ab12Cd.ASC", ".t.ASC.tmp-Ab12Cd.ASC.partial",
                                           ".t.ASC.tmp-backup",     ".t.ASC.tmp-Ab12C",
                                           ".u.ASC.tmp-Ab12Cd.ASC", ".brumovis-tmp-notes",
                                           "t.ASC.tmp-Ab12Cd.ASC"};
    for (const std::string& name : kept) dir.Write(name, "user");
    fs::create_symlink(victim, dir.File(".t.ASC.tmp-LnkLnk"));
    fs::create_directory(dir.path() / ".t.ASC.tmp-Fo1der");
    // Folders of a user's that are named as brumovis names its own.
    fs::create_directory(dir.path() / ".brumovis-tmp-Us3rs0");
    dir.Write(".brumovis-tmp-Us3rs0/notes.txt", "user");
    fs::create_directory(dir.path() / ".brumovis-tmp-backup");
    dir.Write(".brumovis-tmp-backup/output.ASC", "user");
    fs::create_directory(dir.path() / ".brumovis-tmp-empty1");

    std::string error;
    app::OutputFile busy;  // another write in the same folder, still going on
    ASSERT_TRUE(busy.Begin(dir.File("other.scn"), &error)) << error;
    std::ofstream(busy.TempPath()) << "busy";

    app::OutputFile out;
    ASSERT_TRUE(out.Begin(target, &error, ".ASC")) << error;
    std::ofstream(out.TempPath()) << "new";
    ASSERT_TRUE(out.Commit(&error)) << error;
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(),
                    {".t.ASC.tmp-LnkLnk", ".t.ASC.tmp-Fo1der", ".brumovis-tmp-Us3rs0",
                     ".brumovis-tmp-backup", ".brumovis-tmp-empty1", withUsersFile, "t.ASC",
                     "victim", fs::path(busy.TempPath()).parent_path().filename().string()});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(dir.path()), expected) << "killed run's folder: " << killed;
    EXPECT_EQ(Slurp(victim), "kept");
    EXPECT_EQ(Slurp(dir.File(".brumovis-tmp-backup/output.ASC")), "user");
    EXPECT_EQ(Listing(dir.path() / withUsersFile).size(), 4u);  // the run's three and the user's
    ASSERT_TRUE(busy.Commit(&error)) << error;
    EXPECT_EQ(Slurp(dir.File("other.scn")), "busy");
}

// What brumovis opens itself is opened only when it is a regular file: a FIFO there would hold
// the open until its other end came, a device would be read or written. Nor does a commit
// wait on a FIFO put in the temporary file's place.
TEST(OutputFileTest, APipeOrADeviceIsRefusedWithoutWaiting) {
    TempDir dir;
    GuardedFifo fifo(dir.File("pipe"));
    ASSERT_TRUE(fifo.Made());
    auto open = [](int flags) {
        return [flags](const std::string& path) {
            std::string why;
            const int fd = app::OpenRegularFile(path, flags, &why);
            if (fd >= 0) close(fd);
            return fd >= 0 ? "opened" : why;
        };
    };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> open;
        bool says;  // what the path is
    } openers[] = {
        {"read", open(O_RDONLY), true},
        {"write", open(O_WRONLY | O_CREAT | O_TRUNC), true},
        {"demo survey",
         [](const std::string& path) {
             return app::WriteSurveyXyz(path, app::MakeSurvey(2, 2, 0, 0)) ? "written" : "";
         },
         false},
    };
    const std::pair<std::string, std::string> specials[] = {
        {dir.File("pipe"), "is a named pipe (FIFO)"}, {"/dev/null", "is a device"}};
    for (const auto& opener : openers)
        for (const auto& [path, what] : specials)
            EXPECT_EQ(opener.open(path), opener.says ? what : "") << opener.name << " " << path;
    EXPECT_FALSE(fifo.Fired()) << "an open waited for the other end";

    const std::string target = dir.File("t.scn");
    app::OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Begin(target, &error)) << error;
    fs::remove(out.TempPath());
    GuardedFifo swapped(out.TempPath());
    ASSERT_TRUE(swapped.Made());
    EXPECT_FALSE(out.Commit(&error));
    EXPECT_EQ(error, target + ": cannot be written: is a named pipe (FIFO)");
    EXPECT_FALSE(swapped.Fired()) << "the commit waited for a writer";
    EXPECT_FALSE(fs::exists(target));
}

// The temporary names do not grow with the target's: any name the file system takes can be
// written, and one it refuses is refused for that reason.
TEST(OutputFileTest, ANameOfAnyLengthTheFolderTakesCanBeWritten) {
    TempDir dir;
    for (const std::size_t length : {249u, 255u}) {
        const std::string target = dir.File(std::string(length - 4, 'n') + ".ASC");
        app::OutputFile out;
        std::string error;
        ASSERT_TRUE(out.Begin(target, &error, ".ASC")) << length << ": " << error;
        std::ofstream(out.TempPath()) << "new";
        ASSERT_TRUE(out.Commit(&error)) << length << ": " << error;
        EXPECT_EQ(Slurp(target), "new");
    }
    app::OutputFile out;
    std::string error;
    const std::string tooLong = dir.File(std::string(256, 'n'));
    if (out.Begin(tooLong, &error)) {
        EXPECT_FALSE(out.Commit(&error));
    }
    EXPECT_EQ(error, tooLong + ": cannot be written: File name too long");
}

}  // namespace
