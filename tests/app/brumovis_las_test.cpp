// SPDX-License-Identifier: MIT
// brumovis load on LAS/LAZ files that are not what their headers promise, or are no files at
// all: points moved onto a stale box are counted, a damaged chunk or a cut file is named with
// what was kept, a LAZ file without a chunk table is used only when its chunks end where its data
// ends, pipes and devices are named without being waited on, and a bad thread setting is named
// once.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cli_runner.h"
#include "guarded_fifo.h"
#include "special_files.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

namespace fs = std::filesystem;

// The header's maximum x or y (doubles at bytes 179 and 195, each followed by its minimum) moved
// towards its minimum by `share` of the box: 0.5 halfway, 1 onto it.
std::string WithStaleMaximum(std::string bytes, int axis, double share) {
    const std::size_t at = axis == 0 ? 179 : 195;
    double max = 0, min = 0;
    std::memcpy(&max, bytes.data() + at, 8);
    std::memcpy(&min, bytes.data() + at + 8, 8);
    const double moved = max - (max - min) * share;
    std::memcpy(bytes.data() + at, &moved, 8);
    return bytes;
}

class BrumovisLasTest : public ::testing::Test {
  protected:
    TempDir dir;
};

// The import clamps x and y into the header's box; each file's line says how many points that
// moved, whether the file is named or found in a folder.
TEST_F(BrumovisLasTest, PointsMovedOntoTheHeadersBoxAreCounted) {
    fs::create_directory(dir.path() / "f");
    const std::string simple = Slurp(testdata::LasFile("simple.las"));
    const std::string stale = dir.Write("f/stale.las", WithStaleMaximum(simple, 0, 0.5));
    const std::string staleY = dir.Write("f/stale-y.las", WithStaleMaximum(simple, 1, 0.5));
    const std::string flat = dir.Write("f/flat-x.las", WithStaleMaximum(simple, 0, 1));
    const std::string rawUnits =
        dir.Write("f/simple1_3.las", Slurp(testdata::LasFile("simple1_3.las")));
    const std::string honest = dir.Write("f/simple.las", Slurp(testdata::LasFile("simple.las")));
    const std::string lines[] = {
        "loaded " + stale +
            ": 1065 points in the file, 1065 kept; 537 kept points moved onto the header's box "
            "(x or y outside it)",
        "loaded " + rawUnits +
            ": 999 points in the file, 999 kept; 999 kept points moved onto the header's box (x "
            "or y outside it)",
        "loaded " + honest + ": 1065 points in the file, 1065 kept",
        // y alone outside the box; a box without width, which one point lies on.
        "loaded " + staleY +
            ": 1065 points in the file, 1065 kept; 545 kept points moved onto the header's box "
            "(x or y outside it)",
        "loaded " + flat +
            ": 1065 points in the file, 1065 kept; 1064 kept points moved onto the header's box "
            "(x or y outside it)",
    };
    for (const std::vector<std::string>& inputs :
         {std::vector<std::string>{stale, rawUnits, honest, staleY, flat}, {dir.File("f")}}) {
        SCOPED_TRACE(inputs.size() > 1 ? "named" : "a folder");
        std::vector<std::string> args = {"load"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), {"-o", dir.File("s.scn")});
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& line : lines) EXPECT_TRUE(r.OutHas(line)) << line << '\n' << r.out;
        EXPECT_TRUE(r.OutHas("saved " + dir.File("s.scn") + ": 5259 points in 5 blocks")) << r.out;
    }
}

// A damaged chunk gives none of its points, and is named with what was kept; a file cut short
// keeps the chunks before the cut (none of the points of the one it cuts) and says that the
// file ends early.
TEST_F(BrumovisLasTest, DamagedAndCutLazFilesSayWhatWasKept) {
    std::string bytes =
        Slurp(testdata::LasFile("autzen_trim.laz"));  // chunks of 50000, 50000, 10000
    ASSERT_EQ(bytes.size(), 603353u);
    std::string damaged = bytes;
    for (std::size_t i = 300000; i < 300200; ++i) damaged[i] = static_cast<char>(i * 7);
    const std::string damagedPath = dir.Write("damaged.laz", damaged);
    CliResult r = RunBrumovis({"load", damagedPath, "-o", dir.File("d.scn")});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::string why = "corrupt LAZ chunk 2 of 3, none of its 50000 points used";
    EXPECT_TRUE(r.ErrHas("brumovis: " + damagedPath + ": read 50000 of 110000 points: " + why +
                         "; the 50000 points before it were loaded"))
        << r.err;
    EXPECT_TRUE(r.OutHas("loaded " + damagedPath +
                         ": 110000 points in the file, 50000 kept; 60000 unreadable (" + why + ")"))
        << r.out;
    EXPECT_TRUE(r.OutHas("saved " + dir.File("d.scn") + ": 50000 points in 1 block")) << r.out;

    const std::string cutPath = dir.Write("cut.laz", bytes.substr(0, 400000));
    CliResult cut = RunBrumovis({"load", cutPath, "-o", dir.File("c.scn")});
    EXPECT_EQ(cut.exitCode, 2) << cut.err;
    EXPECT_TRUE(cut.ErrHas("brumovis: " + cutPath +
                           ": read 50000 of 110000 points: the file ends early; the 50000 points "
                           "before it were loaded"))
        << cut.err;
}

// autzen_trim.laz (110000 points in chunks of 50000, 50000 and 10000; the chunk table's offset at
// byte 2144) with that offset pointing at itself (the table left out as an interrupted writer
// leaves it) or past the end of the file, a byte flipped, or another header count.
constexpr std::uint64_t kTableOffsetAt = 2144;
constexpr std::uint64_t kPastTheEnd = std::uint64_t{1} << 40;
std::string ReshapedAutzen(std::uint64_t tableOffset, std::size_t flipAt, std::uint32_t count) {
    std::string bytes = Slurp(testdata::LasFile("autzen_trim.laz"));
    if (tableOffset) std::memcpy(bytes.data() + kTableOffsetAt, &tableOffset, 8);
    if (flipAt) bytes[flipAt] = static_cast<char>(~bytes[flipAt]);
    if (count) std::memcpy(bytes.data() + 107, &count, 4);
    return bytes;
}

// Without a chunk table a chunk cannot be checked on its own: the file's points are used only
// when its chunks end where its point data ends, and those of a file cut short (its table's
// offset past its end) only from chunks that end as an encoder leaves them. A header that counts
// more points than the chunks hold gives the points they hold; one that counts fewer gives that
// many, with a table or without.
TEST_F(BrumovisLasTest, LazChunksAreTrustedOnlyAsFarAsTheyCanBeChecked) {
    const std::string unchecked =
        "110000 points in the file, 0 kept; 110000 unreadable (damaged LAZ file without a chunk "
        "table: its chunks do not end where its point data ends, none of its points used)";
    const std::string fewer = "the file holds fewer points than its header counts";
    const std::string lastCorrupt = "corrupt LAZ chunk 3 of 3, none of its 10000 points used";
    const std::uint64_t itself = kTableOffsetAt;
    struct Case {
        const char* name;
        std::string bytes;
        int exitCode;
        std::string out, err;  // a line of each, after the file's name
    } cases[] = {
        {"whole.laz", ReshapedAutzen(itself, 0, 0), 0, ": 110000 points in the file, 110000 kept",
         ""},
        {"flip-in-chunk-1.laz", ReshapedAutzen(itself, 200000, 0), 1, "", ": " + unchecked},
        {"flip-in-chunk-3.laz", ReshapedAutzen(itself, 603000, 0), 1, "", ": " + unchecked},
        {"counts-120000.laz", ReshapedAutzen(0, 0, 120000), 2,
         ": 120000 points in the file, 110000 kept; 10000 unreadable (" + fewer + ")",
         ": read 110000 of 120000 points: " + fewer + "; the 110000 points before it were loaded"},
        {"counts-100000.laz", ReshapedAutzen(itself, 0, 100000), 0,
         ": 100000 points in the file, 100000 kept", ""},
        {"last-chunk-runs-out.laz", ReshapedAutzen(0, 570361, 0), 2,
         ": 110000 points in the file, 100000 kept; 10000 unreadable (" + lastCorrupt + ")",
         ": read 100000 of 110000 points: " + lastCorrupt +
             "; the 100000 points before it were loaded"},
        {"past-the-end-flip-in-chunk-2.laz", ReshapedAutzen(kPastTheEnd, 300000, 0), 2,
         ": 110000 points in the file, 50000 kept; 60000 unreadable (the file ends early)",
         ": read 50000 of 110000 points: the file ends early; the 50000 points before it were "
         "loaded"},
        {"past-the-end-flip-in-chunk-1.laz", ReshapedAutzen(kPastTheEnd, 40027, 0), 1, "",
         ": 110000 points in the file, 0 kept; 110000 unreadable (corrupt LAZ chunk 1, none of "
         "its 50000 points used)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        CliResult r = RunBrumovis({"load", path, "-o", dir.File("s.scn")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (!c.out.empty()) {
            EXPECT_TRUE(r.OutHas("loaded " + path + c.out)) << r.out;
        }
        const std::string named = c.exitCode == 1 ? "brumovis: no points from " : "brumovis: ";
        if (!c.err.empty()) {
            EXPECT_TRUE(r.ErrHas(named + path + c.err)) << r.err;
        }
    }
}

// Pipes, devices and sockets are named as such by their kind, whatever their suffix, given by
// name or found in a folder; nothing waits on a pipe (lasdump neither).
TEST_F(BrumovisLasTest, PipesDevicesAndSocketsAreNamedUnopened) {
    fs::create_directory(dir.path() / "f");
    GuardedFifo pipes[] = {
        GuardedFifo(dir.File("pipe.las")),     GuardedFifo(dir.File("pipe.laz")),
        GuardedFifo(dir.File("pipe.xyz")),     GuardedFifo(dir.File("pipe.txt")),
        GuardedFifo(dir.File("f/1-pipe.las")), GuardedFifo(dir.File("f/2-pipe.xyz"))};
    for (const GuardedFifo& p : pipes) ASSERT_TRUE(p.Made());
    SpecialFiles special;
    std::string socket;
    for (const SpecialFile& s : special.All())
        if (s.what == "is a socket") socket = s.path;
    ASSERT_FALSE(socket.empty());
    fs::create_symlink(socket, dir.path() / "socket.laz");
    fs::create_symlink("/dev/zero", dir.path() / "zero.las");
    fs::create_symlink("/dev/null", dir.path() / "null.pts");
    fs::create_symlink("/dev/zero", dir.path() / "f/3-zero.las");
    const std::string good = dir.Write("f/4-good.xyz", "1 2 3\n4 5 6\n");

    const std::vector<std::pair<std::string, std::string>> named = {
        {dir.File("pipe.las"), "is a named pipe (FIFO)"},
        {dir.File("pipe.laz"), "is a named pipe (FIFO)"},
        {dir.File("pipe.xyz"), "is a named pipe (FIFO)"},
        {dir.File("pipe.txt"), "is a named pipe (FIFO)"},
        {dir.File("socket.laz"), "is a socket"},
        {dir.File("zero.las"), "is a device"},
        {dir.File("null.pts"), "is a device"},
    };
    std::vector<std::string> args = {"load"};
    for (const auto& [path, what] : named) args.push_back(path);
    args.insert(args.end(), {dir.File("f"), "-o", dir.File("s.scn")});
    CliResult r = RunBrumovis(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    for (const auto& [path, what] : named)
        EXPECT_TRUE(r.ErrHas("brumovis: no points from " + path + ": " + what)) << r.err;
    for (const char* inFolder : {"f/1-pipe.las", "f/2-pipe.xyz"})
        EXPECT_TRUE(
            r.ErrHas("brumovis: no points from " + dir.File(inFolder) + ": is a named pipe (FIFO)"))
            << r.err;
    EXPECT_TRUE(r.ErrHas("brumovis: no points from " + dir.File("f/3-zero.las") + ": is a device"))
        << r.err;
    EXPECT_EQ(r.out, "loaded " + good + ": 2 points\nsaved " + dir.File("s.scn") +
                         ": 2 points in 1 block\n");

    const std::string command = ShellQuote(BRUMOVIS_BINARY_DIR "/lasread/lasdump") + " " +
                                ShellQuote(dir.File("pipe.las")) + " >/dev/null 2>" +
                                ShellQuote(dir.File("lasdump.err"));
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(dir.File("lasdump.err")),
              "lasdump: " + dir.File("pipe.las") + ": cannot open: is a named pipe (FIFO)\n");
    for (const GuardedFifo& p : pipes) EXPECT_FALSE(p.Fired()) << "a pipe was waited on";
}

// A thread setting that is not used as given is named once, with what is used instead.
TEST_F(BrumovisLasTest, ABadThreadSettingIsNamedOnce) {
    const std::string laz = testdata::LasFile("autzen_trim.laz");
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::string byCores = "; LAZ files decode on " + std::to_string(cores) +
                                (cores == 1 ? " thread" : " threads") +
                                " (the machine's cores, at most 8)";
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "BRUMOVIS_LAZ_THREADS=abc is not a whole number from 1 to 64" + byCores},
        {"0", "BRUMOVIS_LAZ_THREADS=0 is not a whole number from 1 to 64" + byCores},
        {"-1", "BRUMOVIS_LAZ_THREADS=-1 is not a whole number from 1 to 64" + byCores},
        {"1000", "BRUMOVIS_LAZ_THREADS=1000 is more than 64; LAZ files decode on 64 threads"},
        {"2", ""},
    };
    for (const auto& [value, problem] : cases) {
        SCOPED_TRACE(value);
        CliResult r = RunBrumovis({"load", laz, "-o", dir.File("s.scn")},
                                  "BRUMOVIS_LAZ_THREADS=" + ShellQuote(value) + " ");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.OutHas("saved " + dir.File("s.scn") + ": 110000 points in 1 block")) << r.out;
        int named = 0;
        for (const std::string& l : r.ErrLines())
            named += l.rfind("brumovis: BRUMOVIS_LAZ_THREADS", 0) == 0;
        EXPECT_EQ(named, problem.empty() ? 0 : 1) << r.err;
        if (!problem.empty()) {
            EXPECT_TRUE(r.ErrHas("brumovis: " + problem)) << r.err;
        }
    }
}

}  // namespace
