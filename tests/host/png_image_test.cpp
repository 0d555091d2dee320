// SPDX-License-Identifier: MIT
#include "headless/png_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "temp_dir.h"

namespace {

// Pixels are stored row by row with channels interleaved, each byte being x*40 + y*7 + c*90
// truncated to 8 bits. For example, x=4, y=2, c=2 gives 354, stored as 98. The length is width ×
// height × channels.
std::vector<std::uint8_t> Gradient(int width, int height, int channels) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels.push_back(static_cast<std::uint8_t>(x * 40 + y * 7 + c * 90));
    return pixels;
}

TEST(PngImage, WrittenPixelsReadBackUnchanged) {
    TempDir dir;
    // For both 3 and 4 channels, reading back gives the written size, channel count and bytes, and
    // no ".partial" file is left beside the image.
    for (int channels : {3, 4}) {
        std::string path = dir.File("image" + std::to_string(channels) + ".png");
        std::vector<std::uint8_t> pixels = Gradient(5, 3, channels);
        std::string error;
        ASSERT_TRUE(headless::WritePng(path, pixels, 5, 3, channels, &error)) << error;
        std::vector<std::uint8_t> back;
        int w = 0, h = 0, c = 0;
        ASSERT_TRUE(headless::ReadPng(path, &back, &w, &h, &c, &error)) << error;
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(c, channels);
        EXPECT_EQ(back, pixels);
        EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    }
}

TEST(PngImage, RefusesPixelsThatDoNotFitTheSize) {
    TempDir dir;
    std::string error;
    // These are refused: 48 bytes where 4×5×3 needs 60, two channels, and a zero size. An error is
    // given and the folder stays empty.
    EXPECT_FALSE(headless::WritePng(dir.File("a.png"), Gradient(4, 4, 3), 4, 5, 3, &error));
    EXPECT_FALSE(headless::WritePng(dir.File("b.png"), Gradient(4, 4, 2), 4, 4, 2, &error));
    EXPECT_FALSE(headless::WritePng(dir.File("c.png"), Gradient(1, 1, 3), 0, 0, 3, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A link at the path is refused, not written through: the file it names keeps its bytes.
TEST(PngImage, ALinkAtThePathIsNotFollowed) {
    TempDir dir;
    const std::string victim = dir.File("victim");
    { std::ofstream(victim) << "kept"; }
    std::filesystem::create_symlink(victim, dir.File("view.png"));
    std::string error;
    // Writing through the link is refused, and the error names the link's own path.
    EXPECT_FALSE(headless::WritePng(dir.File("view.png"), Gradient(2, 2, 3), 2, 2, 3, &error));
    EXPECT_NE(error.find("view.png"), std::string::npos) << error;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST(PngImage, UnwritableFolderIsReportedAndLeavesNothing) {
    TempDir dir;
    std::string error;
    std::string path = dir.File("missing/view.png");
    // The folder "missing" does not exist. The error names the path, and no ".partial" file is
    // left.
    EXPECT_FALSE(headless::WritePng(path, Gradient(2, 2, 4), 2, 2, 4, &error));
    EXPECT_NE(error.find("missing/view.png"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

}  // namespace
