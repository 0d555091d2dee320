// SPDX-License-Identifier: MIT
// brumovis under little memory and on files that cannot be what they claim: it either does
// the work or says why, exits non-zero, and leaves an existing scene as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli_runner.h"
#include "temp_dir.h"
#include "test_data.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 2.75 million point LAZ file under address-space limits from where its records cannot
// be reserved, through where the decode workers or the scene's save run short, to where all of
// it loads (there Mesa once failed to start a rasterizer thread and hung at exit). A load that
// succeeds holds every point: a worker short of memory once ended the file early.
TEST(BrumovisMemoryTest, ALoadEitherSucceedsOrSaysMemoryRanOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    TempDir dir;
    const std::string scene = dir.Write("kept.scn", "an earlier scene");
    for (int megabytes : {200, 300, 400, 440, 450, 460, 470, 480, 500, 600}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        CliResult r = RunBrumovis(
            {"load", testdata::LasFile("large/autzen-5x5.laz"), "-o", scene},
            "ulimit -v " + std::to_string(megabytes * 1024) + "; BRUMOVIS_LAZ_THREADS=8 ");
        if (megabytes == 600) {  // the threads share one arena
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        if (r.exitCode == 0) {
            EXPECT_NE(r.out.find(": 2750000 points in 1 block"), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find("the object holds"), std::string::npos) << r.err;
            dir.Write("kept.scn", "an earlier scene");
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("memory"), std::string::npos) << r.out << r.err;
        EXPECT_EQ((r.out + r.err).find(".tmp-"), std::string::npos) << r.err;  // names the target
        EXPECT_TRUE(ReadAll(scene) == "an earlier scene");
    }
}

// A render whose grid does not fit says that memory ran out, and writes no image; one whose
// threads do not all fit renders on those that started.
TEST(BrumovisMemoryTest, ARenderShortOfMemorySaysSoOrRendersOnFewerThreads) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    TempDir dir;
    const std::string scene = dir.File("voxel.scn"), image = dir.File("r.png");
    ASSERT_EQ(
        RunBrumovis({"load", "--voxel", testdata::LasFile("large/autzen-5x5.laz"), "-o", scene})
            .exitCode,
        0);
    CliResult r = RunBrumovis({"render", scene, "-o", image, "--size", "160x90"},
                              "ulimit -v " + std::to_string(400 * 1024) + "; ");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the render ran out of memory"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(image).good());

    // More render threads than stacks fit: those that start render the whole image.
    const std::string reference = dir.File("reference.png");
    ASSERT_EQ(RunBrumovis({"render", scene, "-o", reference, "--size", "160x90"}).exitCode, 0);
    r = RunBrumovis({"render", scene, "-o", image, "--size", "160x90", "--threads", "200"},
                    "ulimit -v " + std::to_string(1200 * 1024) + "; ");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadAll(image) == ReadAll(reference));
}

// Mesa crashes when an allocation fails inside it (making the context, compiling a program):
// under any address-space limit a view either draws or says that memory ran out.
TEST(BrumovisMemoryTest, AViewShortOfMemorySaysSoInsteadOfCrashing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    TempDir dir;
    const std::string scene = dir.File("s.scn");
    ASSERT_EQ(
        RunBrumovis({"load", testdata::LasFile("large/autzen-5x5.laz"), "-o", scene}).exitCode, 0);
    for (int megabytes : {400, 480, 540, 800}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        const std::string image = dir.File("v" + std::to_string(megabytes) + ".png");
        CliResult r = RunBrumovis({"view", scene, "-o", image},
                                  "ulimit -v " + std::to_string(megabytes * 1024) + "; ");
        if (megabytes == 800) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        if (r.exitCode == 0) {
            EXPECT_TRUE(std::ifstream(image).good());
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(image).good());
    }
}

// A LAS file whose header makes every coordinate meaningless is refused with the reason.
TEST(BrumovisHeaderTest, NonFiniteHeaderValuesAreNamed) {
    struct Case {
        std::size_t offset;  // of the double in the header
        double value;
        const char* reason;
    };
    const Case cases[] = {
        {131, std::nan(""), "scale factor is not a finite non-zero number"},
        {147, 0.0, "scale factor is not a finite non-zero number"},
        {163, HUGE_VAL, "offset is not a finite number"},
        {187, -HUGE_VAL, "bounds are not finite numbers"},
    };
    TempDir dir;
    const std::string good = ReadAll(testdata::LasFile("simple.las"));
    ASSERT_GT(good.size(), 227u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, sizeof c.value);
        const std::string path = dir.Write("bad.las", bytes);
        CliResult r = RunBrumovis({"load", path, "-o", dir.File("s.scn")});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// A folder given where a scene belongs is refused by name, not with an abort.
TEST(BrumovisSceneTest, AFolderIsNotAScene) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", dir.path().string()},
          std::vector<std::string>{"export", dir.path().string(), dir.File("out.ASC")}}) {
        SCOPED_TRACE(args[0]);
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("folder"), std::string::npos) << r.err;
    }
}

}  // namespace
