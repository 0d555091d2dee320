// SPDX-License-Identifier: MIT
// The dump helper itself: checksum vectors from MANIFEST.md, number formatting, and the layout of
// a dump of a small hand-made file.

#include "lasread/las_dump.h"

#include <gtest/gtest.h>

#include "lasread/writer/las_writer.h"
#include "test_files.h"

namespace {

TEST(Fnv1a64, MatchesTheManifestVectors) {
    lasread::Fnv1a64 empty;
    EXPECT_EQ(lasread::Hex64(empty.Value()), "cbf29ce484222325");

    // Three little-endian 32-bit integers 1, 2 and 3, laid out as the X, Y and Z of a record.
    const std::uint8_t xyz[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    lasread::Fnv1a64 h;
    h.Add(xyz, sizeof xyz);
    EXPECT_EQ(lasread::Hex64(h.Value()), "fd1f0f4381eb0395");

    // X 1, Y 2, Z 3, intensity 100, class 2, scan direction 1, withheld 0, RGB 0x1234, 0, 65535.
    const std::uint8_t rec[23] = {1,   0, 0, 0, 2, 0,    0,    0, 3, 0,    0,   0,
                                  100, 0, 2, 1, 0, 0x34, 0x12, 0, 0, 0xff, 0xff};
    lasread::Fnv1a64 r;
    r.Add(rec, 5);  // in pieces: the hash runs byte by byte
    r.Add(rec + 5, sizeof rec - 5);
    EXPECT_EQ(lasread::Hex64(r.Value()), "097f75ea00d152c0");
}

// The rule is the manifest's, tolerance included: scales below 1e-6 already count as 0 digits,
// and a scale no power of ten makes whole gets the maximum of 10.
TEST(DecimalsForScale, SmallestExactDecimalCount) {
    // Each case pairs a scale with the fewest decimals that make it whole: 0.5 needs 1 (0.5 × 10 =
    // 5), and 0.00025 needs 5 (0.00025 × 10^5 = 25).
    const struct {
        double scale;
        int decimals;
    } cases[] = {{1, 0},       {0.5, 1},   {0.01, 2},  {0.001, 3},
                 {0.00025, 5}, {1e-05, 5}, {1e-07, 0}, {1.0 / 3, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(lasread::DecimalsForScale(c.scale), c.decimals) << c.scale;
}

// -0.0 keeps its sign, and 848899.7000000001 keeps all its digits because the test expects no
// shorter text for that double.
TEST(ShortestText, RoundTripsWithFewestDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.01, "0.01"},
                 {1e-05, "1e-05"},
                 {-0.0, "-0"},
                 {0.0, "0"},
                 {848899.7000000001, "848899.7000000001"},
                 {2028734.533, "2028734.533"}};
    for (const auto& c : cases) EXPECT_EQ(lasread::ShortestText(c.value), c.text);
}

TEST(DumpLasFile, PrintsHeadTailAndChecksumsOfAHandMadeFile) {
    laswriter::LasLayout layout;
    // Format 1 has no colour, so the dump shows 28-byte records and "rgb no", with "-" in the
    // three colour columns.
    layout.pointFormat = 1;  // no colour
    layout.scale[2] = 0.001;
    layout.offset[0] = 1000;
    std::vector<laswriter::PointData> points;
    for (int i = 0; i < 5; ++i) {
        laswriter::PointData p;
        // The point fields are raw integers, scaled and offset by the dump. Point 1 has X 100 ×
        // 0.01 + 1000 = 1001.00, Y -1 × 0.01 = -0.01 and Z 1501 × 0.001 = 1.501.
        p.x = i * 100;
        p.y = -i;
        p.z = 1500 + i;
        p.classification = static_cast<std::uint8_t>(i);
        p.withheld = i == 3;
        p.scanDirection = i % 2 == 1;
        points.push_back(p);
    }
    std::string path = lastest::TempPath("five.las");
    ASSERT_TRUE(laswriter::WriteFileBytes(path, laswriter::LasFileBytes(layout, points)));

    std::string dump, error;
    // With {2, 2} the dump prints the first two and last two of the five points, so point 2 is
    // left out. The checksum still covers all five.
    ASSERT_TRUE(lasread::DumpLasFile(path.c_str(), "five.las", {2, 2}, dump, error)) << error;
    EXPECT_NE(
        dump.find(
            "\nfile five.las\nversion 1.2\npoint_format 1\npoint_record_length 28\npoint_count 5\n"
            "compressed no\nscale 0.01 0.01 0.001\noffset 1000 0 0\n"),
        std::string::npos)
        << dump;
    // The decimals 2 2 3 follow from the scales 0.01, 0.01 and 0.001. A hand-made file with no
    // VLRs has no geokeys or EPSG code.
    EXPECT_NE(dump.find("\ndecimals 2 2 3\ngeokeys none\nepsg none\nrgb no\n"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\npoints first=2 last=2\n"
                        "0 1000.00 0.00 1.500 0 0 0 - - -\n"
                        "1 1001.00 -0.01 1.501 1 1 0 - - -\n"
                        "3 1003.00 -0.03 1.503 3 1 1 - - -\n"
                        "4 1004.00 -0.04 1.504 4 0 0 - - -\n"
                        "checksum fnv1a64 points=5 "),
              std::string::npos)
        << dump;
}

TEST(DumpLasFile, SaysWhyAFileCannotBeOpened) {
    std::string path = lastest::TempPath("not-las.txt");
    // 300 bytes are more than a header's 227 but carry no LAS signature, so the open fails as not
    // a LAS file.
    ASSERT_TRUE(laswriter::WriteFileBytes(path, std::vector<std::uint8_t>(300, 'x')));
    std::string dump, error;
    EXPECT_FALSE(lasread::DumpLasFile(path.c_str(), "not-las.txt", {}, dump, error));
    EXPECT_EQ(error, "cannot open: not a LAS file");
    // A path with no file behind it fails earlier, at opening the file, with its own message.
    EXPECT_FALSE(lasread::DumpLasFile(lastest::TempPath("missing.las").c_str(), "missing.las", {},
                                      dump, error));
    EXPECT_EQ(error, "cannot open: cannot open the file");
}

}  // namespace
