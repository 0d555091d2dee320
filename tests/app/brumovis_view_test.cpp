// SPDX-License-Identifier: MIT
// brumovis view and render, run as a user runs them: the survey shows where its box lands,
// and in the render.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "cli_runner.h"
#include "headless/png_image.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

constexpr int kBackground[3] = {48, 48, 48};

// The survey is loaded once for every test of the suite.
class BrumovisSurvey : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        CliResult load = RunBrumovis(
            {"load", testdata::Path("las/large/autzen-5x5.laz"), "-o", Scene(), "--voxel"});
        loaded_ = load.exitCode == 0;
        if (!loaded_) std::fprintf(stderr, "%s", load.err.c_str());
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { ASSERT_TRUE(loaded_); }
    static std::string Scene() { return dir_->File("autzen.scn"); }
    static std::string File(const std::string& name) { return dir_->File(name); }

  private:
    static inline std::unique_ptr<TempDir> dir_;
    static inline bool loaded_ = false;
};

TEST_F(BrumovisSurvey, ViewFillsItsBoxOnScreen) {
    std::string scene = Scene(), image = File("autzen.png");
    CliResult view = RunBrumovis({"view", scene, "-o", image, "--size", "320x240"});
    ASSERT_EQ(view.exitCode, 0) << view.err;
    ScreenBox box;
    ASSERT_TRUE(FindScreenBox(view, &box)) << view.out;
    EXPECT_GT(box.x1 - box.x0, 50);
    EXPECT_GT(box.y1 - box.y0, 20);

    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, channels = 0;
    std::string error;
    ASSERT_TRUE(headless::ReadPng(image, &pixels, &width, &height, &channels, &error)) << error;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    int inside = 0, covered = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
            ++inside;
            covered += p[0] != kBackground[0] || p[1] != kBackground[1] || p[2] != kBackground[2];
        }
    EXPECT_GT(covered * 2, inside) << covered << " of " << inside << " pixels show points";
}

// The render looks through a camera that frames the scene: most of the survey's pixels differ
// from the background, which the corners show (from inside the survey they would not).
TEST_F(BrumovisSurvey, RenderShowsTheSurvey) {
    const std::string image = File("render.png");
    CliResult render = RunBrumovis({"render", Scene(), "-o", image, "--size", "1280x720"});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, channels = 0;
    std::string error;
    ASSERT_TRUE(headless::ReadPng(image, &pixels, &width, &height, &channels, &error)) << error;
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    auto at = [&](int x, int y) {
        return &pixels[(static_cast<size_t>(y) * width + x) * channels];
    };
    const std::uint8_t background[3] = {46, 51, 61};  // (0.18, 0.2, 0.24), as written
    for (const auto& [x, y] :
         {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}})
        EXPECT_TRUE(std::equal(background, background + 3, at(x, y))) << x << ", " << y;
    int shown = 0;
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = at(x, y);
            if (p[0] == background[0] && p[1] == background[1] && p[2] == background[2]) continue;
            ++shown;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GT(shown, 0);
    EXPECT_GT(x1 - x0, width / 4);
    EXPECT_GT(y1 - y0, height / 8);
    const int box = (x1 - x0 + 1) * (y1 - y0 + 1);
    EXPECT_GT(shown * 2, box) << shown << " of " << box << " pixels in the survey's box show it";
}

// A render in which nothing renders says so: points render only through a voxel effect. So
// does a render whose picture shows nothing of a scene that has something to render: spheres
// of the default point size are too small to meet a ray of so small a picture. A view says
// how many points each object shows, or that it shows none.
TEST(BrumovisView, WhatDrawsAndRendersNothingIsNamed) {
    TempDir dir;
    const std::string points =
        dir.Write("a.xyz", "0 0 0 10 20 30\n10 0 0 10 20 30\n0 10 5 1 2 3\n");
    const std::string plain = dir.File("plain.scn"), voxel = dir.File("voxel.scn"),
                      large = dir.File("large.scn"), hair = dir.File("hair.scn");
    ASSERT_EQ(RunBrumovis({"load", points, "-o", plain}).exitCode, 0);
    ASSERT_EQ(RunBrumovis({"load", points, "-o", voxel, "--voxel"}).exitCode, 0);
    ASSERT_EQ(
        RunBrumovis({"load", points, "-o", large, "--voxel", "--set", "PCLOUD_POINT_SIZE=100"})
            .exitCode,
        0);
    ASSERT_EQ(RunBrumovis({"load", points, "-o", hair, "--set", "PCLOUD_OUTPUT_MODE=2"}).exitCode,
              0);
    const std::string image = dir.File("r.png");
    const std::string nothingRenders =
        "brumovis: nothing in the scene renders: it holds no floor or polygon object and its "
        "render settings no voxel effect with a source; load with --voxel to render the points";
    const std::string showsNothing =
        "brumovis: " + image + " shows nothing of the scene: every pixel is the background";
    struct Rendered {
        std::string scene, complaint;
    } renders[] = {{plain, nothingRenders}, {voxel, showsNothing}, {large, ""}};
    for (const Rendered& c : renders) {
        CliResult r = RunBrumovis({"render", c.scene, "-o", image, "--size", "32x18"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> complaints;
        for (const std::string& l : r.ErrLines())
            if (l.rfind("brumovis: ", 0) == 0) complaints.push_back(l);
        EXPECT_EQ(complaints, c.complaint.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.complaint})
            << c.scene;
    }

    struct Case {
        std::string scene, line;
    } cases[] = {
        {plain, "Brumovis Point Cloud: 3 of 3 points shown"},
        {hair,
         "Brumovis Point Cloud: no points shown: the object draws nothing in its output mode"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis({"view", c.scene, "-o", dir.File("v.png"), "--size", "32x24"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.OutHas(c.line)) << r.out;
        EXPECT_EQ(r.out.find("  of  points"), std::string::npos) << r.out;
    }
}

TEST(BrumovisView, BadArgumentsAreRefused) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"view", dir.File("none.scn")},
          std::vector<std::string>{"view", dir.File("none.scn"), "-o", dir.File("a.png"), "--size",
                                   "0x10"},
          std::vector<std::string>{"view", dir.File("none.scn"), "-o", dir.File("a.png")}}) {
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
