// SPDX-License-Identifier: MIT
// The ASC export: line format and number texts, thinning across blocks, the reference
// frame rule, colours, the status texts, and a write that fails part way.

#include "object/asc_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "display_mapping.h"
#include "guarded_fifo.h"
#include "point_object_support.h"
#include "point_test_support.h"
#include "sdk/plugins.h"
#include "temp_dir.h"

namespace {

std::string Line(Float32 x, Float32 y, Float32 h, Int32 r, Int32 g, Int32 b) {
    char out[kAscLineCapacity];
    return std::string(out, static_cast<size_t>(FormatAscLine(out, x, y, h, r, g, b)));
}

// What a default text stream prints for a float.
std::string StreamText(Float32 v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

TEST(AscFormatTest, NumbersAsATextStreamWritesThem) {
    EXPECT_EQ(Line(1234567.0f, 0.5f, -42.123456f, 255, 0, 127),
              "1.23457e+06 0.5 -42.1235 255 0 127\n");
    EXPECT_EQ(Line(0.0001f, 0.00001f, 100000.0f, 1, 2, 3), "0.0001 1e-05 100000 1 2 3\n");
    for (Float32 v :
         {0.0f, -0.0f, 1.0f, 3.14159265f, 1e-30f, 123456.5f, 999999.5f, -7.25e12f, 0.1f}) {
        std::string line = Line(v, v, v, 0, 0, 0);
        EXPECT_EQ(line.substr(0, line.find(' ')), StreamText(v)) << v;
    }
}

TEST(AscFormatTest, ThinningMap) {
    EXPECT_EQ(AscThinningStep(0), 1);
    EXPECT_EQ(AscThinningStep(1), 2);
    EXPECT_EQ(AscThinningStep(2), 4);
    EXPECT_EQ(AscThinningStep(3), 3);
    EXPECT_EQ(AscThinningStep(17), 17);
}

class AscExportTest : public PointObjectTest {
  protected:
    // Appends n points at (x0 + k, height, y), colour (k, k, k) x 1000, with a frame code.
    void AddBlock(Int32 n, Float32 x0, UInt16 code) {
        TestBatch batch(n);
        batch.frame.code = code;
        batch.frame.sourceLeft = x0 - 5;  // each block a frame of its own
        batch.frame.sourceRight = x0 + 5;
        for (Int32 k = 0; k < n; ++k) {
            Float32* p = batch.positions + 3 * k;
            p[0] = x0 + static_cast<Float32>(k);
            p[1] = 2.0f;
            p[2] = 3.0f;
            for (Int32 c = 0; c < 3; ++c) batch.colours[3 * k + c] = static_cast<UInt16>(k * 1000);
        }
        ASSERT_TRUE(Store().AppendBlock(batch));
    }

    std::vector<std::string> Export(const std::string& name = "out.ASC") {
        Press(PCLOUD_EXPORT_ASC, dir.File(name));
        std::ifstream in(dir.File(name));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // The first field (x) of every line.
    static std::vector<std::string> Xs(const std::vector<std::string>& lines) {
        std::vector<std::string> xs;
        for (const std::string& l : lines) xs.push_back(l.substr(0, l.find(' ')));
        return xs;
    }

    TempDir dir;
};

TEST_F(AscExportTest, WritesRecordedPositionsUnchangedInSourceAxisOrder) {
    TestBatch batch(1);
    batch.frame.code = 0;
    batch.positions[0] = 1234567.0f;
    batch.positions[1] = -42.123456f;  // the height
    batch.positions[2] = 0.5f;
    batch.colours[0] = 65535;
    batch.colours[1] = 0;
    batch.colours[2] = 32768;
    ASSERT_TRUE(Store().AppendBlock(batch));
    std::vector<std::string> lines = Export();
    // The host's conversion is not the identity: 1 comes back a hair below 1.
    Vector c = TransformColor(Vector(1.0, 0.0, 32768 / 65535.0), 1);
    std::string colours = " " + std::to_string(static_cast<Int32>(c.x * 255.0)) + " 0 " +
                          std::to_string(static_cast<Int32>(c.z * 255.0));
    EXPECT_EQ(lines, (std::vector<std::string>{"1.23457e+06 0.5 -42.1235" + colours}));
    const auto& request = host->Log().fileRequests.back();
    EXPECT_EQ(request.flags, 1);
    EXPECT_EQ(request.title, "Where would you like to save to?");
    EXPECT_EQ(request.forceSuffix, std::optional<std::string>("ASC"));
    EXPECT_EQ(host->Log().statusText, "Saved to : " + dir.File("out.ASC"));
}

TEST_F(AscExportTest, ThinningCountsAcrossBlocks) {
    AddBlock(3, 0, 0);
    AddBlock(3, 10, 0);
    Change(PCLOUD_THINNING, 1);
    EXPECT_EQ(Xs(Export()), (std::vector<std::string>{"0", "2", "11"}));
    Change(PCLOUD_THINNING, 3);
    EXPECT_EQ(Xs(Export()), (std::vector<std::string>{"0", "10"}));
    Change(PCLOUD_THINNING, 2);
    EXPECT_EQ(Xs(Export()), (std::vector<std::string>{"0", "11"}));
}

TEST_F(AscExportTest, FileBlocksMapThroughTheFirstFileBlocksFrame) {
    AddBlock(2, 0, 0);    // recorded
    AddBlock(2, 10, 1);   // file: the reference
    AddBlock(2, 100, 0);  // recorded
    AddBlock(2, 15, 1);   // file: mapped through the second block's frame
    std::vector<std::string> lines = Export();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(Xs(lines)[0], "0");
    EXPECT_EQ(Xs(lines)[4], "100");
    EXPECT_EQ(Xs(lines)[5], "101");
    // The mapping the viewport uses, with the reference frame.
    PointBlock& reference = Block(1);
    reference.frame.DeriveDisplayFields(200.0);
    DisplayMapping mapping(reference.frame);
    Float32 p[3];
    mapping.Map(Block(3).positions + 3, p);
    std::string expected = Line(p[0], p[2], p[1], 0, 0, 0);
    EXPECT_EQ(lines[7].substr(0, expected.size() - 7), expected.substr(0, expected.size() - 7));
    EXPECT_NE(Xs(lines)[7], "0");  // its own frame would centre it
}

// The first three fields (x, y, height) of every line.
std::vector<std::string> Positions(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        size_t end = 0;
        for (int field = 0; field < 3; ++field) end = l.find(' ', end + 1);
        out.push_back(l.substr(0, end));
    }
    return out;
}

// A profile survey: every x of the first file is the same, so its frame has no width. Its
// unit comes from its largest extent (here the depth, 50: 200 / 50 = 4 per source unit),
// on all three axes, for its own points and for a second profile mapped through its frame;
// half the display size halves every axis. A file of one point has no extent at all and
// stays at the centre.
TEST_F(AscExportTest, AProfileSurveyKeepsItsPointsApart) {
    Press(PCLOUD_LOAD_FILE, dir.Write("a.xyz", "100 0 0\n100 50 10\n100 25 5\n"));
    Press(PCLOUD_LOAD_FILE, dir.Write("b.xyz", "110 10 2\n"));
    EXPECT_EQ(Positions(Export()),
              (std::vector<std::string>{"0 -100 0", "0 100 40", "0 0 20", "40 -60 8"}));
    Change(PCLOUD_SIZE, 100.0);
    EXPECT_EQ(Positions(Export()),
              (std::vector<std::string>{"0 -50 0", "0 50 20", "0 0 10", "20 -30 4"}));

    Store().ClearStore();
    Change(PCLOUD_SIZE, 200.0);
    Press(PCLOUD_LOAD_FILE, dir.Write("c.xyz", "7 8 9\n"));
    EXPECT_EQ(Positions(Export()), (std::vector<std::string>{"0 0 0"}));
}

TEST_F(AscExportTest, ColoursAreConvertedBackAndHeldToTheByteRange) {
    AddBlock(3, 0, 0);
    std::vector<std::string> lines = Export();
    ASSERT_EQ(lines.size(), 3u);
    for (Int32 k = 0; k < 3; ++k) {
        Float c = TransformColor(Vector(k * 1000 / 65535.0), 1).x;
        Int32 byte = static_cast<Int32>(std::clamp(c, 0.0, 1.0) * 255.0);
        std::string rgb = " " + std::to_string(byte);
        EXPECT_TRUE(lines[static_cast<size_t>(k)].ends_with(rgb + rgb + rgb))
            << lines[static_cast<size_t>(k)];
    }
}

// Each converted component is held to [0, 1] before x 255: a conversion that changes nothing
// gives the stored colour's bytes, and one whose results leave [0, 1] gives 0 or 255.
TEST_F(AscExportTest, ConvertedColoursAreHeldToTheByteRange) {
    const Float inf = std::numeric_limits<Float>::infinity();
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    TestBatch batch(1);
    batch.frame.code = 0;
    batch.colours[0] = 65535;
    batch.colours[1] = 0;
    batch.colours[2] = 32768;
    ASSERT_TRUE(Store().AppendBlock(batch));
    struct Case {
        const char* name;
        std::optional<Vector> answer;  // none: the colour unchanged
        const char* bytes;
    } cases[] = {
        {"unchanged", std::nullopt, " 255 0 127"},
        {"NaN, below 0, above 1", Vector(nan, -0.5, 1.5), " 0 0 255"},
        {"infinities", Vector(inf, -inf, 0.5), " 255 0 127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StubbedColourConversion conversion(c.answer);
        std::vector<std::string> lines = Export();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(c.bytes)) << lines[0];
        EXPECT_EQ(conversion.lastMode_, 1);
    }
}

TEST_F(AscExportTest, EmptyStoreGivesAnEmptyFileAndProgressComesEveryTenThousand) {
    EXPECT_TRUE(Export().empty());
    EXPECT_TRUE(std::filesystem::exists(dir.File("out.ASC")));
    AddBlock(25000, 0, 0);
    host->Log().status.clear();
    EXPECT_EQ(Export().size(), 25000u);
    std::vector<std::string> texts;
    Int32 spins = 0;
    for (const auto& e : host->Log().status) {
        if (e.kind == headless::StatusEvent::Kind::Spin) ++spins;
        if (e.kind == headless::StatusEvent::Kind::Text) texts.push_back(e.text);
    }
    EXPECT_EQ(spins, 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading : 0 of 25000", "Loading : 10000 of 25000",
                                               "Loading : 20000 of 25000",
                                               "Saved to : " + dir.File("out.ASC")}));
}

TEST_F(AscExportTest, NameWithoutSuffixGetsTheForcedOne) {
    AddBlock(1, 0, 0);
    Press(PCLOUD_EXPORT_ASC, dir.File("plain"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("plain.ASC")));
}

TEST_F(AscExportTest, CancelOrAnUnopenableFileLeavesNoStatusText) {
    AddBlock(1, 0, 0);
    Press(PCLOUD_EXPORT_ASC);
    EXPECT_EQ(host->Log().statusText, "");
    Press(PCLOUD_EXPORT_ASC, dir.File("no-such-folder/out.ASC"));
    EXPECT_EQ(host->Log().statusText, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The file beside the chosen name that the export writes first is opened only when it is a
// regular file or missing: a pipe there would hold the export until a reader came, a device
// would swallow it. Either is refused as any file that cannot be opened, and stays.
TEST_F(AscExportTest, APipeOrADeviceWhereTheExportWritesIsRefusedWithoutWaiting) {
    AddBlock(3, 0, 0);
    GuardedFifo fifo(dir.File("pipe.ASC.partial"));
    ASSERT_TRUE(fifo.Made());
    std::filesystem::create_symlink("/dev/null", dir.File("null.ASC.partial"));
    for (const char* name : {"pipe.ASC", "null.ASC"}) {
        SCOPED_TRACE(name);
        Press(PCLOUD_EXPORT_ASC, dir.File(name));
        EXPECT_EQ(host->Log().statusText, "");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(name))));
        EXPECT_TRUE(std::filesystem::exists(
            std::filesystem::symlink_status(dir.File(std::string(name) + ".partial"))));
    }
    EXPECT_FALSE(fifo.Fired()) << "the export waited for a reader";
}

// A file-size limit makes the writes fail part way, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(AscExportTest, FailedWriteKeepsTheOldFileAndNamesTheCause) {
    AddBlock(100000, 0, 0);
    dir.Write("out.ASC", "old contents\n");
    {
        FileSizeLimit limit(64 * 1024);
        Press(PCLOUD_EXPORT_ASC, dir.File("out.ASC"));
    }
    EXPECT_EQ(host->Log().statusText,
              "Export failed, nothing saved : " + dir.File("out.ASC") + " (File too large)");
    std::ifstream in(dir.File("out.ASC"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
