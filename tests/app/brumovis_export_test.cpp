// SPDX-License-Identifier: MIT
// brumovis export and the name its dialog forces: a file of that name that was not the one
// given stays as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A survey beside the scene whose name differs from the one given only in the suffix the
// export forces: refused, naming it, nothing written. Given by its own name, it is replaced.
// A link there that names no file yet counts as a file there too.
TEST(BrumovisExport, TheForcedNameReplacesOnlyAFileThatWasNamed) {
    struct Case {
        std::string asked;  // beside car.ASC
        bool refused;
        bool dangling = false;  // car.ASC is a link to a file that does not exist
    } cases[] = {{"car.asc", true}, {"car", true}, {"car.ASC", false}, {"car.asc", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked + (c.dangling ? " beside a dangling link" : ""));
        TempDir dir;
        const std::string survey = dir.Write("car.ASC", "1 2 3\n4 5 6\n7 8 9\n");
        const std::string scene = dir.File("car.scn");
        ASSERT_EQ(RunBrumovis({"load", survey, "-o", scene}).exitCode, 0);
        if (c.dangling) {
            fs::remove(survey);
            fs::create_symlink("gone.ASC", survey);
        }
        const std::string original = Slurp(survey);
        const std::vector<std::string> before = Listing(dir.path());
        const std::string asked = dir.File(c.asked);
        CliResult r = RunBrumovis({"export", scene, asked});
        if (c.refused) {
            EXPECT_EQ(r.exitCode, 1) << c.asked;
            EXPECT_TRUE(r.ErrHas(
                "brumovis: " + survey + " exists: the export forces the suffix ASC, so " + asked +
                " would replace it; nothing written (name " + survey + " to replace it)"))
                << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Slurp(survey), original);
            EXPECT_EQ(Listing(dir.path()), before);
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, "saved " + survey + "\n");
            EXPECT_NE(Slurp(survey), original);
            EXPECT_EQ(SplitLines(Slurp(survey)).size(), 3u);
        }
    }
}

}  // namespace
