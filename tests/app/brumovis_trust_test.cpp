// SPDX-License-Identifier: MIT
// brumovis loses nothing and says what happened: outputs that are inputs, failed or partial
// loads, the reasons files gave no points, parameter values, export names and the two streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "las_fixture.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

namespace fs = std::filesystem;

std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(i) + " " + std::to_string(2 * i) + " 3 10 20 30\n";
    return text;
}

std::string WriteLas(const TempDir& dir, const std::string& name, int n) {
    return WriteLasFixture(dir, name, n, 0, [](int, laswriter::PointData&) {});
}

// A load that gave no points: it says so, fails, and the scene at path still holds scene.
void ExpectNothingWritten(const CliResult& r, const std::string& path, const std::string& scene) {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.ErrHas("brumovis: nothing loaded; " + path + " was not written")) << r.err;
    EXPECT_EQ(Slurp(path), scene);
}

// LAS files the loading rules leave points out of: six withheld points; five points of a
// geo-coded file, four of class 0; three points of a geo-coded file, all of class 0.
struct RuleFiles {
    std::string withheld, coded, allZero;
};

RuleFiles WriteRuleFiles(const TempDir& dir, const std::string& prefix) {
    return {WriteLasFixture(dir, prefix + "withheld.las", 6, 0,
                            [](int, laswriter::PointData& p) { p.withheld = true; }),
            WriteLasFixture(dir, prefix + "coded.las", 5, 32633,
                            [](int i, laswriter::PointData& p) {
                                p.classification = i < 4 ? 0 : 2;  // one of class 2 is kept
                            }),
            WriteLasFixture(dir, prefix + "coded0.las", 3, 32633,
                            [](int, laswriter::PointData& p) { p.classification = 0; })};
}

class BrumovisTrustTest : public ::testing::Test {
  protected:
    TempDir dir;
};

// (1) An output that is one of the inputs, however it is spelled, is refused and the input
// keeps its bytes.
TEST_F(BrumovisTrustTest, OutputThatIsAnInputIsRefused) {
    std::string victim = WriteLas(dir, "victim.las", 10);
    std::string bytes = Slurp(victim);
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(victim, dir.File("link.scn"));
    fs::create_hard_link(victim, dir.File("hard.scn"));
    std::string otherSpelling = (dir.path() / "sub" / ".." / "victim.las").string();
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"load", victim, "-o", victim}},
        {{"load", victim, "-o", dir.File("link.scn")}},
        {{"load", victim, "-o", dir.File("hard.scn")}},
        {{"load", victim, "-o", otherSpelling}},
        {{"load", dir.path().string(), "-o", victim}},  // a file of an input folder
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.back();
        EXPECT_NE(r.err.find(": refused as the output: it is the input "), std::string::npos)
            << r.err;
        EXPECT_EQ(Slurp(victim), bytes) << c.args.back();
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("link.scn")));

    // The export's output, once its suffix is forced, may not be the scene it reads either.
    ASSERT_EQ(RunBrumovis({"load", victim, "-o", dir.File("s.ASC")}).exitCode, 0);
    std::string scene = Slurp(dir.File("s.ASC"));
    CliResult r = RunBrumovis({"export", dir.File("s.ASC"), dir.File("s.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.ErrHas("brumovis: " + dir.File("s.ASC") +
                         ": refused as the output: it is the input " + dir.File("s.ASC") +
                         "; name another file"))
        << r.err;
    EXPECT_EQ(Slurp(dir.File("s.ASC")), scene);
}

// (1) Outputs that cannot be written are refused before anything is loaded, with the cause.
TEST_F(BrumovisTrustTest, UnwritableOutputsNameTheCause) {
    std::string a = dir.Write("a.xyz", Lines(3));
    std::string plainFile = dir.Write("plain", "x");
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(RunBrumovis({"load", a, "-o", dir.File("s.scn")}).exitCode, 0);
    std::string missing = dir.File("no-such-folder/o");
    struct Case {
        std::string command, target, message;
    } cases[] = {
        {"load", missing,
         missing + ": cannot be written: the folder " + dir.File("no-such-folder") +
             " does not exist"},
        {"load", dir.File("folder"),
         dir.File("folder") + ": cannot be written: is a folder; name a file"},
        {"load", plainFile + "/o",
         plainFile + "/o: cannot be written: " + plainFile + " is not a folder"},
        {"export", missing + ".ASC",
         missing + ".ASC: cannot be written: the folder " + dir.File("no-such-folder") +
             " does not exist"},
        {"export", dir.File("folder"),
         dir.File("folder") + ": cannot be written: is a folder; name a file"},
    };
    for (const Case& c : cases) {
        CliResult r = c.command == "load" ? RunBrumovis({"load", a, "-o", c.target})
                                          : RunBrumovis({"export", dir.File("s.scn"), c.target});
        EXPECT_EQ(r.exitCode, 1) << c.target;
        EXPECT_TRUE(r.ErrStarts("brumovis: " + c.message)) << r.err;
    }
    // Nothing was written beside the folder, and no temporary file is left anywhere.
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.xyz", "folder", "plain", "s.scn"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// (1, 2) A load that gives no points writes nothing: a good scene already there stays whole.
TEST_F(BrumovisTrustTest, NothingLoadedWritesNothing) {
    std::string a = dir.Write("a.xyz", Lines(3));
    ASSERT_EQ(RunBrumovis({"load", a, "-o", dir.File("s.scn")}).exitCode, 0);
    std::string scene = Slurp(dir.File("s.scn"));
    std::string empty = dir.Write("empty.xyz", "");
    std::string odd = dir.Write("points.asc", Lines(3));  // lower-case asc is not read
    CliResult r = RunBrumovis({"load", empty, odd, "-o", dir.File("s.scn")});
    ExpectNothingWritten(r, dir.File("s.scn"), scene);
    EXPECT_TRUE(r.ErrHas("brumovis: no points from " + empty + ": the file is empty")) << r.err;
    EXPECT_TRUE(r.ErrHas("brumovis: no points from " + odd +
                         ": unknown suffix \"asc\" (files are read by the suffixes las, laz, "
                         "xyz, pts and ASC)"))
        << r.err;
    EXPECT_EQ(Listing(dir.path()),
              (std::vector<std::string>{"a.xyz", "empty.xyz", "points.asc", "s.scn"}));
}

// (2, 3, 4) Each file that gave no points is named on stderr with its reason; what loaded is
// saved and the exit code says that not everything did.
TEST_F(BrumovisTrustTest, EveryFileThatGaveNoPointsIsNamedWithItsReason) {
    fs::create_directory(dir.path() / "f");
    std::string good = dir.Write("f/good.xyz", Lines(4));
    std::string empty = dir.Write("f/empty.las", "");
    std::string blank = dir.Write("f/blank.xyz", "");  // before good.xyz: counts stay in step
    std::string random = dir.Write("f/random.las", std::string(400, '\x5a'));
    const RuleFiles rules = WriteRuleFiles(dir, "f/");
    const std::string &withheld = rules.withheld, &classZero = rules.coded,
                      &allZero = rules.allZero;
    std::string gone = dir.File("gone.xyz");
    CliResult r = RunBrumovis({"load", (dir.path() / "f").string(), gone, "-o", dir.File("s.scn")});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "loaded " + classZero +
                         ": 5 points in the file, 1 kept; 4 of class 0 in a geo-coded file (code "
                         "32633)\n" +
                         "loaded " + good + ": 4 points\n" +  //
                         "saved " + dir.File("s.scn") + ": 5 points in 2 blocks\n");
    const std::string expected[] = {
        "brumovis: no points from " + gone + ": no such file or folder",
        "brumovis: no points from " + allZero +
            ": 3 points in the file, 0 kept; 3 of class 0 in a geo-coded file (code 32633)",
        "brumovis: no points from " + empty + ": the file is empty",
        "brumovis: no points from " + blank + ": the file is empty",
        "brumovis: no points from " + random + ": not read as LAS/LAZ: not a LAS file",
        "brumovis: no points from " + withheld + ": 6 points in the file, 0 kept; 6 withheld",
    };
    for (const std::string& line : expected) EXPECT_TRUE(r.ErrHas(line)) << line << "\n" << r.err;
    EXPECT_TRUE(fs::exists(dir.File("s.scn")));
}

// (2, 4) LAS files named one by one are counted as in a folder: a file whose every point was
// kept, and files the rules left points out of, each with its reason. A load of none of
// whose points were kept writes nothing and leaves the scene already there whole.
TEST_F(BrumovisTrustTest, LasFilesNamedOneByOneAreCountedByTheRules) {
    std::string good = WriteLas(dir, "good.las", 4);
    const RuleFiles rules = WriteRuleFiles(dir, "");
    const std::string &withheld = rules.withheld, &coded = rules.coded, &allZero = rules.allZero;

    CliResult whole = RunBrumovis({"load", good, "-o", dir.File("s.scn")});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.out, "loaded " + good + ": 4 points in the file, 4 kept\n" + "saved " +
                             dir.File("s.scn") + ": 4 points in 1 block\n");

    CliResult r = RunBrumovis({"load", good, withheld, coded, "-o", dir.File("t.scn")});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "loaded " + good + ": 4 points in the file, 4 kept\n" + "loaded " + coded +
                         ": 5 points in the file, 1 kept; 4 of class 0 in a geo-coded file (code "
                         "32633)\n" +
                         "saved " + dir.File("t.scn") + ": 5 points in 2 blocks\n");
    EXPECT_TRUE(r.ErrHas("brumovis: no points from " + withheld +
                         ": 6 points in the file, 0 kept; 6 withheld"))
        << r.err;

    const std::string scene = Slurp(dir.File("s.scn"));
    CliResult none = RunBrumovis({"load", allZero, "-o", dir.File("s.scn")});
    ExpectNothingWritten(none, dir.File("s.scn"), scene);
    EXPECT_TRUE(none.ErrHas("brumovis: no points from " + allZero +
                            ": 3 points in the file, 0 kept; 3 of class 0 in a geo-coded file "
                            "(code 32633)"))
        << none.err;
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"coded.las", "coded0.las", "good.las",
                                                             "s.scn", "t.scn", "withheld.las"}));
}

// (3) A folder without a file of a known suffix says so.
TEST_F(BrumovisTrustTest, FolderWithoutKnownSuffixesSaysSo) {
    fs::create_directory(dir.path() / "f");
    dir.Write("f/notes.txt", "x");
    CliResult r = RunBrumovis({"load", (dir.path() / "f").string(), "-o", dir.File("s.scn")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.ErrHas("brumovis: no points from " + dir.File("f") +
                 ": the folder holds no file with a known suffix (las, laz, xyz, pts, ASC)"))
        << r.err;
    EXPECT_FALSE(fs::exists(dir.File("s.scn")));
}

// (4) The step and the maximum are counted as the rules that left points out.
TEST_F(BrumovisTrustTest, StepAndMaximumAreCounted) {
    std::string a = WriteLas(dir, "a.las", 10);
    CliResult r = RunBrumovis({"load", a, "-o", dir.File("s.scn"), "--set", "PCLOUD_LOAD_NTH=3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.OutHas("loaded " + a +
                         ": 10 points in the file, 4 kept; 6 left out by the step "
                         "(PCLOUD_LOAD_NTH)"))
        << r.out;
    EXPECT_TRUE(r.OutHas("saved " + dir.File("s.scn") + ": 4 points in 1 block")) << r.out;
}

// (4) A LAZ file cut short loads the points of the chunks before the cut and says how many it
// read.
TEST_F(BrumovisTrustTest, LazCutShortSaysHowManyPointsItRead) {
    std::string source = testdata::Path("las/autzen_trim.laz");  // chunks of 50000, 50000, 10000
    if (!fs::exists(source)) GTEST_SKIP() << "no " << source;
    std::string bytes = Slurp(source);
    std::string cut = dir.Write("cut.laz", bytes.substr(0, bytes.size() / 2));
    CliResult r = RunBrumovis({"load", cut, "-o", dir.File("s.scn")});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    std::vector<std::string> err = r.ErrLines();
    ASSERT_FALSE(err.empty());
    bool named = false;
    for (const std::string& l : err)
        named = named || (l.rfind("brumovis: " + cut + ": read ", 0) == 0 &&
                          l.find(" of 110000 points: ") != std::string::npos &&
                          l.find(" points before it were loaded") != std::string::npos);
    EXPECT_TRUE(named) << r.err;
    EXPECT_TRUE(fs::exists(dir.File("s.scn")));
}

// A LAS file cut short loads the whole records before the cut and says how many of
// the points it holds it read, as a LAZ file does (one of them as one); a file that does not
// open is named once.
TEST_F(BrumovisTrustTest, LasCutShortLoadsTheRecordsThereAre) {
    const std::string whole = Slurp(WriteLas(dir, "whole.las", 100));
    const std::size_t records = whole.size() - 100 * 34;  // format 3 records of 34 bytes
    for (const auto& [kept, said] :
         {std::pair<std::size_t, std::string>{40, "the 40 points before it were loaded"},
          {1, "the 1 point before it was loaded"}}) {
        const std::string cut = dir.Write("cut.las", whole.substr(0, records + kept * 34 + 10));
        CliResult r = RunBrumovis({"load", cut, "-o", dir.File("s.scn")});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(r.ErrHas("brumovis: " + cut + ": read " + std::to_string(kept) +
                             " of 100 points: the file ends early; " + said))
            << r.err;
        EXPECT_TRUE(r.OutHas("saved " + dir.File("s.scn") + ": " + std::to_string(kept) +
                             (kept == 1 ? " point" : " points") + " in 1 block"))
            << r.out;
    }

    const std::string notLas = dir.Write("not.las", std::string(400, 'x'));
    CliResult refused = RunBrumovis({"load", notLas, "-o", dir.File("t.scn")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "Brumovis Version 1.44 installed...\n"
              "brumovis: no points from " +
                  notLas +
                  ": not read as LAS/LAZ: not a LAS file\n"
                  "brumovis: nothing loaded; " +
                  dir.File("t.scn") + " was not written\n");
}

// The code a file's GeoKeys give is the object's: a projected system (26915) comes
// before a geographic type (4269) in the class-0 count, the object and the EPSG line alike.
TEST_F(BrumovisTrustTest, TheGeoKeyCodeIsTheObjects) {
    const std::string both = WriteLasFixtureWithKeys(
        dir, "both.las", 5, {2048, 0, 1, 4269, 3072, 0, 1, 26915},
        [](int i, laswriter::PointData& p) { p.classification = i < 4 ? 0 : 2; });
    CliResult r = RunBrumovis({"load", both, "-o", dir.File("s.scn")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.OutHas("loaded " + both +
                         ": 5 points in the file, 1 kept; 4 of class 0 in a geo-coded file (code "
                         "26915)"))
        << r.out;
    EXPECT_TRUE(r.ErrStarts("brumovis: EPSG 26915: the geo lookup is off here")) << r.err;
    CliResult info = RunBrumovis({"info", dir.File("s.scn")});
    EXPECT_TRUE(info.OutHas("  PCLOUD_EPSG (1601) = \"26915\"")) << info.out;
}

// (5) Values are checked as the host's parameter editing checks them; nothing is written.
TEST_F(BrumovisTrustTest, ParameterValuesAreChecked) {
    std::string a = dir.Write("a.xyz", Lines(3));
    struct Case {
        std::string set, message;
    } cases[] = {
        {"PCLOUD_SIZE=nan", "PCLOUD_SIZE takes a finite number"},
        {"PCLOUD_SIZE=inf", "PCLOUD_SIZE takes a finite number"},
        {"PCLOUD_SIZE=0", "PCLOUD_SIZE takes a value of at least 0.001, not 0"},
        {"PCLOUD_LOAD_NTH=0", "PCLOUD_LOAD_NTH takes a value from 1 to 100000, not 0"},
        {"PCLOUD_FRACTION=1.5", "PCLOUD_FRACTION takes a value from 0 to 1, not 1.5"},
        {"PCLOUD_COLOR_MODE=9",
         "PCLOUD_COLOR_MODE takes one of 0 (Point Colour), 1 (Red), 2 (Green), 3 (Blue), 4 "
         "(Grey), 5 (Height), 6 (Height x Colour), not 9"},
        {"PCLOUD_FALLOFF_POS=1,nan,2", "PCLOUD_FALLOFF_POS takes three finite numbers"},
        {"PCLOUD_INFO_TOTAL=5", "PCLOUD_INFO_TOTAL is shown only and cannot be set"},
        {"PCLOUD_GEO_NORTH=50", "PCLOUD_GEO_NORTH is shown only and cannot be set"},
        {"PCLOUD_LOAD_FILE=1", "PCLOUD_LOAD_FILE (BUTTON) cannot be set to a value"},
        {"PCLOUD_SIZ=3",
         "the point-cloud object has no parameter PCLOUD_SIZ; nearest: PCLOUD_SIZE"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis({"load", a, "-o", dir.File("s.scn"), "--set", c.set});
        EXPECT_EQ(r.exitCode, 1) << c.set;
        EXPECT_TRUE(r.ErrStarts("brumovis: --set " + c.set + ": " + c.message)) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.File("s.scn")));
}

// (5) A setting the load itself replaces is named, not dropped silently.
TEST_F(BrumovisTrustTest, SettingsTheLoadReplacesAreNamed) {
    std::string a = dir.Write("a.xyz", "1 2 3\n4 5 6\n");  // positions only: height colours
    CliResult r = RunBrumovis({"load", a, "-o", dir.File("s.scn"), "--set", "PCLOUD_COLOR_MODE=2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.ErrHas("brumovis: --set PCLOUD_COLOR_MODE=2: the load changed it to 5")) << r.err;
}

// (6) The export writes the name its dialog gives back, says when the suffix changed it and
// prints the path written once.
TEST_F(BrumovisTrustTest, ExportNamesThePathItWrote) {
    std::string a = dir.Write("a.xyz", Lines(3));
    ASSERT_EQ(RunBrumovis({"load", a, "-o", dir.File("s.scn")}).exitCode, 0);
    struct Case {
        std::string asked, written;
        bool renamed;
    } cases[] = {
        {dir.File("out.txt"), dir.File("out.ASC"), true},
        {dir.File("plain"), dir.File("plain.ASC"), true},
        {dir.File("kept.ASC"), dir.File("kept.ASC"), false},
        // Only upper-case ASC reads back as text: another case is another suffix.
        {dir.File("lower.asc"), dir.File("lower.ASC"), true},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis({"export", dir.File("s.scn"), c.asked});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "saved " + c.written + "\n");
        EXPECT_EQ(r.ErrHas("brumovis: note: the export forces the suffix ASC, so " + c.asked +
                           " became " + c.written),
                  c.renamed)
            << r.err;
        EXPECT_EQ(SplitLines(Slurp(c.written)).size(), 3u);
        EXPECT_EQ(fs::exists(c.asked), !c.renamed);
    }
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.xyz", "kept.ASC", "lower.ASC",
                                                             "out.ASC", "plain.ASC", "s.scn"}));
    // What the export wrote, load reads.
    CliResult back = RunBrumovis({"load", dir.File("lower.ASC"), "-o", dir.File("t.scn")});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_TRUE(back.OutHas("loaded " + dir.File("lower.ASC") + ": 3 points")) << back.out;
}

// (6, 1) An export over an existing file replaces it whole and keeps its permission bits.
TEST_F(BrumovisTrustTest, ExportReplacesAnExistingFileWhole) {
    std::string a = dir.Write("a.xyz", Lines(3));
    ASSERT_EQ(RunBrumovis({"load", a, "-o", dir.File("s.scn")}).exitCode, 0);
    std::string old = dir.Write("o.ASC", std::string(100000, 'x'));
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    CliResult r = RunBrumovis({"export", dir.File("s.scn"), old});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(SplitLines(Slurp(old)).size(), 3u);
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// (7) Standard output carries results only: the load's file lines and the saved line.
TEST_F(BrumovisTrustTest, LoadResultsAloneGoToStandardOutput) {
    std::string a = dir.Write("a.xyz", Lines(3));
    CliResult r = RunBrumovis({"load", a, "-o", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "loaded " + a + ": 3 points\nsaved " + dir.File("s.scn") + ": 3 points in 1 block\n");
    EXPECT_EQ(r.err, "Brumovis Version 1.44 installed...\n");
}

}  // namespace
