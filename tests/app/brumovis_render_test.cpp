// SPDX-License-Identifier: MIT
// brumovis render at its limits: a scene without a camera is framed from the clouds' points
// without the GL driver, with the camera outside every sphere even for a cloud on one spot; a
// render short of memory either shows the survey or says that memory ran out and writes no
// picture; a picture of one colour is named.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "headless/png_image.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb kBackground = {46, 51, 61};  // the render's (0.18, 0.2, 0.24), as written

// What a picture shows: its pixels that are not the background, and its colours.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // rows top first
    bool read = false;

    explicit Picture(const std::string& png) {
        std::vector<std::uint8_t> bytes;
        int channels = 0;
        std::string error;
        read = headless::ReadPng(png, &bytes, &width, &height, &channels, &error);
        for (std::size_t k = 0; read && k + 2 < bytes.size(); k += channels)
            pixels.push_back({bytes[k], bytes[k + 1], bytes[k + 2]});
    }
    std::size_t Shown() const {
        std::size_t n = 0;
        for (const Rgb& p : pixels) n += p != kBackground;
        return n;
    }
    std::size_t Colours() const { return std::set<Rgb>(pixels.begin(), pixels.end()).size(); }
    // The corners show the background: the camera stands outside what it frames.
    bool CornersAreBackground() const {
        const std::size_t w = width, last = pixels.size() - 1;
        return read && pixels[0] == kBackground && pixels[w - 1] == kBackground &&
               pixels[last - (w - 1)] == kBackground && pixels[last] == kBackground;
    }
};

// The lines brumovis writes on standard error in its own name.
std::vector<std::string> Complaints(const CliResult& r) {
    std::vector<std::string> lines;
    for (const std::string& l : r.ErrLines())
        if (l.rfind("brumovis: ", 0) == 0) lines.push_back(l);
    return lines;
}

// autzen_trim loaded as the menu makes it, with a voxel effect and no camera; once for the
// suite.
class BrumovisRenderSurvey : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        loaded_ =
            RunBrumovis({"load", testdata::LasFile("autzen_trim.laz"), "-o", Scene(), "--voxel"})
                .exitCode == 0;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { ASSERT_TRUE(loaded_); }
    static std::string Scene() { return dir_->File("autzen.scn"); }

    // The survey shows in a picture: over a twentieth of it, and not at its corners.
    static void ExpectSurvey(const std::string& png) {
        const Picture picture(png);
        ASSERT_TRUE(picture.read) << png;
        EXPECT_GT(picture.Shown() * 20, picture.pixels.size()) << picture.Shown() << " shown";
        EXPECT_TRUE(picture.CornersAreBackground());
    }

  private:
    static inline std::unique_ptr<TempDir> dir_;
    static inline bool loaded_ = false;
};

// The render does not need the GL driver to frame the scene: with no EGL driver to be found
// it still shows the survey, and says nothing.
TEST_F(BrumovisRenderSurvey, FramesTheSurveyWithoutTheGLDriver) {
    TempDir dir;
    const std::string image = dir.File("r.png");
    const CliResult r = RunBrumovis({"render", Scene(), "-o", image, "--size", "320x240"},
                                    "__EGL_VENDOR_LIBRARY_DIRS=" + dir.File("none") + " ");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Complaints(r), std::vector<std::string>{});
    ExpectSurvey(image);
}

// Under an address-space limit, run after run, a render that has memory for its picture shows
// the survey, and one that has not exits 1 saying that memory ran out, with no picture; it
// never aborts.
TEST_F(BrumovisRenderSurvey, ShortOfMemoryItShowsTheSurveyOrSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    struct Case {
        const char* size;
        bool fits;
    };
    for (const Case& c : {Case{"640x480", true}, Case{"4096x4096", false}}) {
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(std::string(c.size) + ", run " + std::to_string(run));
            TempDir dir;
            const std::string image = dir.File("r.png");
            const CliResult r = RunBrumovis({"render", Scene(), "-o", image, "--size", c.size},
                                            "ulimit -v 150000; ");
            if (c.fits) {
                EXPECT_EQ(r.exitCode, 0) << r.err;
                EXPECT_EQ(Complaints(r), std::vector<std::string>{});
                ExpectSurvey(image);
                continue;
            }
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_EQ(Complaints(r),
                      std::vector<std::string>{"brumovis: the render ran out of memory"});
            EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{});
        }
    }
}

// A cloud whose points all lie on one spot renders as a sphere seen from outside: the
// corners show the background and the sphere a good part of the rest. simple1_3.las's header
// box is in raw units, so every point is held onto one corner of it.
TEST(BrumovisRenderSpot, ACloudOnOneSpotShowsAsASphere) {
    TempDir dir;
    const std::string same = dir.Write("same.xyz", "1 2 3\n1 2 3\n1 2 3\n");
    for (const std::string& file : {testdata::LasFile("simple1_3.las"), same}) {
        SCOPED_TRACE(file);
        const std::string scene = dir.File("s.scn"), image = dir.File("r.png");
        ASSERT_EQ(RunBrumovis({"load", file, "-o", scene, "--voxel"}).exitCode, 0);
        const CliResult r = RunBrumovis({"render", scene, "-o", image, "--size", "64x48"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Complaints(r), std::vector<std::string>{});
        const Picture picture(image);
        EXPECT_TRUE(picture.CornersAreBackground());
        EXPECT_GT(picture.Shown() * 10, picture.pixels.size()) << picture.Shown() << " shown";
    }
}

// A picture whose every pixel has one colour is named, as a blank one is: here one pixel,
// inside the sphere's outline.
TEST(BrumovisRenderSpot, APictureOfOneColourIsNamed) {
    TempDir dir;
    const std::string scene = dir.File("s.scn"), image = dir.File("r.png");
    ASSERT_EQ(
        RunBrumovis({"load", dir.Write("same.xyz", "1 2 3\n"), "-o", scene, "--voxel"}).exitCode,
        0);
    const CliResult r = RunBrumovis({"render", scene, "-o", image, "--size", "1x1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Complaints(r), std::vector<std::string>{"brumovis: " + image +
                                                      " shows one colour only: every pixel has "
                                                      "the same colour"});
    const Picture picture(image);
    EXPECT_EQ(picture.Colours(), 1u);
    EXPECT_EQ(picture.Shown(), 1u);
}

}  // namespace
