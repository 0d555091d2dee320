// SPDX-License-Identifier: MIT
// What is no regular file is never opened by brumovis, only named by its type: a FIFO or a
// device found in a folder (also through a link) or given by name, and the module's library.
// Each is watched: a device (a terminal) shows that it was opened, a FIFO shows a reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cli_runner.h"
#include "open_witness.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A device or a FIFO, watched for whatever opens it to read.
class Watched {
  public:
    Watched(bool fifo, const std::string& fifoPath) {
        if (fifo)
            fifo_ = std::make_unique<WatchedFifo>(fifoPath, WatchedFifo::Watch::Readers);
        else
            device_ = std::make_unique<WatchedDevice>();
    }
    bool Made() const { return fifo_ ? fifo_->Made() : !device_->Path().empty(); }
    bool Opened() const { return fifo_ ? fifo_->Opened() : device_->Opened(); }
    // Where it is: the FIFO's own path, or the device's.
    std::string Path(const std::string& fifoPath) const {
        return fifo_ ? fifoPath : device_->Path();
    }
    const char* What() const { return fifo_ ? "is a named pipe (FIFO)" : "is a device"; }

  private:
    std::unique_ptr<WatchedFifo> fifo_;
    std::unique_ptr<WatchedDevice> device_;
};

// The LAS/LAZ files' counts read a folder's files a second time: neither that nor the load
// may open what is there, whatever its suffix.
TEST(BrumovisSpecialFilesTest, APipeOrADeviceIsNamedAndNeverOpened) {
    TempDir dir;
    fs::create_directory(dir.path() / "f");
    const struct {
        const char* name;
        bool fifo;      // else a device
        bool link;      // a link to it (a device is always linked)
        bool inFolder;  // found by the folder's load, else given by name
        const char* line;
    } cases[] = {
        {"f/1.las", false, true, true, "no points from"},
        {"f/2.laz", false, true, true, "no points from"},
        {"f/3.xyz", false, true, true, "no points from"},
        {"f/4.pts", false, true, true, "no points from"},
        {"f/5.ASC", false, true, true, "no points from"},
        {"f/6.txt", false, true, true, "skipped"},
        {"f/7.las", true, false, true, "no points from"},
        {"f/8.laz", true, true, true, "no points from"},
        {"f/9.xyz", true, false, true, "no points from"},
        {"zero.las", false, true, false, "no points from"},
        {"pipe.laz", true, false, false, "no points from"},
    };
    std::vector<std::unique_ptr<Watched>> watched;
    std::vector<std::string> args = {"load", dir.File("f")};
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        // A linked FIFO lies beside the folder, not in it.
        const std::string fifoPath =
            c.link ? dir.File("linked-" + std::to_string(watched.size())) : path;
        watched.push_back(std::make_unique<Watched>(c.fifo, fifoPath));
        ASSERT_TRUE(watched.back()->Made()) << c.name;
        if (c.link) fs::create_symlink(watched.back()->Path(fifoPath), path);
        if (!c.inFolder) args.push_back(path);
    }
    const std::string good = dir.Write("f/good.xyz", "1 2 3\n4 5 6\n");
    args.insert(args.end(), {"-o", dir.File("s.scn")});
    CliResult r = RunBrumovis(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir.File(cases[i].name);
        EXPECT_TRUE(r.ErrHas("brumovis: " + std::string(cases[i].line) + " " + path + ": " +
                             watched[i]->What()))
            << path << "\n"
            << r.err;
        EXPECT_FALSE(watched[i]->Opened()) << path << " was opened";
    }
    EXPECT_EQ(r.out, "loaded " + good + ": 2 points\nsaved " + dir.File("s.scn") +
                         ": 2 points in 1 block\n");
}

// The module's library is loaded only from a regular file: the loader would wait on a FIFO
// and open a device.
TEST(BrumovisSpecialFilesTest, TheModuleIsLoadedOnlyFromARegularFile) {
    TempDir dir;
    for (const bool fifo : {true, false}) {
        const Watched watched(fifo, dir.File("pipe.so"));
        ASSERT_TRUE(watched.Made());
        const std::string path = watched.Path(dir.File("pipe.so"));
        CliResult r = RunBrumovis({"--module", path, "--version"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "brumovis: cannot load module: " + path + ": " + watched.What() + "\n");
        EXPECT_FALSE(watched.Opened()) << path << " was opened";
    }
}

}  // namespace
