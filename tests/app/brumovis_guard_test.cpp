// SPDX-License-Identifier: MIT
// Every command's output passes the one guard load uses and is written through one temporary
// file: it may not be the scene read (however spelled), a FIFO is refused, a link planted
// where a writer once put its scratch file is never written through, a signal mid-write
// removes every temporary file and leaves the previous output whole (unless the run was
// started with it ignored), and what a killed run leaves is never loaded.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

namespace fs = std::filesystem;

// The command line of a command that reads scene and writes output.
std::vector<std::string> Writing(const std::string& command, const std::string& scene,
                                 const std::string& output) {
    if (command == "record") return {"record", scene, "--button", "1", "-o", output};
    if (command == "export") return {"export", scene, output};
    return {command, scene, "-o", output, "--size", "32x24"};
}

class BrumovisGuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string points = dir.Write("a.xyz", "0 0 0 10 20 30\n10 0 0 10 20 30\n0 10 5 1 2 3\n");
        ASSERT_EQ(RunBrumovis({"load", points, "-o", scene}).exitCode, 0);
    }
    TempDir dir;
    std::string scene = dir.File("s.scn");
};

// view, render and record refuse to write over the scene they read, through a link or
// another spelling too, as load and export do.
TEST_F(BrumovisGuardTest, NoCommandWritesOverTheSceneItReads) {
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(scene, dir.File("link.png"));
    const std::string bytes = Slurp(scene);
    for (const std::string command : {"view", "render", "record", "export"})
        for (const std::string& output : {scene, dir.File("link.png"), dir.File("sub/../s.scn")}) {
            SCOPED_TRACE(command + " -o " + output);
            CliResult r = RunBrumovis(Writing(command, scene, output));
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.ErrHas("brumovis: " + output +
                                 ": refused as the output: it is the input " + scene +
                                 "; name another file"))
                << r.err;
            EXPECT_EQ(Slurp(scene), bytes);
        }
    EXPECT_TRUE(fs::is_symlink(dir.File("link.png")));
}

// A FIFO given as the output is refused and stays a FIFO.
TEST_F(BrumovisGuardTest, AFifoIsRefusedAsTheOutput) {
    const std::string fifo = dir.File("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string command : {"view", "render", "record", "export"}) {
        SCOPED_TRACE(command);
        CliResult r = RunBrumovis(Writing(command, scene, fifo));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.ErrHas("brumovis: " + fifo + ": cannot be written: is a named pipe (FIFO)"))
            << r.err;
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
    CliResult load = RunBrumovis({"load", dir.File("a.xyz"), "-o", fifo});
    EXPECT_EQ(load.exitCode, 1);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Folders of a user's named as brumovis names its temporary ones (one holding a scene saved
// there, one empty) are the user's: no command's write beside them removes them or what they
// hold.
TEST_F(BrumovisGuardTest, AUsersFolderNamedAsATemporaryOneIsKept) {
    const fs::path backup = dir.path() / ".brumovis-tmp-backup";
    const fs::path empty = dir.path() / ".brumovis-tmp-empty1";
    fs::create_directory(backup);
    fs::create_directory(empty);
    CliResult saved =
        RunBrumovis({"load", dir.File("a.xyz"), "-o", (backup / "output.scn").string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const std::string bytes = Slurp((backup / "output.scn").string());
    const std::vector<std::vector<std::string>> writes = {
        {"load", dir.File("a.xyz"), "-o", dir.File("out.scn")},
        Writing("export", scene, dir.File("out.ASC")),
        Writing("view", scene, dir.File("out.png")),
        Writing("render", scene, dir.File("out.png")),
    };
    for (const std::vector<std::string>& args : writes) {
        SCOPED_TRACE(args[0]);
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_directory(empty));
        ASSERT_TRUE(fs::is_directory(backup));
        EXPECT_EQ(Listing(backup), std::vector<std::string>{"output.scn"});
        EXPECT_EQ(Slurp((backup / "output.scn").string()), bytes);
    }
}

// A link planted at the name a PNG writer once used for its scratch file: the file it
// names keeps its bytes, and the image is written whole.
TEST_F(BrumovisGuardTest, APlantedLinkIsNotWrittenThrough) {
    const std::string victim = dir.Write("victim", "kept");
    for (const std::string command : {"view", "render"}) {
        SCOPED_TRACE(command);
        const std::string image = dir.File(command + ".png");
        fs::create_symlink(victim, image + ".partial");
        CliResult r = RunBrumovis(Writing(command, scene, image));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Slurp(victim), "kept");
        EXPECT_EQ(Slurp(image).substr(1, 3), "PNG");
    }
}

// Whether path is a temporary entry a writer made beside its target (hidden), one holding
// bytes when withBytes: a file, or a folder with such a file in it.
bool IsTemporary(const fs::path& path, bool withBytes) {
    std::error_code ec;
    if (path.filename().string().rfind('.', 0) != 0) return false;
    if (!fs::is_directory(path, ec)) return !withBytes || fs::file_size(path, ec) > 0;
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec))
        if (!withBytes || e.file_size(ec) > 0) return true;
    return false;
}

// The count of points a scene saved by load holds, from its "saved" line, or -1.
long SavedPoints(const CliResult& r) {
    for (const std::string& line : r.OutLines()) {
        const std::size_t at = line.find(": ");
        if (line.rfind("saved ", 0) == 0 && at != std::string::npos)
            return std::stol(line.substr(at + 2));
    }
    return -1;
}

// Output names do not lose length to the temporary names: any name the file system takes is
// written, and one it refuses is refused for that reason.
TEST_F(BrumovisGuardTest, AnOutputNameOfAnyLengthTheFolderTakesIsWritten) {
    const std::string stem(245, 'n');
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{"load", dir.File("a.xyz"), "-o"}, dir.File(stem + ".scn")},
        {{"export", scene}, dir.File(stem + ".ASC")},
        {{"view", scene, "--size", "32x24", "-o"}, dir.File(stem + ".png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.push_back(c.output);
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_GT(fs::file_size(c.output), 0u);
        const std::string tooLong =
            dir.File(std::string(252, 'n') + fs::path(c.output).extension().string());
        args.back() = tooLong;
        r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.ErrHas("brumovis: " + tooLong + ": cannot be written: File name too long"))
            << r.err;
    }
}

// Polls folder until a file whose name passes `wanted` is there or the run has ended.
bool AppearsWhileRunning(RunningBrumovis& run, const fs::path& folder,
                         const std::function<bool(const std::string&)>& wanted) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!run.Ended() && std::chrono::steady_clock::now() < giveUp) {
        for (const std::string& name : Listing(folder))
            if (wanted(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A survey of 2.75 million points, loaded once: its saves and pictures take long enough to
// be caught while they are written.
class BrumovisSignalTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        loaded_ =
            RunBrumovis({"load", Survey(), "-o", dir_->File("survey.scn"), "--voxel"}).exitCode ==
            0;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { ASSERT_TRUE(loaded_); }
    static std::string Survey() { return testdata::Path("las/large/autzen-5x5.laz"); }
    static std::string Scene() { return dir_->File("survey.scn"); }

  private:
    static inline std::unique_ptr<TempDir> dir_;
    static inline bool loaded_ = false;
};

// SIGINT, SIGTERM or SIGHUP while a command writes: every temporary file, also what the host
// or the module wrote beside it under a name of its own, is removed and the previous output
// is whole. The signal is sent once a temporary file is seen (one with bytes in it, for the
// writers that fill a scratch copy of their own); a run that ended first is run again.
TEST_F(BrumovisSignalTest, ASignalMidWriteLeavesThePreviousOutputAlone) {
    struct Case {
        int signal;
        const char* output;
        std::vector<std::string> args;  // the output follows
        bool withBytes;
    };
    const Case cases[] = {
        {SIGINT, "s.scn", {"load", Survey(), "-o"}, true},
        {SIGHUP, "e.ASC", {"export", Scene()}, true},
        {SIGTERM, "r.png", {"render", Scene(), "--size", "1920x1080", "-o"}, false},
        {SIGINT, "v.png", {"view", Scene(), "--size", "1920x1080", "-o"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir out;
        const std::string target = out.Write(c.output, "the previous output");
        std::vector<std::string> args = c.args;
        args.push_back(target);
        auto writing = [&](const std::string& name) {
            return IsTemporary(out.path() / name, c.withBytes);
        };
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            RunningBrumovis run(args);
            ASSERT_TRUE(run.Started());
            if (!AppearsWhileRunning(run, out.path(), writing)) continue;  // it ended first
            run.Signal(c.signal);
            const int status = run.Wait();
            if (WIFEXITED(status)) continue;  // it finished before the signal came
            caught = true;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << run.Err();
            EXPECT_EQ(Listing(out.path()), std::vector<std::string>{c.output});
            EXPECT_EQ(Slurp(target), "the previous output");
        }
        EXPECT_TRUE(caught) << "no run was caught while writing";
    }
}

// Signals the run was started with ignored (nohup, a script's background job) stay ignored,
// also once a temporary file is open: sent over and over while the run works, it completes
// and replaces its output.
TEST_F(BrumovisSignalTest, SignalsIgnoredAtStartStayIgnored) {
    TempDir out;
    const std::string target = out.Write("r.png", "the previous output");
    // Ignored here, the started run inherits them so.
    const int ignored[] = {SIGHUP, SIGINT};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[std::size(ignored)] = {};
    for (std::size_t i = 0; i < std::size(ignored); ++i)
        ASSERT_EQ(sigaction(ignored[i], &ignore, &before[i]), 0);
    RunningBrumovis run({"render", Scene(), "--size", "320x240", "-o", target});
    for (std::size_t i = 0; i < std::size(ignored); ++i) sigaction(ignored[i], &before[i], nullptr);
    ASSERT_TRUE(run.Started());
    int sent = 0;
    for (; !run.Ended(); ++sent) {
        run.Signal(ignored[sent % std::size(ignored)]);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int status = run.status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << " after " << sent << " signals\n"
        << run.Err();
    EXPECT_EQ(Slurp(target).substr(1, 3), "PNG");
    EXPECT_EQ(Listing(out.path()), std::vector<std::string>{"r.png"});
}

// A run killed outright (SIGKILL: nothing can clean up) leaves its temporary files only in a
// hidden folder, which a folder load does not enter, so the folder's points are loaded once.
// The next write of a target there removes what killed runs left.
TEST_F(BrumovisSignalTest, WhatAKilledRunLeavesIsNeverLoadedAndTheNextWriteRemovesIt) {
    TempDir data, scenes;
    const std::string points = "0 0 0 10 20 30\n10 0 0 10 20 30\n0 10 5 1 2 3\n";
    data.Write("a.xyz", points);
    const std::string small = scenes.File("small.scn");
    ASSERT_EQ(RunBrumovis({"load", data.File("a.xyz"), "-o", small}).exitCode, 0);
    const std::string exported = data.File("out.ASC");
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        RunningBrumovis run({"export", Scene(), exported});
        ASSERT_TRUE(run.Started());
        if (!AppearsWhileRunning(run, data.path(), [&](const std::string& name) {
                return IsTemporary(data.path() / name, true);
            }))
            continue;
        run.Signal(SIGKILL);
        killed = WIFSIGNALED(run.Wait());
        if (!killed) fs::remove(exported);
    }
    ASSERT_TRUE(killed) << "no run was caught while writing";
    for (const std::string& name : Listing(data.path()))
        if (name != "a.xyz") {
            EXPECT_TRUE(fs::is_directory(data.path() / name)) << name;
        }
    CliResult load = RunBrumovis({"load", data.path().string(), "-o", scenes.File("1.scn")});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(SavedPoints(load), 3) << load.out;

    ASSERT_EQ(RunBrumovis({"export", small, exported}).exitCode, 0);
    ASSERT_EQ(RunBrumovis({"load", data.File("a.xyz"), "-o", data.File("s.scn")}).exitCode, 0);
    EXPECT_EQ(Listing(data.path()), (std::vector<std::string>{"a.xyz", "out.ASC", "s.scn"}));
    load = RunBrumovis({"load", data.path().string(), "-o", scenes.File("2.scn")});
    EXPECT_EQ(SavedPoints(load), 6) << load.out << load.err;  // a.xyz and out.ASC
}

}  // namespace
