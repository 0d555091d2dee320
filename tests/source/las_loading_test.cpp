// SPDX-License-Identifier: MIT
// The loading buttons with LAS files: suffix dispatch beside the text files in a folder,
// the coordinate-system code written once, and colours converted twice for coded files.

#include <gtest/gtest.h>

#include <filesystem>

#include "las_fixture.h"
#include "point_object_support.h"
#include "sdk/plugins.h"
#include "temp_dir.h"

namespace {

// A LAS 1.2 format 3 file of n points with RGB, coded with epsg (none when 0).
std::string WriteLas(const TempDir& dir, const std::string& name, int n, std::uint16_t epsg,
                     std::uint16_t red) {
    // The lambda sets only the red word of each point, so a block's colours[0] is the first
    // point's red after conversion.
    return WriteLasFixture(dir, name, n, epsg,
                           [red](int, laswriter::PointData& p) { p.rgb[0] = red; });
}

// Repeats the store's colour conversion the given number of times: scale the 16-bit word into
// 0..1, pass it through TransformColor mode 2, then map it back to 16 bits.
UInt16 Converted(UInt16 word, int times) {
    for (int k = 0; k < times; ++k) {
        Float c = TransformColor(Vector(word / 65535.0), 2).x;
        // !(c > 0.0) also catches NaN and sends it to 0; 1.0 or more saturates at 65535, so the
        // cast never overflows.
        word = c >= 1.0 ? 65535 : !(c > 0.0) ? 0 : static_cast<UInt16>(c * 65535.0);
    }
    return word;
}

class LasLoadingTest : public PointObjectTest {
  protected:
    TempDir dir;
};

// The sub-folder, e.txt and lowercase c.asc are passed over, since only uppercase ASC counts. That
// leaves a.LAS, b.xyz, d.ASC and f.pts, whose counts are 5, 2, 3 and 4 in listing order.
TEST_F(LasLoadingTest, FolderOfSixSuffixesLoadsFourInListingOrder) {
    std::filesystem::create_directory(dir.path() / "sub");
    dir.Write("sub/inside.xyz", "1 2 3\n");
    WriteLas(dir, "a.LAS", 5, 0, 1000);
    dir.Write("b.xyz", "1 2 3\n1 2 3\n");
    dir.Write("c.asc", "1 2 3\n");
    dir.Write("d.ASC", "1 2 3\n1 2 3\n1 2 3\n");
    dir.Write("e.txt", "1 2 3\n");
    dir.Write("f.pts", "4\n1 2 3 7\n1 2 3 7\n1 2 3 7\n1 2 3 7\n");
    Press(PCLOUD_LOAD_FOLDER, dir.path().string());
    std::vector<Int32> counts;
    for (Int32 b = 0; b < BlockCount(); ++b) counts.push_back(Block(b).count);
    EXPECT_EQ(counts, (std::vector<Int32>{5, 2, 3, 4}));
    // The whole walk makes one undo group with a single change step, not one per file.
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].steps.size(), 1u);
    EXPECT_EQ(groups[0].steps[0].type, UNDOTYPE_CHANGE);
    EXPECT_EQ(Block(0).colours[0], Converted(1000, 1));  // 16-bit colours, scale 1
}

TEST_F(LasLoadingTest, FirstCodedBlockWritesTheCodeAndCodedColoursConvertTwice) {
    // Mode 4 is set first, so the mode check below shows that loading the coded file reset it to
    // 0.
    Change(PCLOUD_COLOR_MODE, 4);
    Press(PCLOUD_LOAD_FILE, WriteLas(dir, "a.las", 3, 32633, 40000));
    ASSERT_EQ(BlockCount(), 1);
    EXPECT_EQ(Text(PCLOUD_EPSG), "32633");
    EXPECT_EQ(Block(0).frame.code, 32633);
    // A file with a code has its colours converted twice, against once for an uncoded one.
    EXPECT_EQ(Block(0).colours[0], Converted(40000, 2));
    EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 0);
    // b.las carries another code, 25832, yet the field keeps 32633.
    Press(PCLOUD_LOAD_FILE, WriteLas(dir, "b.las", 2, 25832, 40000));
    EXPECT_EQ(BlockCount(), 2);
    EXPECT_EQ(Text(PCLOUD_EPSG), "32633");  // only a store's first block sets it
}

TEST_F(LasLoadingTest, UncodedLasWritesNoCode) {
    // The name ends in .las, so the LAS import reads it whatever the inner .laz says.
    Press(PCLOUD_LOAD_FILE, WriteLas(dir, "a.laz.las", 2, 0, 40000));
    ASSERT_EQ(BlockCount(), 1);
    // Without a code the frame keeps code 1, as text blocks do.
    EXPECT_EQ(Block(0).frame.code, 1);
    EXPECT_EQ(Text(PCLOUD_EPSG), "");
    EXPECT_EQ(Block(0).colours[0], Converted(40000, 1));
}

TEST_F(LasLoadingTest, CodedFileAfterATextBlockLeavesTheCodeUnwritten) {
    // The text block comes first, so the store's first block is uncoded and the later coded file
    // writes no code.
    Press(PCLOUD_LOAD_FILE, dir.Write("a.xyz", "1 2 3\n"));
    Press(PCLOUD_LOAD_FILE, WriteLas(dir, "b.las", 2, 32633, 0));
    EXPECT_EQ(BlockCount(), 2);
    EXPECT_EQ(Text(PCLOUD_EPSG), "");
}

}  // namespace
