// SPDX-License-Identifier: MIT
// brumovis view, run as a user runs it: the survey shows where its box lands.

#include <gtest/gtest.h>

#include <cstdio>

#include "cli_runner.h"
#include "headless/png_image.h"
#include "temp_dir.h"

namespace {

constexpr int kBackground[3] = {48, 48, 48};

struct ScreenBox {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

bool FindScreenBox(const CliResult& r, ScreenBox* box) {
    for (const std::string& l : r.OutLines())
        if (std::sscanf(l.c_str(), "objects' box on screen: x %d to %d, y %d to %d", &box->x0,
                        &box->x1, &box->y0, &box->y1) == 4)
            return true;
    return false;
}

TEST(BrumovisView, SurveyFillsItsBoxOnScreen) {
    TempDir dir;
    std::string scene = dir.File("autzen.scn"), image = dir.File("autzen.png");
    CliResult load =
        RunBrumovis({"load", BRUMOVIS_TESTDATA_DIR "/las/large/autzen-5x5.laz", "-o", scene});
    ASSERT_EQ(load.exitCode, 0) << load.err;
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
