// SPDX-License-Identifier: MIT
// The shared real text files through LoadTextFile with the loader their suffix selects:
// counts, line form, first and last records, bounds.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "module_host.h"
#include "test_data.h"
#include "text_load_support.h"

namespace {

using textload::Describe;
using textload::Fields;
using textload::FieldsOf;
using textload::Load;

// minX maxX minY maxY minZ maxZ
using Bounds = std::array<double, 6>;

struct FileCase {
    const char* name;
    bool pts;
    Int32 count;
    Int32 form;
    Fields first;
    Fields last;
    Bounds bounds;
};

// clang-format off
const FileCase kFiles[] = {
    // Count line rejected; seven columns with the colour read.
    {"autzen.pts", true, 10, 0,
     {636110.300003, 849345.050003, 512.139999, 0, 1, 0, -1613, 52, 70, 64},
     {636125.879990, 848971.060013, 428.050003, 0, 1, 0, -698, 114, 127, 100},
     {636102.840012, 636126.400009, 848968.800003, 849345.199997, 427.919998, 512.139999}},
    // Four columns: the negative intensity stands for the colour.
    {"site_56_8.pts", true, 8, 0,
     {6691.797611, 17.347517, 1203.033447, 0, 1, 0, -255, 65281, 65281, 65281},
     {6728.512429, 35.903329, -14.709473, 0, 1, 0, -1207, 64329, 64329, 64329},
     {6691.250667, 6728.512429, 17.347517, 45.710979, -14.709473, 1203.033447}},
    // x y z only: the PTS layout needs an intensity, so nothing loads.
    {"bunny_8.pts", true, 0, 0, {}, {}, {1e308, -1e308, 1e308, -1e308, 1e308, -1e308}},
    // Word header rejected; four columns read as positions. The first data line's attempt
    // with normals wrote nx = 0 and then ny = 0 before it failed, and the record keeps them.
    {"crlf_test2.xyz", false, 10, 2,
     {289814.15, 4320978.61, 170.76, 0, 0, 0, 0, 1, 1, 1},
     {289818.50, 4320980.59, 170.58, 0, 0, 0, 0, 1, 1, 1},
     {289814.15, 289818.50, 4320978.61, 4320980.59, 170.58, 170.76}},
    // Comma-separated fields fail at y on every line.
    {"utm17_3.xyz", false, 0, 0, {}, {}, {1e308, -1e308, 1e308, -1e308, 1e308, -1e308}},
    {"points_agisoft.xyz", false, 100, 0,
     {665187.522077, 5648349.895035, 241.767693, 0, 1, 0, 0, 117, 73, 49},
     {665186.236769, 5648351.141146, 244.871176, 0, 1, 0, 0, 57, 59, 64},
     {665171.37498, 665187.870931, 5648340.499471, 5648381.899135, 233.514072, 245.90329}},
    // Six reals: position only, keeping the first line's normal (0, -1, 0) for every point.
    {"diamond.xyz", false, 6, 2,
     {0.5, 0, 0.5, 0, -1, 0, 0, 1, 1, 1},
     {0.5, 0.5, 1, 0, -1, 0, 0, 1, 1, 1},
     {0, 1, 0, 1, 0, 1}},
    {"car_cloud401.ASC", false, 25193, 2,
     {2.6247663, 0.052711742, -1.0169336, 0, 1, 0, 0, 1, 1, 1},
     {0.60271363, 0.0068006507, 7.6100353, 0, 1, 0, 0, 1, 1, 1},
     {-58.284511, 64.117493, -63.521133, 72.597603, -1.5424018, 21.100942}},
    {"alti_sample.xyz", false, 16384, 2,
     {0, 255, 0, 0, 1, 0, 0, 1, 1, 1},
     {63, 0, 318, 0, 1, 0, 0, 1, 1, 1},
     {0, 63, 0, 255, 0, 486}},
};
// clang-format on

using TextFilesTest = ModuleHostTest;

TEST_F(TextFilesTest, SharedFilesLoadAsTheirLayoutsImply) {
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        TextLoader_XYZ xyz;
        TextLoader_PTS pts;
        TextLoader& loader = c.pts ? static_cast<TextLoader&>(pts) : xyz;
        host->Log().Clear();
        auto r = Load(loader, testdata::Path(std::string("text/") + c.name));
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.gotArray, c.count > 0);
        EXPECT_EQ(loader.GetLineForm(), c.form);
        EXPECT_EQ(host->Log().statusText, "Loaded : " + std::to_string(c.count) + " Points");
        const Bounds bounds = {r.frame.sourceLeft, r.frame.sourceRight, r.frame.sourceBottom,
                               r.frame.sourceTop,  r.frame.sourceMinZ,  r.frame.sourceMaxZ};
        EXPECT_EQ(bounds, c.bounds);
        if (c.count == 0) continue;
        ASSERT_EQ(r.records.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(FieldsOf(r.records.front()), c.first) << Describe(r.records.front());
        EXPECT_EQ(FieldsOf(r.records.back()), c.last) << Describe(r.records.back());
        for (const LoadedPoint& p : r.records) ASSERT_EQ(p.flags, 0);
    }
}

}  // namespace
