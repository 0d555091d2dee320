// SPDX-License-Identifier: MIT
// brumovis load, export, info and demo, run as a user runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(i) + " " + std::to_string(2 * i) + " 3 10 20 30\n";
    return text;
}

bool Has(const CliResult& r, const std::string& line) {
    for (const std::string& l : r.OutLines())
        if (l == line) return true;
    return false;
}

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class BrumovisLoadTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(BrumovisLoadTest, LoadThenInfoThenExport) {
    std::string a = dir.Write("a.xyz", Lines(5));
    std::filesystem::create_directory(dir.path() / "more");
    dir.Write("more/b.xyz", Lines(7));
    dir.Write("more/notes.txt", "not points\n");
    std::filesystem::create_directory(dir.path() / "more/deeper");
    CliResult load =
        RunBrumovis({"load", a, (dir.path() / "more").string(), dir.File("gone.xyz"), "-o",
                     dir.File("s.scn"), "--set", "PCLOUD_SIZE=400", "--set", "PCLOUD_THINNING=1"});
    ASSERT_EQ(load.exitCode, 0) << load.err << load.out;
    EXPECT_TRUE(Has(load, "skipped " + dir.File("more/notes.txt") + ": unknown suffix \"txt\""))
        << load.out;
    EXPECT_TRUE(Has(
        load, "skipped " + dir.File("more/deeper") + ": a sub-folder (folders are not entered)"))
        << load.out;
    EXPECT_TRUE(Has(load, "skipped " + dir.File("gone.xyz") + ": no such file or folder"))
        << load.out;
    EXPECT_TRUE(Has(load, "saved " + dir.File("s.scn") + ": 12 points in 2 blocks")) << load.out;

    CliResult info = RunBrumovis({"info", dir.File("s.scn")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Has(info, "  points: 12")) << info.out;
    EXPECT_TRUE(Has(info, "  blocks: 2")) << info.out;
    EXPECT_TRUE(Has(info, "  PCLOUD_SIZE (1009) = 400")) << info.out;

    CliResult out = RunBrumovis({"export", dir.File("s.scn"), dir.File("out.ASC")});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.OutLines().back(), "Saved to : " + dir.File("out.ASC"));
    EXPECT_EQ(FileLines(dir.File("out.ASC")).size(), 6u);  // every 2nd of 12 points
}

TEST_F(BrumovisLoadTest, FilesThatGiveNoPointsAreNamed) {
    std::string empty = dir.Write("empty.xyz", "");
    std::string odd = dir.Write("points.asc", Lines(3));  // lower-case asc is not read
    CliResult r = RunBrumovis({"load", empty, odd, "-o", dir.File("s.scn")});
    EXPECT_EQ(r.exitCode, 1);  // nothing loaded
    EXPECT_TRUE(
        Has(r, "no points from " + empty + ": the file could not be read or holds no points"))
        << r.out;
    EXPECT_TRUE(Has(r, "skipped " + odd + ": unknown suffix \"asc\"")) << r.out;
    EXPECT_TRUE(Has(r, "saved " + dir.File("s.scn") + ": 0 points in 0 blocks")) << r.out;
}

TEST_F(BrumovisLoadTest, UsageErrors) {
    std::string a = dir.Write("a.xyz", Lines(2));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"load", a}, "brumovis: usage: brumovis load"},
        {{"load", "-o", dir.File("s.scn")}, "brumovis: usage: brumovis load"},
        {{"load", a, "-o"}, "brumovis: -o needs a value"},
        {{"load", a, "-o", dir.File("s.scn"), "--set", "PCLOUD_SIZE"},
         "brumovis: --set takes NAME=VALUE"},
        {{"load", a, "-o", dir.File("s.scn"), "--set", "NO_SUCH=1"},
         "brumovis: the point-cloud object has no parameter NO_SUCH"},
        {{"load", a, "-o", dir.File("s.scn"), "--set", "PCLOUD_LOAD_NTH=many"},
         "brumovis: PCLOUD_LOAD_NTH (LONG) cannot take"},
        {{"load", a, "-o", dir.File("s.scn"), "--bogus"}, "brumovis: unknown option --bogus"},
        {{"export", dir.File("s.scn")}, "brumovis: usage: brumovis export SCENE OUT.ASC"},
        {{"export", dir.File("none.scn"), dir.File("o.ASC")},
         "brumovis: " + dir.File("none.scn") + ": cannot be opened"},
        {{"demo", "a", "b"}, "brumovis: usage: brumovis demo [OUTDIR]"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.scn")));
}

TEST_F(BrumovisLoadTest, ExportToAnUnwritablePlaceFails) {
    std::string a = dir.Write("a.xyz", Lines(2));
    ASSERT_EQ(RunBrumovis({"load", a, "-o", dir.File("s.scn")}).exitCode, 0);
    CliResult r = RunBrumovis({"export", dir.File("s.scn"), dir.File("no-such-folder/o.ASC")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("brumovis: ", 0), 0u) << r.err;
}

TEST_F(BrumovisLoadTest, DemoRunsEndToEnd) {
    CliResult r = RunBrumovis({"demo", dir.File("demo")});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(Has(r, "demo folder: " + dir.File("demo"))) << r.out;
    EXPECT_TRUE(Has(r, "points: 340000")) << r.out;
    EXPECT_TRUE(Has(r, "blocks: 2")) << r.out;
    EXPECT_TRUE(Has(r, "EPSG: 32633")) << r.out;
    EXPECT_TRUE(Has(r, "geo lookups answered by the stand-in service on 127.0.0.1: 1")) << r.out;
    EXPECT_TRUE(Has(r, "ASC lines: 340000")) << r.out;
    bool rendered = false;
    for (const std::string& l : r.OutLines()) rendered = rendered || l.rfind("rendered 640x360 in ", 0) == 0;
    EXPECT_TRUE(rendered) << r.out;
    CliResult info = RunBrumovis({"info", dir.File("demo/demo.scn")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Has(info, "  points: 340000")) << info.out;
    bool north = false;
    for (const std::string& l : info.OutLines())
        north = north || l.rfind("  geo north: 49.", 0) == 0;
    EXPECT_TRUE(north) << info.out;
}

// A coded file's lookup stays off outside the demo: nothing leaves the machine.
TEST_F(BrumovisLoadTest, CodedFileLoadsWithTheLookupOff) {
    ASSERT_EQ(RunBrumovis({"demo", dir.File("demo")}).exitCode, 0);
    CliResult r = RunBrumovis({"load", dir.File("demo/survey/site.las"), "-o", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(
        r, "EPSG 32633: the geo lookup is off here (brumovis sends nothing beyond this machine)"))
        << r.out;
    CliResult info = RunBrumovis({"info", dir.File("s.scn")});
    EXPECT_TRUE(Has(info, "  PCLOUD_GEO_NORTH (1603) = \"\"")) << info.out;
}

}  // namespace

namespace {

// The object made as the menu makes it brings its voxel effect, saved with the scene.
TEST_F(BrumovisLoadTest, LoadWithVoxelAddsALinkedVoxelEffect) {
    std::string a = dir.Write("a.xyz", Lines(5));
    CliResult plain = RunBrumovis({"load", a, "-o", dir.File("plain.scn")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(Has(RunBrumovis({"info", dir.File("plain.scn")}), "voxel effects: 0"));

    CliResult load = RunBrumovis({"load", a, "-o", dir.File("v.scn"), "--voxel"});
    ASSERT_EQ(load.exitCode, 0) << load.err << load.out;
    CliResult info = RunBrumovis({"info", dir.File("v.scn")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Has(info, "voxel effects: 1")) << info.out;
    EXPECT_TRUE(Has(info, "voxel effect \"Brumovis Voxel Render\"")) << info.out;
    EXPECT_TRUE(Has(info, "  VOXEL_SEED (1000) = 100")) << info.out;
    EXPECT_TRUE(Has(info, "  VOXEL_TRANSPARENCY (1022) = 0")) << info.out;
    EXPECT_TRUE(Has(info, "  VOXEL_SOURCE (1003) = -> Brumovis Point Cloud")) << info.out;
    bool gradient = false;
    for (const std::string& l : info.OutLines())
        gradient |= l.rfind("  VOXEL_GRADIENT (1061) = gradient of 3 knots", 0) == 0;
    EXPECT_TRUE(gradient) << info.out;
}

}  // namespace
