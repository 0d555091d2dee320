// SPDX-License-Identifier: MIT
// The README's journeys on every shared survey, run as a person runs them: load; load
// --voxel, then render and view; export and load the export back; record with button 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "headless/png_image.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

namespace fs = std::filesystem;

// How a survey's render is held against its view.
enum class Framing {
    kCompared,  // the render shows the survey over about the part of the picture the view does
    kOneSpot,   // every point lies on one spot: there is no extent to compare
};

struct Survey {
    const char* file;            // under the test data folder
    std::int64_t kept;           // the points a load keeps; 0: it gives none
    const char* reason = "";     // why it gives none
    const char* size = "64x48";  // the render's and the view's
    Framing framing = Framing::kCompared;
    // A file of the same points in another encoding, whose row draws, renders and records
    // them: this row loads, exports and loads back only (the pictures would be the same).
    const char* twin = nullptr;
    // Draws, renders and records in the sanitizer build too (see kSanitized).
    bool sanitized = false;
};

// Under the sanitizers a run costs a few times as much, most of all a GL start: there every
// row reads its survey (load, export, load back, the code that differs from file to file),
// and the rows marked `sanitized` also draw, render and record, which run the same code for
// every survey.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A row shows as its file in test names.
void PrintTo(const Survey& s, std::ostream* os) {
    *os << s.file;
}

constexpr char kClassZero[] = "of class 0 in a geo-coded file";
constexpr char kNoLine[] = "no line of it reads as a point";

const Survey kSurveys[] = {
    {.file = "las/1.2-with-color.copc.laz", .kept = 1065, .twin = "las/simple.las"},
    {.file = "las/1_4_w_evlr.las", .kept = 1000},
    {.file = "las/1_4_w_evlr.laz", .kept = 1000, .twin = "las/1_4_w_evlr.las"},
    {.file = "las/TO_core_last_zoom.laz", .kept = 213093},
    {.file = "las/append-bug.las", .kept = 37805, .twin = "las/append-bug.laz"},
    {.file = "las/append-bug.laz", .kept = 37805},
    {.file = "las/autzen_trim.las", .kept = 110000, .twin = "las/autzen_trim.laz"},
    {.file = "las/autzen_trim.laz", .kept = 110000, .sanitized = true},
    {.file = "las/bad-geotiff-keys.las", .kept = 10},
    {.file = "las/fullwave.laz", .kept = 10750},
    {.file = "las/lone-star.laz", .kept = 0, .reason = kClassZero},
    {.file = "las/point-color.las", .kept = 1065},
    {.file = "las/point-color.laz", .kept = 1065, .twin = "las/point-color.las"},
    {.file = "las/point10.las", .kept = 1065},
    {.file = "las/point10.laz", .kept = 1065, .twin = "las/point10.las"},
    {.file = "las/simple-pointwise.laz", .kept = 1065, .twin = "las/simple.las"},
    {.file = "las/simple.las", .kept = 1065, .sanitized = true},
    {.file = "las/simple.laz", .kept = 1065, .twin = "las/simple.las"},
    {.file = "las/simple1_1.las", .kept = 1065, .twin = "las/simple.las"},
    // Its header's box is in raw units: the clamp onto it puts every point on one spot.
    {.file = "las/simple1_3.las", .kept = 999, .framing = Framing::kOneSpot},
    {.file = "las/simple1_4.las", .kept = 0, .reason = kClassZero},
    {.file = "las/warsaw_small.las", .kept = 3000},
    {.file = "las/wontcompress3.las", .kept = 105},
    {.file = "text/alti_sample.xyz", .kept = 16384},
    // Ten and eight points kilometres apart: their spheres show only in a larger picture.
    {.file = "text/autzen.pts", .kept = 10, .size = "256x192", .sanitized = true},
    {.file = "text/bunny_8.pts", .kept = 0, .reason = kNoLine},
    {.file = "text/car_cloud401.ASC", .kept = 25193, .sanitized = true},
    {.file = "text/crlf_test2.xyz", .kept = 10},
    {.file = "text/diamond.xyz", .kept = 6},
    {.file = "text/points_agisoft.xyz", .kept = 100},
    {.file = "text/site_56_8.pts", .kept = 8, .size = "256x192"},
    {.file = "text/utm17_3.xyz", .kept = 0, .reason = kNoLine},
};

// Too large for the time the suite may take: 2.75 million points.
const char* const kLeftOut[] = {"las/large/autzen-5x5.laz"};

// The count of "saved SCENE: N points in B blocks", or -1.
std::int64_t SavedPoints(const CliResult& r) {
    for (const std::string& l : r.OutLines()) {
        const std::size_t at = l.find(": ");
        long long points = 0;
        if (l.rfind("saved ", 0) == 0 && at != std::string::npos &&
            std::sscanf(l.c_str() + at, ": %lld points in ", &points) == 1)
            return points;
    }
    return -1;
}

// The pixels of a PNG that differ from the background, and the rectangle they span.
struct Shown {
    int width = 0, height = 0;
    std::int64_t pixels = 0;
    ScreenBox extent;
};

Shown ShownIn(const std::string& png, const std::uint8_t (&background)[3]) {
    std::vector<std::uint8_t> pixels;
    int channels = 0;
    std::string error;
    Shown s;
    EXPECT_TRUE(headless::ReadPng(png, &pixels, &s.width, &s.height, &channels, &error)) << error;
    s.extent = {s.width, -1, s.height, -1};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * s.width + x) * channels];
            if (std::equal(p, p + 3, background)) continue;
            ++s.pixels;
            s.extent = {std::min(s.extent.x0, x), std::max(s.extent.x1, x),
                        std::min(s.extent.y0, y), std::max(s.extent.y1, y)};
        }
    return s;
}

// The render's background (0.18, 0.2, 0.24) and the view's grey, as the pictures hold them.
constexpr std::uint8_t kRenderBackground[3] = {46, 51, 61};
constexpr std::uint8_t kViewBackground[3] = {48, 48, 48};

class BrumovisJourney : public testing::TestWithParam<Survey> {
  protected:
    TempDir dir;
};

// load --voxel, then render and view the same scene. Every n-th point of a large survey is
// enough to frame it; the spheres take their radius from the point size, and the largest
// shows them in a small picture. Returns the scene.
std::string RenderAndView(const Survey& s, const std::string& file, TempDir& dir) {
    const std::string voxel = dir.File("v.scn"), render = dir.File("r.png"),
                      view = dir.File("v.png");
    const std::int64_t nth = std::max<std::int64_t>(1, s.kept / 1000);
    CliResult load =
        RunBrumovis({"load", file, "-o", voxel, "--voxel", "--set",
                     "PCLOUD_LOAD_NTH=" + std::to_string(nth), "--set", "PCLOUD_POINT_SIZE=100"});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    const std::int64_t shown = SavedPoints(load);
    CliResult rendered = RunBrumovis({"render", voxel, "-o", render, "--size", s.size});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    // Points of a hundred pixels would only slow the view: its box is what the render meets.
    CliResult viewed =
        RunBrumovis({"view", voxel, "-o", view, "--size", s.size, "--set", "PCLOUD_POINT_SIZE=1"});
    EXPECT_EQ(viewed.exitCode, 0) << viewed.err;
    const std::string count = std::to_string(shown);
    EXPECT_TRUE(viewed.OutHas("Brumovis Point Cloud: " + count + " of " + count + " points shown"))
        << viewed.out;
    ScreenBox box;
    EXPECT_TRUE(FindScreenBox(viewed, &box)) << viewed.out;
    EXPECT_GT(ShownIn(view, kViewBackground).pixels, 0) << "the view shows nothing";
    const Shown inRender = ShownIn(render, kRenderBackground);
    if (s.framing == Framing::kCompared) {
        // The survey shows, spread over at least half of where the view shows its box (the
        // two cameras look down at different angles), and the camera is not inside it.
        EXPECT_GT(inRender.pixels, 0) << rendered.err;
        EXPECT_GE(inRender.extent.Width() * 2, box.Width()) << inRender.extent.Width();
        EXPECT_GE(inRender.extent.Height() * 2, box.Height()) << inRender.extent.Height();
        EXPECT_LT(inRender.pixels * 4, std::int64_t{inRender.width} * inRender.height * 3)
            << inRender.pixels << " pixels show the survey: the camera is in it";
    }
    return voxel;
}

TEST_P(BrumovisJourney, LoadRenderViewExportRecord) {
    const Survey& s = GetParam();
    const std::string file = testdata::Path(s.file), scene = dir.File("s.scn");

    // load
    CliResult load = RunBrumovis({"load", file, "-o", scene});
    if (s.kept == 0) {
        EXPECT_EQ(load.exitCode, 1);
        EXPECT_TRUE(load.ErrStarts("brumovis: no points from " + file + ": ")) << load.err;
        EXPECT_NE(load.err.find(s.reason), std::string::npos) << load.err;
        EXPECT_FALSE(fs::exists(scene));
        return;
    }
    ASSERT_EQ(load.exitCode, 0) << load.err;
    ASSERT_EQ(SavedPoints(load), s.kept) << load.out;

    // export, and load the export back
    const std::string asc = dir.File("e.ASC"), back = dir.File("b.scn");
    CliResult exported = RunBrumovis({"export", scene, asc});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    CliResult reloaded = RunBrumovis({"load", asc, "-o", back});
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.err;
    EXPECT_EQ(SavedPoints(reloaded), s.kept) << reloaded.out;
    if (s.twin || (kSanitized && !s.sanitized)) return;

    const std::string voxel = RenderAndView(s, file, dir);

    // record with button 1: the points arrive (a recording object leaves its own points out,
    // so the thinned scene serves as well as the whole one)
    CliResult recorded = RunBrumovis({"record", voxel, "--button", "1", "-o", dir.File("rec.scn")});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    long long added = 0;
    bool said = false;
    for (const std::string& l : recorded.OutLines())
        said = said || std::sscanf(l.c_str(), "recorded %lld points", &added) == 1;
    EXPECT_TRUE(said) << recorded.out;
    EXPECT_GT(added, 0);
}

std::string RowName(const testing::TestParamInfo<Survey>& info) {
    std::string name = fs::path(info.param.file).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Surveys, BrumovisJourney, testing::ValuesIn(kSurveys), RowName);

// Every data file of the shared test data has its row, or is named as left out.
TEST(BrumovisJourneyTable, EverySurveyHasItsRow) {
    std::set<std::string> named(std::begin(kLeftOut), std::end(kLeftOut));
    for (const Survey& s : kSurveys) named.insert(s.file);
    std::set<std::string> found;
    for (const char* folder : {"las", "text"})
        for (const fs::directory_entry& e :
             fs::recursive_directory_iterator(testdata::Path(folder))) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.ends_with(".ref.txt") || name.ends_with(".md"))
                continue;
            found.insert(fs::relative(e.path(), testdata::Folder()).string());
        }
    EXPECT_EQ(found, named);
    // A twin's row runs every journey, on as many points.
    for (const Survey& s : kSurveys) {
        if (!s.twin) continue;
        auto runsAll = [&](const Survey& t) {
            return t.file == std::string(s.twin) && !t.twin && t.kept == s.kept;
        };
        EXPECT_TRUE(std::any_of(std::begin(kSurveys), std::end(kSurveys), runsAll)) << s.file;
    }
}

}  // namespace
