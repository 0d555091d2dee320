// SPDX-License-Identifier: MIT
// brumovis load, export, info and demo, run as a user runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

// Builds n point lines for an .xyz file, each with x = i, y = 2i, z = 3 and three more fixed
// values; Lines(2) gives "0 0 3 10 20 30" and "1 2 3 10 20 30", so a file of Lines(n) should load
// as n points.
std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(i) + " " + std::to_string(2 * i) + " 3 10 20 30\n";
    return text;
}

// Returns the file's lines without their line endings; a file that cannot be opened gives an empty
// list, because the first getline already fails.
std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// gtest makes a new fixture for each TEST_F, so every test writes into its own TempDir and no test
// sees another's files.
class BrumovisLoadTest : public ::testing::Test {
  protected:
    TempDir dir;
};

// Loading draws nothing on screen: without a GL driver the scene is saved with its totals.
TEST_F(BrumovisLoadTest, LoadNeedsNoGlDriver) {
    std::string a = dir.Write("a.xyz", Lines(5));
    // The text after the arguments is placed before the command as an environment setting;
    // pointing the EGL vendor list at a file that does not exist leaves no GL driver to find.
    CliResult load = RunBrumovis({"load", a, "-o", dir.File("s.scn")},
                                 "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json ");
    // ASSERT ends the test on failure, so stdout is compared only after a run that exited 0.
    ASSERT_EQ(load.exitCode, 0) << load.err << load.out;
    EXPECT_EQ(load.out,
              "loaded " + a + ": 5 points\nsaved " + dir.File("s.scn") + ": 5 points in 1 block\n");
}

// An output mode that draws nothing shows no totals: the scene is named without made-up ones.
TEST_F(BrumovisLoadTest, WithoutShownTotalsTheSavedSceneIsNamedAlone) {
    std::string a = dir.Write("a.xyz", Lines(5));
    // The run must still exit 0 and save the scene in this mode, but the totals line gives way to
    // a note on stderr.
    CliResult load =
        RunBrumovis({"load", a, "-o", dir.File("s.scn"), "--set", "PCLOUD_OUTPUT_MODE=2"});
    ASSERT_EQ(load.exitCode, 0) << load.err << load.out;
    EXPECT_TRUE(load.OutHas("saved " + dir.File("s.scn"))) << load.out;
    EXPECT_TRUE(
        load.ErrHas("brumovis: the object's totals cannot be shown: the object draws "
                    "nothing in its output mode"))
        << load.err;
}

TEST_F(BrumovisLoadTest, LoadThenInfoThenExport) {
    std::string a = dir.Write("a.xyz", Lines(5));
    std::filesystem::create_directory(dir.path() / "more");
    dir.Write("more/b.xyz", Lines(7));
    dir.Write("more/notes.txt", "not points\n");
    std::filesystem::create_directory(dir.path() / "more/deeper");
    // The folder is given next to a.xyz: only b.xyz in it is loaded, after a.xyz, so 5 + 7 gives
    // 12 points in 2 blocks, while notes.txt and deeper are named as skipped on stderr.
    CliResult load =
        RunBrumovis({"load", a, (dir.path() / "more").string(), "-o", dir.File("s.scn"), "--set",
                     "PCLOUD_SIZE=400", "--set", "PCLOUD_THINNING=1"});
    ASSERT_EQ(load.exitCode, 0) << load.err << load.out;
    EXPECT_EQ(load.out, "loaded " + a + ": 5 points\n" +                           //
                            "loaded " + dir.File("more/b.xyz") + ": 7 points\n" +  //
                            "saved " + dir.File("s.scn") + ": 12 points in 2 blocks\n");
    EXPECT_TRUE(
        load.ErrHas("brumovis: skipped " + dir.File("more/notes.txt") + ": unknown suffix \"txt\""))
        << load.err;
    EXPECT_TRUE(load.ErrHas("brumovis: skipped " + dir.File("more/deeper") +
                            ": a sub-folder (folders are not entered)"))
        << load.err;

    CliResult info = RunBrumovis({"info", dir.File("s.scn")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(info.OutHas("  points: 12")) << info.out;
    EXPECT_TRUE(info.OutHas("  blocks: 2")) << info.out;
    // The --set value must be kept in the saved scene; info prints the parameter's name with a
    // number in parentheses.
    EXPECT_TRUE(info.OutHas("  PCLOUD_SIZE (1009) = 400")) << info.out;

    CliResult out = RunBrumovis({"export", dir.File("s.scn"), dir.File("out.ASC")});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.out, "saved " + dir.File("out.ASC") + "\n");
    EXPECT_EQ(FileLines(dir.File("out.ASC")).size(), 6u);  // every 2nd of 12 points
}

// Every case is a malformed or failing command and must exit 1, start stderr with its message and
// print nothing on stdout.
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
         "brumovis: --set NO_SUCH=1: the point-cloud object has no parameter NO_SUCH"},
        {{"load", a, "-o", dir.File("s.scn"), "--set", "PCLOUD_LOAD_NTH=many"},
         "brumovis: --set PCLOUD_LOAD_NTH=many: PCLOUD_LOAD_NTH (LONG) cannot take"},
        {{"load", a, "-o", dir.File("s.scn"), "--bogus"}, "brumovis: unknown option --bogus"},
        {{"export", dir.File("s.scn")}, "brumovis: usage: brumovis export SCENE OUT.ASC"},
        {{"export", dir.File("none.scn"), dir.File("o.ASC")},
         "brumovis: " + dir.File("none.scn") + ": cannot be opened: no such file or folder"},
        {{"params", "x"}, "brumovis: usage: brumovis params"},
        {{"demo", "a", "b"}, "brumovis: usage: brumovis demo [OUTDIR]"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.ErrStarts(c.message)) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // No case may leave s.scn behind, not even those that name it as the output before they fail.
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.scn")));
}

TEST_F(BrumovisLoadTest, DemoRunsEndToEnd) {
    // The demo writes its files into the given folder; the later tests read demo.scn and
    // survey/site.las from there.
    CliResult r = RunBrumovis({"demo", dir.File("demo")});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(r.OutHas("demo folder: " + dir.File("demo"))) << r.out;
    EXPECT_TRUE(r.OutHas("points: 340000")) << r.out;
    EXPECT_TRUE(r.OutHas("blocks: 2")) << r.out;
    EXPECT_TRUE(r.OutHas("EPSG: 32633")) << r.out;
    EXPECT_TRUE(r.OutHas("geo lookups answered by the stand-in service on 127.0.0.1: 1")) << r.out;
    EXPECT_TRUE(r.OutHas("ASC lines: 340000")) << r.out;
    // The render time varies between runs, so only the start of the "rendered 640x360 in" line is
    // matched; rfind(..., 0) tests for a prefix.
    bool rendered = false;
    for (const std::string& l : r.OutLines())
        rendered = rendered || l.rfind("rendered 640x360 in ", 0) == 0;
    EXPECT_TRUE(rendered) << r.out;
    CliResult info = RunBrumovis({"info", dir.File("demo/demo.scn")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(info.OutHas("  points: 340000")) << info.out;
    // Only the leading "49." of the geo north is checked, so the digits after it may differ.
    bool north = false;
    for (const std::string& l : info.OutLines())
        north = north || l.rfind("  geo north: 49.", 0) == 0;
    EXPECT_TRUE(north) << info.out;
}

// A coded file's lookup stays off outside the demo: nothing leaves the machine.
TEST_F(BrumovisLoadTest, CodedFileLoadsWithTheLookupOff) {
    // The demo runs first only to make site.las; the load that follows must name the lookup as off
    // and leave PCLOUD_GEO_NORTH empty.
    ASSERT_EQ(RunBrumovis({"demo", dir.File("demo")}).exitCode, 0);
    CliResult r = RunBrumovis({"load", dir.File("demo/survey/site.las"), "-o", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(
        r.ErrHas("brumovis: EPSG 32633: the geo lookup is off here (brumovis sends "
                 "nothing beyond this machine)"))
        << r.err;
    CliResult info = RunBrumovis({"info", dir.File("s.scn")});
    EXPECT_TRUE(info.OutHas("  PCLOUD_GEO_NORTH (1603) = \"\"")) << info.out;
}

// The object made as the menu makes it brings its voxel effect, saved with the scene.
TEST_F(BrumovisLoadTest, LoadWithVoxelAddsALinkedVoxelEffect) {
    std::string a = dir.Write("a.xyz", Lines(5));
    // The plain load is the baseline with zero voxel effects, so the single effect in v.scn can
    // only come from --voxel.
    CliResult plain = RunBrumovis({"load", a, "-o", dir.File("plain.scn")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(RunBrumovis({"info", dir.File("plain.scn")}).OutHas("voxel effects: 0"));

    CliResult load = RunBrumovis({"load", a, "-o", dir.File("v.scn"), "--voxel"});
    ASSERT_EQ(load.exitCode, 0) << load.err << load.out;
    CliResult info = RunBrumovis({"info", dir.File("v.scn")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    for (const char* line :
         {"voxel effects: 1", "voxel effect \"Brumovis Voxel Render\"", "  VOXEL_SEED (1000) = 100",
          "  VOXEL_TRANSPARENCY (1022) = 0", "  VOXEL_SOURCE (1003) = -> Brumovis Point Cloud"})
        EXPECT_TRUE(info.OutHas(line)) << line << '\n' << info.out;
    // The gradient line is matched by its prefix, so nothing after "3 knots" is checked; |= keeps
    // the flag true once any line matches.
    bool gradient = false;
    for (const std::string& l : info.OutLines())
        gradient |= l.rfind("  VOXEL_GRADIENT (1061) = gradient of 3 knots", 0) == 0;
    EXPECT_TRUE(gradient) << info.out;
}

}  // namespace
