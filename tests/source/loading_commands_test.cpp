// SPDX-License-Identifier: MIT
// The loading buttons: suffix dispatch in a folder walk, colour scales and modes, the undo
// group, the running-total stop, the text-cloud command and refused memory.

#include "object/loading_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "guarded_fifo.h"
#include "lasread/writer/las_writer.h"
#include "point_object_support.h"
#include "sdk/plugins.h"
#include "temp_dir.h"

namespace {

// "x y z" lines, n of them, with x running from first.
std::string PositionLines(Int32 n, Int32 first = 0) {
    std::string text;
    text.reserve(static_cast<size_t>(n) * 12);
    for (Int32 i = 0; i < n; ++i) text += std::to_string(first + i) + " 2 3\n";
    return text;
}

// A text colour as the store keeps it: scaled by 256 in 16 bits, then converted (mode 2).
UInt16 StoredTextColour(Int32 text) {
    UInt16 scaled = static_cast<UInt16>(text * 256);
    Float c = TransformColor(Vector(scaled / 65535.0), 2).x;
    return c >= 1.0 ? 65535 : !(c > 0.0) ? 0 : static_cast<UInt16>(c * 65535.0);
}

class LoadingCommandsTest : public PointObjectTest {
  protected:
    std::vector<Int32> BlockCounts() {
        std::vector<Int32> counts;
        for (Int32 b = 0; b < BlockCount(); ++b) counts.push_back(Block(b).count);
        return counts;
    }
    TempDir dir;
};

TEST(SuffixTest, CaseRules) {
    EXPECT_EQ(KindOfSuffix("las"), PointFileKind::Las);
    EXPECT_EQ(KindOfSuffix("LaZ"), PointFileKind::Las);
    EXPECT_EQ(KindOfSuffix("XYZ"), PointFileKind::Xyz);
    EXPECT_EQ(KindOfSuffix("ASC"), PointFileKind::Xyz);
    EXPECT_EQ(KindOfSuffix("asc"), PointFileKind::None);
    EXPECT_EQ(KindOfSuffix("Asc"), PointFileKind::None);
    EXPECT_EQ(KindOfSuffix("Pts"), PointFileKind::Pts);
    EXPECT_EQ(KindOfSuffix("txt"), PointFileKind::None);
    EXPECT_EQ(KindOfSuffix(""), PointFileKind::None);
}

TEST_F(LoadingCommandsTest, FolderLoadsSupportedFilesInListingOrderInOneUndoGroup) {
    std::filesystem::create_directory(dir.path() / "sub");
    dir.Write("sub/inside.xyz", PositionLines(9));
    dir.Write("b.xyz", PositionLines(2));
    dir.Write("c.asc", PositionLines(5));
    dir.Write("d.ASC", PositionLines(3));
    dir.Write("e.txt", PositionLines(6));
    dir.Write("f.pts", "4\n1 2 3 7\n2 2 3 7\n3 2 3 7\n4 2 3 7\n");
    Press(PCLOUD_LOAD_FOLDER, dir.path().string());
    ASSERT_EQ(host->Log().fileRequests.size(), 1u);
    EXPECT_EQ(host->Log().fileRequests[0].flags, 2);
    EXPECT_EQ(host->Log().fileRequests[0].title, "Point Cloud");
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{2, 3, 4}));
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].closed);
    ASSERT_EQ(groups[0].steps.size(), 1u);
    EXPECT_EQ(groups[0].steps[0].type, UNDOTYPE_CHANGE);
    EXPECT_EQ(groups[0].steps[0].node, op);
    EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 0);  // the PTS file came last
    for (Int32 line : {1902, 1903, 1904, 1905})
        EXPECT_TRUE(host->Memory().Live("rerenderobject", line).empty());
}

TEST_F(LoadingCommandsTest, FileStoresPositionsSwappedAndNormalsAsGiven) {
    std::string path = dir.Write("n.xyz", "1 2 3 0.25 0.5 0.75 10 20 30\n");
    Press(PCLOUD_LOAD_FILE, path);
    ASSERT_EQ(BlockCount(), 1);
    const PointBlock& b = Block(0);
    EXPECT_EQ(host->Log().fileRequests[0].flags, 0);
    EXPECT_EQ((std::vector<Float32>(b.positions, b.positions + 3)),
              (std::vector<Float32>{1, 3, 2}));
    EXPECT_EQ((std::vector<Float32>(b.normals, b.normals + 3)),
              (std::vector<Float32>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(b.box.min, Vector(1, 3, 2));
    EXPECT_EQ(b.colours[0], StoredTextColour(10));
    EXPECT_EQ(b.frame.code, 1);
}

TEST_F(LoadingCommandsTest, TextColoursAreScaledIn16Bits) {
    Press(PCLOUD_LOAD_FILE, dir.Write("c.xyz", "0 0 0 255 300 0\n"));
    ASSERT_EQ(BlockCount(), 1);
    EXPECT_EQ(Block(0).colours[0], StoredTextColour(255));  // 65280 before the conversion
    EXPECT_EQ(Block(0).colours[1], StoredTextColour(300));  // 11264 before the conversion
    EXPECT_EQ(Block(0).colours[2], 0);
}

TEST_F(LoadingCommandsTest, ColourModeFollowsTheXyzLineForm) {
    Change(PCLOUD_COLOR_MODE, 3);
    Press(PCLOUD_LOAD_FILE, dir.Write("p.xyz", PositionLines(3)));
    EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 5);
    Press(PCLOUD_LOAD_FILE, dir.Write("rgb.xyz", "1 2 3 4 5 6\n"));
    EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 0);
    Change(PCLOUD_COLOR_MODE, 3);
    Press(PCLOUD_LOAD_FILE, dir.Write("skip.txt", PositionLines(3)));  // no points: not written
    EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 3);
    EXPECT_EQ(host->UndoGroups(doc).size(), 3u);
    EXPECT_TRUE(host->UndoGroups(doc)[2].steps.empty());
}

TEST_F(LoadingCommandsTest, RunningTotalStopsTheWalkAfterTheMaximum) {
    for (const char* name : {"a.xyz", "b.xyz", "c.xyz"}) dir.Write(name, PositionLines(600000));
    Change(PCLOUD_MAX_MILLIONS, 1);
    Press(PCLOUD_LOAD_FOLDER, dir.path().string());
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{600000, 600000}));
}

TEST_F(LoadingCommandsTest, MaximumBeyondTheInt32RangeIsHeldThere) {
    dir.Write("a.xyz", PositionLines(5));
    dir.Write("b.xyz", PositionLines(7));
    Change(PCLOUD_MAX_MILLIONS, 3000);  // 3e9 would wrap to a negative maximum
    Press(PCLOUD_LOAD_FOLDER, dir.path().string());
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{5, 7}));
}

TEST_F(LoadingCommandsTest, LoadNthIsHandedToTheLoader) {
    Change(PCLOUD_LOAD_NTH, 4);
    Press(PCLOUD_LOAD_FILE, dir.Write("a.xyz", PositionLines(10)));
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{3}));
}

TEST_F(LoadingCommandsTest, CancelledDialogChangesNothing) {
    Press(PCLOUD_LOAD_FILE);
    Press(PCLOUD_LOAD_FOLDER);
    Press(PCLOUD_LOAD_TEXT);
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_TRUE(host->UndoGroups(doc).empty());
}

TEST_F(LoadingCommandsTest, MissingFileAndEmptyFolderLeaveAnEmptyGroup) {
    Press(PCLOUD_LOAD_FILE, dir.File("missing.xyz"));
    Press(PCLOUD_LOAD_FOLDER, dir.File("no-such-folder"));
    EXPECT_EQ(BlockCount(), 0);
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_TRUE(groups[0].closed && groups[0].steps.empty());
    EXPECT_TRUE(groups[1].closed && groups[1].steps.empty());
}

TEST_F(LoadingCommandsTest, RefusedUndoStepClosesTheGroupAndTheLoadGoesOn) {
    dir.Write("a.xyz", PositionLines(2));
    dir.Write("b.xyz", PositionLines(3));
    host->FailAddUndo(true);
    Press(PCLOUD_LOAD_FOLDER, dir.path().string());
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{2, 3}));
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].closed);
    host->FailAddUndo(false);
}

TEST_F(LoadingCommandsTest, RefusedBatchArraysStopTheWalkAndKeepEarlierBlocks) {
    Press(PCLOUD_LOAD_FILE, dir.Write("first.xyz", PositionLines(2)));
    std::filesystem::create_directory(dir.path() / "more");
    dir.Write("more/a.xyz", PositionLines(3));
    dir.Write("more/b.xyz", PositionLines(4));
    host->Memory().FailTag("rerenderobject", 1903);
    Press(PCLOUD_LOAD_FOLDER, (dir.path() / "more").string());
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{2}));
    auto groups = host->UndoGroups(doc);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_TRUE(groups[1].closed);
    for (Int32 line : {1902, 1904, 1905})
        EXPECT_TRUE(host->Memory().Live("rerenderobject", line).empty());
}

// Memory refused for a file's records (the LAS import's reservation) or for its batch: the
// file is named in the status bar, nothing of it is kept (no block, no undo step, no colour
// mode) and the walk stops.
TEST_F(LoadingCommandsTest, MemoryRunningOutIsReportedForTheFileAndStopsTheWalk) {
    std::filesystem::create_directory(dir.path() / "more");
    laswriter::LasLayout layout;
    std::vector<laswriter::PointData> points(5);
    const std::string las = dir.File("more/a.las");
    ASSERT_TRUE(laswriter::WriteFileBytes(las, laswriter::LasFileBytes(layout, points)));
    dir.Write("more/b.xyz", PositionLines(4));
    for (Int32 line : {82, 1903}) {
        SCOPED_TRACE("refused line " + std::to_string(line));
        Change(PCLOUD_COLOR_MODE, 2);
        host->Memory().Reset();
        host->Memory().FailTag("rerenderobject", line);
        const size_t groupsBefore = host->UndoGroups(doc).size();
        Press(PCLOUD_LOAD_FOLDER, (dir.path() / "more").string());
        EXPECT_EQ(BlockCount(), 0);
        EXPECT_EQ(host->Log().statusText, "Not enough memory to load " + las);
        auto groups = host->UndoGroups(doc);
        ASSERT_EQ(groups.size(), groupsBefore + 1);
        EXPECT_TRUE(groups.back().steps.empty());
        EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 2);
    }
}

// A text file whose records found no room, or with a line the read buffer could not grow to
// hold, is not loaded in part: it is named as a file that memory ran out for, by the file
// command and the text-cloud command alike.
TEST_F(LoadingCommandsTest, TextFilesShortOfMemoryAreReportedNotLoadedInPart) {
    struct Case {
        const char* name;
        std::string content;
        std::function<void(headless::MemoryControl&)> refuse;
    };
    const Case cases[] = {
        {"records", PositionLines(3), [](auto& m) { m.FailTag("autobuffer", 48); }},
        // The 64 KiB read block would have to double for the long line; the records' first
        // block (about 118 KB) still fits.
        {"long line", "1 2 3\n7 8 9" + std::string(70000, ' ') + "\n4 5 6\n",
         [](auto& m) { m.SetLimit(128 * 1024); }},
    };
    for (const Case& c : cases) {
        const std::string xyz = dir.Write("a.xyz", c.content);
        for (Int32 command : {PCLOUD_LOAD_FILE, PCLOUD_LOAD_TEXT}) {
            SCOPED_TRACE(std::string(c.name) + ", command " + std::to_string(command));
            host->Memory().Reset();
            c.refuse(host->Memory());
            Press(command, xyz);
            EXPECT_EQ(BlockCount(), 0);
            EXPECT_EQ(host->Log().statusText, "Not enough memory to load " + xyz);
        }
    }
}

// A folder may hold things named like point files that are not regular files: FIFOs (which
// would hold the load until a writer came) and links to devices (/dev/zero never ends). The
// walk passes over them, as over a sub-folder, and loads the rest.
TEST_F(LoadingCommandsTest, FilesThatAreNotRegularFilesArePassedOver) {
    GuardedFifo las(dir.File("1-pipe.las"));
    GuardedFifo xyz(dir.File("2-pipe.xyz"));
    ASSERT_TRUE(las.Made() && xyz.Made());
    std::filesystem::create_symlink("/dev/zero", dir.path() / "3-zero.xyz");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "4-zero.las");
    dir.Write("5-good.xyz", PositionLines(3));
    host->Memory().SetLimit(64 << 20);  // an endless line would run into it
    Press(PCLOUD_LOAD_FOLDER, dir.path().string());
    EXPECT_FALSE(las.Fired()) << "the LAS import waited on a FIFO";
    EXPECT_FALSE(xyz.Fired()) << "the text loader waited on a FIFO";
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{3}));
    // Named one by one, they give nothing.
    for (const char* name : {"1-pipe.las", "2-pipe.xyz", "3-zero.xyz", "4-zero.las"}) {
        SCOPED_TRACE(name);
        Press(PCLOUD_LOAD_FILE, dir.File(name));
        Press(PCLOUD_LOAD_TEXT, dir.File(name));
        EXPECT_EQ(BlockCounts(), (std::vector<Int32>{3}));
    }
    EXPECT_FALSE(las.Fired() || xyz.Fired());
}

TEST_F(LoadingCommandsTest, RefusedFlagsAloneStillLoad) {
    host->Memory().FailTag("rerenderobject", 1905);
    Press(PCLOUD_LOAD_FILE, dir.Write("a.xyz", PositionLines(3)));
    EXPECT_EQ(BlockCounts(), (std::vector<Int32>{3}));
}

TEST_F(LoadingCommandsTest, TextCloudUsesDefaultNormalsAndNoUndoOrParameters) {
    Change(PCLOUD_COLOR_MODE, 2);
    Press(PCLOUD_LOAD_TEXT, dir.Write("n.pts", "1 2 3 0.25 0.5 0.75 10 20 30\n"));  // read as XYZ
    ASSERT_EQ(BlockCount(), 1);
    EXPECT_EQ(host->Log().fileRequests[0].title, " Point Cloud");
    const PointBlock& b = Block(0);
    EXPECT_EQ((std::vector<Float32>(b.normals, b.normals + 3)), (std::vector<Float32>{0, 1, 0}));
    EXPECT_EQ((std::vector<Float32>(b.positions, b.positions + 3)),
              (std::vector<Float32>{1, 3, 2}));
    EXPECT_EQ(b.flags[0], 0);  // the batch had none
    EXPECT_EQ(Data().GetInt32(PCLOUD_COLOR_MODE), 2);
    EXPECT_TRUE(host->UndoGroups(doc).empty());
    for (Int32 line : {2000, 2001, 2002})
        EXPECT_TRUE(host->Memory().Live("rerenderobject", line).empty());
}

TEST_F(LoadingCommandsTest, TextCloudWithRefusedArraysAddsNothing) {
    host->Memory().FailTag("rerenderobject", 2002);
    Press(PCLOUD_LOAD_TEXT, dir.Write("a.xyz", PositionLines(3)));
    EXPECT_EQ(BlockCount(), 0);
    for (Int32 line : {2000, 2001})
        EXPECT_TRUE(host->Memory().Live("rerenderobject", line).empty());
}

}  // namespace
