// SPDX-License-Identifier: MIT
// A profile survey (every x the same, so no width) keeps its proportions at every display size:
// its export at half the size is its export at full size halved on all three axes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

// x, y and height of every exported line.
std::vector<std::vector<double>> ExportedPositions(const std::string& path) {
    std::vector<std::vector<double>> points;
    for (const std::string& line : SplitLines(Slurp(path))) {
        std::istringstream in(line);
        std::vector<double> p(3);
        in >> p[0] >> p[1] >> p[2];
        points.push_back(p);
    }
    return points;
}

// The export names no settings, so each size is set at the load: a frame without width keeps
// nothing of the size it was loaded at.
std::vector<std::vector<double>> ExportAtSize(const TempDir& dir, const std::string& survey,
                                              const std::string& size) {
    const std::string scene = dir.File("size" + size + ".scn");
    const std::string asc = dir.File("size" + size + ".ASC");
    CliResult load = RunBrumovis({"load", survey, "-o", scene, "--set", "PCLOUD_SIZE=" + size});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    CliResult exported = RunBrumovis({"export", scene, asc});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    return ExportedPositions(asc);
}

TEST(BrumovisProfileTest, HalfTheDisplaySizeHalvesEveryAxis) {
    TempDir dir;
    // Depth 50 and heights up to 10: the depth gives the unit, 4 display units a metre at 200.
    const std::string survey = dir.Write(
        "profile.xyz", "500 1000 20\n500 1050 30\n500 1025 25\n500 1010 22.5\n500 1040 20\n");
    const std::vector<std::vector<double>> full = ExportAtSize(dir, survey, "200");
    const std::vector<std::vector<double>> half = ExportAtSize(dir, survey, "100");
    ASSERT_EQ(full.size(), 5u);
    ASSERT_EQ(half.size(), full.size());
    EXPECT_EQ(full[1], (std::vector<double>{0, 100, 40}));
    EXPECT_EQ(full[3], (std::vector<double>{0, -60, 10}));
    for (size_t i = 0; i < full.size(); ++i)
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(half[i][axis], full[i][axis] / 2) << "point " << i << ", axis " << axis;
}

}  // namespace
