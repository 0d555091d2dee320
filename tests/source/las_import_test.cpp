// SPDX-License-Identifier: MIT
// LoadLasFile on hand-made LAS files: class colours and the grey ramp, 8-bit colour widening,
// GeoKey codes, clamping into the header box, step, maximum and skips, progress, failures.

#include "object/loading/las_import.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "las_import_support.h"
#include "lasread/writer/las_writer.h"
#include "module_host.h"
#include "temp_dir.h"
#include "test_data.h"
#include "text_load_support.h"

namespace {

using headless::StatusEvent;
using lasimport::Colour;
using lasimport::ColourOf;
using lasimport::Load;
using laswriter::LasLayout;
using laswriter::PointData;
using Kind = StatusEvent::Kind;

// Default colour for points written without one.
constexpr std::uint16_t kNoColour[3] = {0, 0, 0};

// A point at quantized (x, y, z) of class cls; with the default scale 0.01 x = 150 is 1.5.
PointData Point(int x, int y, int z, int cls = 1, const std::uint16_t (&rgb)[3] = kNoColour) {
    PointData p;
    p.x = x;
    p.y = y;
    p.z = z;
    // The class is stored in a single byte.
    p.classification = static_cast<std::uint8_t>(cls);
    for (int i = 0; i < 3; ++i) p.rgb[i] = rgb[i];
    return p;
}

// Marks the point withheld, which the import treats as deleted. Such a point is not stored and not
// counted against the maximum, but it still counts for the step.
PointData Deleted(PointData p) {
    p.withheld = true;
    return p;
}

// Format 1 (no colour) or 3 (RGB), with the header box [0, 10] x [0, 20] x [0, 5].
LasLayout Layout(bool rgb = false) {
    LasLayout layout;
    layout.pointFormat = rgb ? 3 : 1;
    layout.max[0] = 10.0;
    layout.max[1] = 20.0;
    layout.max[2] = 5.0;
    return layout;
}

// A LASF_Projection record 34735, the GeoKeyDirectory from which the import takes its frame code.
laswriter::VlrData GeoKeys(std::vector<std::uint8_t> directory) {
    return {"LASF_Projection", 34735, std::move(directory)};
}

// Points at x = 0, 1, 2 ... (quantized 100 apart), class 1.
std::vector<PointData> Row(int n, int cls = 1) {
    std::vector<PointData> points;
    // With scale 0.01, quantized 100 * i is x = i. Beyond the box's 10, x is clamped unless a test
    // widens the box.
    for (int i = 0; i < n; ++i) points.push_back(Point(100 * i, 0, 0, cls));
    return points;
}

std::vector<double> Xs(const lasimport::LasLoad& r) {
    return textload::Xs(r.records);
}

class LasImportTest : public ModuleHostTest {
  protected:
    // Writes the file into the temporary directory and returns its path; writing the same name
    // again replaces the file. A failed write is reported, but the path is still returned.
    std::string Write(const LasLayout& layout, const std::vector<PointData>& points,
                      const std::string& name = "points.las") {
        const std::string path = dir.File(name);
        EXPECT_TRUE(laswriter::WriteFileBytes(path, laswriter::LasFileBytes(layout, points)));
        return path;
    }

    TempDir dir;
};

TEST(Normalise01Test, PlaceBetweenBoundsClampedToUnit) {
    struct Case {
        Float lo, hi, v, want;
    };
    // Places v between lo and hi, clamped to [0, 1]. When lo equals hi, values below give 0 and
    // values at or above give 1.
    const Case cases[] = {
        {0, 10, 2.5, 0.25}, {0, 10, 0, 0},  {0, 10, 10, 1}, {0, 10, -1, 0}, {0, 10, 11, 1},
        {-4, -2, -3, 0.5},  {5, 5, 4.9, 0}, {5, 5, 5, 1},   {5, 5, 6, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normalise01(c.lo, c.hi, c.v), c.want) << c.lo << " " << c.hi << " " << c.v;
}

TEST_F(LasImportTest, PointsWithoutRgbTakeClassColoursOrGreyByHeight) {
    // z scale 0.5: quantized 1 is height 0.5.
    LasLayout layout = Layout();
    layout.scale[2] = 0.5;
    struct Case {
        int cls;
        int z;
        Colour want;
    };
    const Case cases[] = {
        {2, 0, {15535, 22222, 55535}},
        {3, 0, {15535, 15535, 15535}},
        {4, 0, {12767, 45167, 27647}},
        {5, 0, {45535, 65535, 35535}},
        {6, 0, {35535, 0, 0}},
        {7, 0, {15535, 0, 25535}},
        {9, 0, {2909, 12222, 55535}},
        {10, 0, {25535, 0, 25535}},
        {17, 0, {45535, 0, 45535}},
        {18, 0, {65535, 0, 65535}},
        // Grey: the low 16 bits of int64(z * 65535), z as read.
        {1, 1, {32767, 32767, 32767}},    // 0.5
        {1, 4, {65534, 65534, 65534}},    // 2.0
        {8, 6, {65533, 65533, 65533}},    // 3.0: 196605 wraps
        {0, 2, {65535, 65535, 65535}},    // 1.0
        {31, -1, {32769, 32769, 32769}},  // -0.5: -32767 in 16 bits
        {11, 0, {0, 0, 0}},
    };
    // All points share x and y, so only class and height pick the colour. The class colours exceed
    // 255, so nothing is widened and the table values come back unchanged.
    std::vector<PointData> points;
    for (const Case& c : cases) points.push_back(Point(0, 0, c.z, c.cls));
    auto r = Load(Write(layout, points));
    ASSERT_EQ(r.count, static_cast<Int32>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ColourOf(r.records[i]), cases[i].want)
            << "class " << cases[i].cls << ", z " << cases[i].z;
}

TEST_F(LasImportTest, ColoursUpTo255AreWidenedBy255) {
    struct Case {
        const char* what;
        std::vector<PointData> points;
        Int32 step;
        std::vector<Colour> want;
    };
    const Case cases[] = {
        {"8-bit file: 16-bit multiply, 255 becomes 65025",
         {Point(0, 0, 0, 1, {255, 0, 1}), Point(0, 0, 0, 1, {17, 128, 200})},
         1,
         {{65025, 0, 255}, {4335, 32640, 51000}}},
        {"a single 256 keeps every colour as stored",
         {Point(0, 0, 0, 1, {255, 0, 1}), Point(0, 0, 0, 1, {17, 256, 200})},
         1,
         {{255, 0, 1}, {17, 256, 200}}},
        {"a 256 in a deleted point is not stored and does not count",
         {Point(0, 0, 0, 1, {1, 2, 3}), Deleted(Point(0, 0, 0, 1, {256, 256, 256}))},
         1,
         {{255, 510, 765}}},
        {"a 256 in a point the step passes over does not count",
         {Point(0, 0, 0, 1, {1, 2, 3}), Point(0, 0, 0, 1, {999, 0, 0}),
          Point(0, 0, 0, 1, {4, 5, 6})},
         2,
         {{255, 510, 765}, {1020, 1275, 1530}}},
    };
    // Each case is format 3 with maximum 1000. Only stored points decide widening, so a large
    // value in a deleted or stepped-over point does not stop it. For example, 17, 128 and 200
    // times 255 give 4335, 32640 and 51000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Load(Write(Layout(true), c.points), 1000, c.step);
        ASSERT_EQ(r.count, static_cast<Int32>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(ColourOf(r.records[i]), c.want[i]) << i;
    }
}

TEST_F(LasImportTest, ClassColoursAllAtMost255AreWidenedToo) {
    // Class 1 at height 0.001: grey 65, the largest colour of the file.
    LasLayout layout = Layout();
    layout.scale[2] = 0.001;
    // Quantized 1 at scale 0.001 is height 0.001. int64(0.001 * 65535) = 65, and 65 times 255 is
    // 16575. The other point's grey is 0.
    auto r = Load(Write(layout, {Point(0, 0, 1, 1), Point(0, 0, 0, 1)}));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(ColourOf(r.records[0]), (Colour{16575, 16575, 16575}));
    EXPECT_EQ(ColourOf(r.records[1]), (Colour{0, 0, 0}));
}

// Each pair becomes a key entry of four words: the key, location 0, count 1 and the value, so the
// value is stored directly. An odd last value is dropped.
std::vector<std::uint8_t> Directory(const std::vector<std::uint16_t>& keyValues) {
    std::vector<std::uint16_t> rows;
    for (size_t i = 0; i + 1 < keyValues.size(); i += 2)
        rows.insert(rows.end(), {keyValues[i], 0, 1, keyValues[i + 1]});
    return laswriter::GeoKeyDirectory(rows);
}

// Writes a little-endian 16-bit word at the given word index, so 60000 becomes the bytes 0x60 and
// 0xEA.
void SetWord(std::vector<std::uint8_t>& bytes, size_t word, std::uint16_t v) {
    bytes[2 * word] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct GeoCase {
    const char* what;
    std::vector<std::vector<std::uint8_t>> records;  // none: no projection record
    UInt16 code;
};

// Overwrites word 3, the directory header's key count, so the header disagrees with the entries
// that follow it.
std::vector<std::uint8_t> LyingCount(std::vector<std::uint8_t> d, std::uint16_t count) {
    SetWord(d, 3, count);
    return d;
}

// Truncates the record. The four-word header takes 8 bytes and each key 8 more, so 22 bytes keep
// the first key whole and cut the second.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> d, size_t bytes) {
    d.resize(bytes);
    return d;
}

TEST_F(LasImportTest, GeoKeyCodeBecomesTheFrameCode) {
    const GeoCase cases[] = {
        {"no projection record", {}, 1},
        {"2050 replaces 2048", {Directory({2048, 4326, 2050, 6326})}, 6326},
        {"2050 of 0 keeps 2048", {Directory({2048, 4326, 2050, 0})}, 4326},
        {"2048 alone", {Directory({2048, 4326})}, 4326},
        {"2050 alone", {Directory({2050, 6326})}, 6326},
        {"3072 alone", {Directory({3072, 32633})}, 32633},
        {"no key of the three", {Directory({1024, 1, 4096, 5030})}, 1},
        {"all three 0", {Directory({2048, 0, 2050, 0, 3072, 0})}, 1},
        {"the first of repeated keys", {Directory({2048, 4326, 2048, 4269})}, 4326},
        {"only the first projection record",
         {Directory({2048, 4326}), Directory({3072, 26910})},
         4326},
        // A projected system wins over the geographic keys.
        {"3072 over 2048", {Directory({2048, 4326, 3072, 26910})}, 26910},
        {"3072 over 2048 and 2050", {Directory({2048, 4269, 2050, 6269, 3072, 26910})}, 26910},
        {"lowest projected code", {Directory({2048, 4326, 3072, 1024})}, 1024},
        {"highest projected code", {Directory({2048, 4326, 3072, 32766})}, 32766},
        {"below the projected codes", {Directory({2048, 4326, 3072, 1023})}, 4326},
        // 32767 is "user-defined": the datum is the best there is.
        {"user-defined systems", {Directory({2048, 32767, 2050, 6152, 3072, 32767})}, 6152},
        {"user-defined projection alone", {Directory({3072, 32767})}, 32767},
        // The directory is file data.
        {"a count of 1 hides the second key",
         {LyingCount(Directory({2048, 4326, 3072, 26910}), 1)},
         4326},
        {"a count of 60000 reads the keys there are",
         {LyingCount(Directory({2050, 6326}), 60000)},
         6326},
        {"a key cut short is not read", {Cut(Directory({2048, 4326, 3072, 26910}), 22)}, 4326},
        {"a header of 8 bytes holds no key", {Cut(Directory({2048, 4326}), 8)}, 1},
        {"shorter than its header", {Cut(Directory({2048, 4326}), 7)}, 1},
        {"empty record", {{}}, 1},
    };
    // Each case writes its records, in order, into a file with one point and reads back the frame
    // code.
    for (const GeoCase& c : cases) {
        SCOPED_TRACE(c.what);
        LasLayout layout = Layout();
        for (const auto& record : c.records) layout.vlrs.push_back(GeoKeys(record));
        auto r = Load(Write(layout, Row(1)));
        EXPECT_TRUE(r.gotArray);
        EXPECT_EQ(r.frame.code, c.code);
    }
}

TEST_F(LasImportTest, ClassZeroIsSkippedOnlyInFilesWithACode) {
    std::vector<PointData> points = {Point(0, 0, 0, 0), Point(100, 0, 0, 2), Point(200, 0, 0, 0),
                                     Point(300, 0, 0, 1)};
    // Without a projection record the code is 1, and class 0 points are kept.
    auto plain = Load(Write(Layout(), points, "plain.las"));
    EXPECT_EQ(Xs(plain), (std::vector<double>{0, 1, 2, 3}));

    LasLayout coded = Layout();
    coded.vlrs.push_back(GeoKeys(Directory({3072, 26910})));
    // The coded file drops the class 0 points at x = 0 and x = 2.
    auto r = Load(Write(coded, points, "coded.las"));
    EXPECT_EQ(r.frame.code, 26910);
    EXPECT_EQ(Xs(r), (std::vector<double>{1, 3}));
    // Skipped points do not count against the maximum.
    EXPECT_EQ(Xs(Load(Write(coded, points, "coded.las"), 0)), (std::vector<double>{1}));
}

TEST_F(LasImportTest, XAndYAreClampedIntoTheHeaderBoxZIsNot) {
    // Header box [0, 10] x [0, 20] x [0, 5]; the points lie partly outside it.
    auto r = Load(
        Write(Layout(), {Point(-150, 2500, 900), Point(1100, -300, -50), Point(250, 1000, 100)}));
    // (-1.5, 25, 9) becomes (0, 20, 9). (11, -3, -0.5) becomes (10, 0, -0.5). (2.5, 10, 1) lies
    // inside the box and is kept.
    ASSERT_EQ(r.count, 3);
    const double want[3][3] = {{0, 20, 9}, {10, 0, -0.5}, {2.5, 10, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.records[i].x, want[i][0]) << i;
        EXPECT_EQ(r.records[i].y, want[i][1]) << i;
        EXPECT_EQ(r.records[i].z, want[i][2]) << i;
    }
}

TEST_F(LasImportTest, AHeaderWithoutWidthStoresEveryXAsItsMinimum) {
    LasLayout layout = Layout();
    // The box has width 0. The clamped place, 0 or 1, times width 0 plus the minimum 3 always
    // gives 3.
    layout.min[0] = layout.max[0] = 3.0;
    auto r = Load(Write(layout, {Point(100, 0, 0), Point(300, 0, 0), Point(900, 0, 0)}));
    EXPECT_EQ(Xs(r), (std::vector<double>{3, 3, 3}));
}

TEST_F(LasImportTest, RecordsCarryPositionNormalColourAndScanDirection) {
    LasLayout layout = Layout(true);
    layout.scale[0] = 0.5;
    layout.offset[0] = 2.0;
    layout.offset[1] = 1.0;
    // x = 4 * 0.5 + 2 = 4, y = 300 * 0.01 + 1 = 4, z = 1.23. Colours above 255 keep the file from
    // widening, and the intensity of 900 is not carried over. The scan direction becomes flags 1,
    // and the second point without it gets 0.
    PointData p = Point(4, 300, 123, 5, {300, 400, 500});
    p.scanDirection = true;
    p.intensity = 900;
    auto r = Load(Write(layout, {p, Point(0, 0, 0, 5, {1, 2, 3})}));
    ASSERT_EQ(r.count, 2);
    const LoadedPoint& a = r.records[0];
    EXPECT_EQ(textload::Describe(a),
              textload::Describe(LoadedPoint{4.0, 4.0, 1.23, 0.0, 1.0, 0.0, 0, 300, 400, 500, 1}));
    EXPECT_EQ(r.records[1].flags, 0);
}

TEST_F(LasImportTest, FrameComesFromTheHeaderBounds) {
    LasLayout layout = Layout();
    layout.min[0] = 100.0;
    layout.max[0] = 150.0;
    layout.min[1] = 200.0;
    layout.max[1] = 210.0;
    layout.min[2] = -3.0;
    layout.max[2] = 40.0;
    // Display size 100 over the x width of 50 gives scale 2. Aspect is the y width 10 over 50,
    // which is 0.2. Without a projection record the code is 1.
    auto r = Load(Write(layout, {Point(12000, 20500, 0)}), 10, 1, 100.0);
    ASSERT_TRUE(r.gotArray);
    const GeoFrame& f = r.frame;
    EXPECT_EQ(f.sourceLeft, 100.0);
    EXPECT_EQ(f.sourceRight, 150.0);
    EXPECT_EQ(f.sourceBottom, 200.0);
    EXPECT_EQ(f.sourceTop, 210.0);
    EXPECT_EQ(f.sourceMinZ, -3.0);
    EXPECT_EQ(f.sourceMaxZ, 40.0);
    EXPECT_EQ(f.scale, 2.0);
    EXPECT_EQ(f.aspect, 0.2);
    EXPECT_EQ(f.code, 1);
}

struct SelectionCase {
    const char* what;
    std::vector<PointData> points;
    Int32 maximum;
    Int32 step;
    std::vector<double> xs;
};

TEST_F(LasImportTest, StepMaximumAndDeletedPoints) {
    // Points 1 and 3 are deleted.
    std::vector<PointData> deletedSecond = Row(6);
    deletedSecond[1] = Deleted(deletedSecond[1]);
    deletedSecond[3] = Deleted(deletedSecond[3]);
    // A maximum stores one record more than itself, and a step of 0 or below acts as 1. With the
    // deletions, step 3 reaches points 0 and 3; point 3 is deleted, so only 0 is stored.
    const SelectionCase cases[] = {
        {"step 3 takes the 1st, 4th, 7th", Row(8), 1000, 3, {0, 3, 6}},
        {"step 1", Row(3), 1000, 1, {0, 1, 2}},
        {"step 0 takes every point", Row(3), 1000, 0, {0, 1, 2}},
        {"a negative step takes every point", Row(3), 1000, -4, {0, 1, 2}},
        {"maximum 0 stores one", Row(3), 0, 1, {0}},
        {"a negative maximum stores none", Row(3), -1, 1, {}},
        {"maximum and step together", Row(9), 1, 2, {0, 2}},
        {"deleted points are skipped", deletedSecond, 1000, 1, {0, 2, 4, 5}},
        {"and do not count against the maximum", deletedSecond, 1, 1, {0, 2}},
        {"but count for the step", deletedSecond, 1000, 3, {0}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Load(Write(Layout(), c.points), c.maximum, c.step);
        EXPECT_TRUE(r.gotArray);
        EXPECT_EQ(Xs(r), c.xs);
        EXPECT_EQ(r.count, static_cast<Int32>(c.xs.size()));
    }
}

TEST_F(LasImportTest, MaximumOf100Stores101) {
    LasLayout layout = Layout();
    layout.max[0] = 1000.0;
    // The box reaches 1000, so no x is clamped. That gives 101 records, the last at x = 100.
    auto r = Load(Write(layout, Row(200)), 100, 1);
    ASSERT_EQ(r.count, 101);
    EXPECT_EQ(r.records.back().x, 100.0);
}

std::vector<StatusEvent> StatusCalls(headless::Host& host) {
    return host.Log().status;
}

// One bracketed token per status event, in order.
std::string Describe(const std::vector<StatusEvent>& events) {
    std::string s;
    for (const StatusEvent& e : events) {
        switch (e.kind) {
            case Kind::Text:
                s += "[" + e.text + "]";
                break;
            case Kind::Percent:
                s += "[" + std::to_string(e.percent) + "%]";
                break;
            case Kind::Spin:
                s += "[spin]";
                break;
            case Kind::Clear:
                s += "[clear]";
                break;
        }
    }
    return s;
}

TEST_F(LasImportTest, ProgressEvery1024StoredPointsThenCleared) {
    struct Case {
        int points;
        Int32 maximum;
        Int32 step;
        std::string status;
    };
    // Percentages are truncated: 1024 of 3000 is 34.1%, and with step 2 over 5000 points, 1024 of
    // 2500 is 40.96%, shown as 40. The last case stores 1024 records, and 1024 of 102401 truncates
    // to 0. That equals the starting 0, so neither a percentage nor the text appears.
    const Case cases[] = {
        {1023, 5000, 1, "[clear]"},
        {3000, 5000, 1, "[34%][Loading : 1024 of 3000][68%][Loading : 2048 of 3000][clear]"},
        // The percentage is of count / step.
        {5000, 5000, 2, "[40%][Loading : 1024 of 5000][81%][Loading : 2048 of 5000][clear]"},
        {3000, 5000, 0, "[34%][Loading : 1024 of 3000][68%][Loading : 2048 of 3000][clear]"},
        {3000, 5000, -3, "[34%][Loading : 1024 of 3000][68%][Loading : 2048 of 3000][clear]"},
        // A percentage equal to the last one shown (0 at first) shows nothing.
        {102401, 1023, 1, "[clear]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points, step " + std::to_string(c.step));
        const std::string path = Write(Layout(), Row(c.points));
        // Cleared after writing, so only the load's own events are compared.
        host->Log().Clear();
        Load(path, c.maximum, c.step);
        EXPECT_EQ(Describe(StatusCalls(*host)), c.status);
    }
}

TEST_F(LasImportTest, FilesThatCannotBeOpenedLeaveCountAndFrameAlone) {
    const std::string notLas = dir.Write("text.las", "1 2 3\n");
    // Null, empty, missing and non-LAS paths all give no array. Count and frame keep
    // UntouchedFrame's markers, and no status event appears, not even a clear.
    for (const char* path :
         {static_cast<const char*>(nullptr), "", "/no/such/file.las", notLas.c_str()}) {
        SCOPED_TRACE(path ? path : "(null)");
        host->Log().Clear();
        auto r = Load(path);
        EXPECT_FALSE(r.gotArray);
        EXPECT_EQ(r.count, -7);
        EXPECT_EQ(r.frame.code, 7);
        EXPECT_EQ(r.frame.sourceLeft, -7.0);
        EXPECT_TRUE(StatusCalls(*host).empty());
    }
}

TEST_F(LasImportTest, AFileWithoutPointsReturnsNoneBeforeTheFrame) {
    // A file with no points writes count 0 but returns before filling the frame, which keeps code
    // 7, and leaves no reservation live.
    auto r = Load(Write(Layout(), {}));
    EXPECT_FALSE(r.gotArray);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.frame.code, 7);
    EXPECT_TRUE(host->Memory().Live("rerenderobject", 82).empty());
}

TEST_F(LasImportTest, ARefusedReservationReturnsNoneWithTheHeaderCount) {
    const std::string path = Write(Layout(), Row(5));
    // Refusing the reservation shows that the count comes from the header and the frame is filled
    // before the reservation is made.
    host->Memory().FailTag("rerenderobject", 82);
    auto r = Load(path);
    EXPECT_FALSE(r.gotArray);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.frame.code, 1);
    EXPECT_EQ(r.frame.sourceRight, 10.0);
}

TEST_F(LasImportTest, ReservesOnlyWhatStepAndMaximumLetThrough) {
    struct Case {
        Int32 maximum;
        Int32 step;
        Int64 records;
    };
    // Each record reserves 64 bytes. Maximum 10 gives 11 records. Step 3 over 1000 points gives
    // 334. Step 4 gives 250, cut to 101 by maximum 100. Maximum -5 still reserves 1, and the
    // largest maximum reserves only the 1000 points present.
    const Case cases[] = {{1000000, 1, 1000}, {10, 1, 11}, {1000000, 3, 334},    {1000000, 0, 1000},
                          {100, 4, 101},      {-5, 1, 1},  {2147483647, 1, 1000}};
    const std::string path = Write(Layout(), Row(1000));
    for (const Case& c : cases) {
        SCOPED_TRACE("maximum " + std::to_string(c.maximum) + ", step " + std::to_string(c.step));
        Int32 count = 0;
        GeoFrame frame;
        LoadedPoint* records = LoadLasFile(path.c_str(), count, 200.0, frame, c.maximum, c.step);
        // Called directly so the reservation can be inspected before it is freed.
        ASSERT_NE(records, nullptr);
        auto live = host->Memory().Live("rerenderobject", 82);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].bytes, c.records * 64);
        // Freed each round, so only one reservation is live in the next case.
        HostFree(records);
    }
}

// simple.laz (18 KB, one chunk of at most 50000 points) with its count set to 2^31: the
// reservation follows the chunk table, not the header, and every point still loads.
TEST_F(LasImportTest, AForgedCountDoesNotSizeTheReservation) {
    std::ifstream in(testdata::Path("las/simple.laz"), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file must extend past byte 111 for the four bytes written at 107.
    ASSERT_GT(bytes.size(), 111u);
    const std::uint32_t forged = 0x80000000u;
    std::memcpy(bytes.data() + 107, &forged, 4);
    const std::string path = dir.File("forged.laz");
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The limit is 2^30 bytes. 60 million records at 64 bytes would need 3.84e9 bytes, while 50000
    // records take 3.2e6.
    host->Memory().SetLimit(Int64{1}
                            << 30);  // what a 60 million point reservation needs is refused
    Int32 count = 0;
    GeoFrame frame;
    LoadedPoint* records = LoadLasFile(path.c_str(), count, 200.0, frame, 60000000, 1);
    ASSERT_NE(records, nullptr);
    // 1065 is the number of points simple.laz actually yields.
    EXPECT_EQ(count, 1065);
    auto live = host->Memory().Live("rerenderobject", 82);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].bytes, Int64{50000} * 64);
    HostFree(records);
}

// The reader's own damage cases: a layer of the only chunk claims more bytes than the chunk
// has (no point can be read), and a LAZ file of three chunks cut in half (the read stops on the
// way, after the first chunk).
TEST_F(LasImportTest, ReadFailuresEndTheLoadWithThePointsSoFar) {
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(testdata::Path("las/1_4_w_evlr.laz"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 2441u + 4);
    // Sets the four bytes to the largest positive 32-bit value, in little-endian order.
    for (int i = 0; i < 4; ++i) bytes[2407 + 30 + 4 + i] = i == 3 ? 0x7F : 0xFF;
    const std::string noPoint = dir.File("no_point.laz");
    ASSERT_TRUE(laswriter::WriteFileBytes(noPoint, bytes));
    host->Log().Clear();
    auto none = Load(noPoint);
    // An array comes back with no points, and the only status event is the clear.
    EXPECT_TRUE(none.gotArray);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(Describe(StatusCalls(*host)), "[clear]");

    std::ifstream in(testdata::Path("las/autzen_trim.laz"), std::ios::binary);
    std::vector<std::uint8_t> laz(std::istreambuf_iterator<char>(in), {});
    // Halving the bytes cuts the compressed data in the middle of the file.
    laz.resize(laz.size() / 2);
    const std::string half = dir.File("half.laz");
    ASSERT_TRUE(laswriter::WriteFileBytes(half, laz));
    auto some = Load(half);
    // The full load of the uncompressed file, which the partial records are compared against
    // record by record.
    auto whole = Load(testdata::Path("las/autzen_trim.las"));
    ASSERT_TRUE(some.gotArray);
    // Some, but not all, of the points load.
    EXPECT_GE(some.count, 1);
    EXPECT_LT(some.count, 110000);
    ASSERT_EQ(whole.count, 110000);
    // The colours are 8-bit in both: widened alike.
    for (Int32 i = 0; i < some.count; ++i)
        ASSERT_EQ(textload::Describe(some.records[i]), textload::Describe(whole.records[i])) << i;
}

}  // namespace
