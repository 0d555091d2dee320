// SPDX-License-Identifier: MIT
// LASreadOpener / LASreader on hand-made files (every point format, extra bytes, GeoKeys, withheld
// points, LAS 1.4 counts) and the reader's lifecycle.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "guarded_fifo.h"
#include "lasread/las_dump.h"
#include "lasread/las_faults.h"
#include "lasread/writer/las_writer.h"
#include "special_files.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using laswriter::LasLayout;
using laswriter::PointData;

// Writes the layout's bytes to a temp file and opens that path. A failed write is only an EXPECT,
// so callers still check the returned reader, which is null when opening fails. Reusing a name
// overwrites the earlier file.
std::unique_ptr<LASreader> WriteAndOpen(const LasLayout& layout,
                                        const std::vector<PointData>& points,
                                        const std::string& name) {
    std::string path = lastest::TempPath(name);
    EXPECT_TRUE(laswriter::WriteFileBytes(path, laswriter::LasFileBytes(layout, points)));
    return lastest::OpenPath(path);
}

// The point formats whose records carry red, green and blue. For all other formats the test
// expects have_rgb to be 0 and rgb to read back as zeros.
bool HasRgb(std::uint8_t format) {
    return format == 2 || format == 3 || format == 5 || format == 7 || format == 8 || format == 10;
}

// Three points that differ in every field the reader exposes.
std::vector<PointData> DistinctPoints(std::uint8_t format) {
    // In formats 0-5 the classification shares its byte with flag bits and holds five bits, so 31
    // is the largest value that survives the round trip there.
    std::uint8_t bigClass = format >= 6 ? 200 : 31;  // 6-10 keep the whole byte
    // The second point holds both int32 extremes. INT32_MIN is spelled -2147483647 - 1 because the
    // literal 2147483648 is not an int.
    return {
        {1, -2, 3, 100, 2, true, false, {0x1234, 0, 65535}, 0},
        {-2147483647 - 1, 2147483647, 0, 65535, bigClass, false, true, {1, 2, 3}, 10},
        {0, 0, -1, 0, 0, true, true, {65535, 65535, 65535}, 20},
    };
}

// One instantiation: the point format, the LAS 1.x minor version of the header, and how many extra
// bytes follow each standard record.
struct FormatCase {
    std::uint8_t format;
    std::uint8_t versionMinor;
    std::uint16_t extraBytes;
};

// Gives gtest a readable parameter in failure messages, e.g. "format 3 LAS 1.2 +1".
std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << "format " << int(c.format) << " LAS 1." << int(c.versionMinor) << " +"
              << c.extraBytes;
}

class PointFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(PointFormats, UnpackEveryExposedField) {
    LasLayout layout;
    layout.pointFormat = GetParam().format;
    layout.versionMinor = GetParam().versionMinor;
    layout.extraBytes = GetParam().extraBytes;
    // Scale and offset are set on x only, so get_x must apply them: X=1 gives 1*0.5+10 = 10.5, and
    // INT32_MIN gives -1073741814.
    layout.scale[0] = 0.5;
    layout.offset[0] = 10;
    std::vector<PointData> points = DistinctPoints(layout.pointFormat);
    auto reader = WriteAndOpen(layout, points, "points.las");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->header.point_data_format, layout.pointFormat);
    // The reader must take the record length, extra bytes included, from the header. Otherwise the
    // second point would be read from the middle of the first record.
    EXPECT_EQ(reader->header.point_data_record_length, laswriter::RecordLength(layout));
    EXPECT_EQ(reader->npoints, 3);
    bool rgb = HasRgb(layout.pointFormat);
    EXPECT_EQ(reader->point.have_rgb, rgb ? 1 : 0);
    for (const PointData& want : points) {
        ASSERT_TRUE(reader->read_point());
        const LASpoint& p = reader->point;
        EXPECT_EQ(p.X, want.x);
        EXPECT_EQ(p.Y, want.y);
        EXPECT_EQ(p.Z, want.z);
        EXPECT_EQ(p.get_x(), want.x * 0.5 + 10);
        EXPECT_EQ(p.intensity, want.intensity);
        EXPECT_EQ(p.get_classification(), want.classification);
        EXPECT_EQ(p.get_scan_direction_flag(), want.scanDirection ? 1 : 0);
        EXPECT_EQ(p.get_deleted_flag(), want.withheld ? 1 : 0);
        // For formats without RGB the colour fields must stay zero rather than pick up bytes of
        // the record.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.rgb[i], rgb ? want.rgb[i] : 0);
    }
    // After the header's count of 3, read_point fails and p_count stays at the number actually
    // read.
    EXPECT_FALSE(reader->read_point());
    EXPECT_EQ(reader->p_count, 3);
}

// Formats 0-10, each in the lowest LAS minor version listed for it, then four formats with extra
// bytes, up to 200 per record.
INSTANTIATE_TEST_SUITE_P(Written, PointFormats,
                         testing::Values(FormatCase{0, 0, 0}, FormatCase{1, 1, 0},
                                         FormatCase{2, 2, 0}, FormatCase{3, 2, 0},
                                         FormatCase{4, 3, 0}, FormatCase{5, 3, 0},
                                         FormatCase{6, 4, 0}, FormatCase{7, 4, 0},
                                         FormatCase{8, 4, 0}, FormatCase{9, 4, 0},
                                         FormatCase{10, 4, 0},
                                         // extra bytes after the standard record
                                         FormatCase{1, 2, 7}, FormatCase{3, 2, 1},
                                         FormatCase{7, 4, 3}, FormatCase{10, 4, 200}));

TEST(LasHeader, LargerHeaderAndVlrsAreSkippedToThePoints) {
    LasLayout layout;
    // 227 + 40 = 267, the header_size checked below.
    layout.headerPadding = 40;  // user bytes after the 227 standard ones
    // A 300-byte user VLR that the reader has to step over. The first point reading X == 1 shows
    // it landed on the point data.
    layout.vlrs.push_back({"someone", 7, std::vector<std::uint8_t>(300, 0xAB)});
    auto reader = WriteAndOpen(layout, DistinctPoints(3), "padded.las");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->header.header_size, 267);
    const LASvlr* vlr = reader->header.get_vlr("someone", 7);
    ASSERT_TRUE(vlr);
    EXPECT_EQ(vlr->record_length_after_header, 300);
    ASSERT_TRUE(reader->read_point());
    EXPECT_EQ(reader->point.X, 1);
}

TEST(LasHeader, GeoKeyDirectoryThroughGetVlr) {
    LasLayout layout;
    // Three entries of four values each. The dump below prints them colon-joined and reports the
    // 2048 and 3072 entries as EPSG codes.
    std::vector<std::uint8_t> keys =
        laswriter::GeoKeyDirectory({1024, 0, 1, 1, 2048, 0, 1, 4326, 3072, 0, 1, 32633});
    // A LASF_Projection record with another id comes first, so get_vlr must match the record id
    // and not just return the first record with that user id.
    layout.vlrs.push_back(
        {"LASF_Projection", 34736, {0, 0, 0, 0, 0, 0, 0, 0}});  // a double-params record first
    layout.vlrs.push_back({"LASF_Projection", 34735, keys});
    auto reader = WriteAndOpen(layout, DistinctPoints(3), "geokeys.las");
    ASSERT_TRUE(reader);
    const LASvlr* vlr = reader->header.get_vlr("LASF_Projection", 34735);
    ASSERT_TRUE(vlr);
    ASSERT_EQ(vlr->record_length_after_header, keys.size());
    EXPECT_EQ(std::memcmp(vlr->data, keys.data(), keys.size()), 0);
    // The lookup misses for an unknown record id, for a user id one character short, and for a
    // null user id.
    EXPECT_EQ(reader->header.get_vlr("LASF_Projection", 34737), nullptr);
    EXPECT_EQ(reader->header.get_vlr("LASF_Projectio", 34735), nullptr);
    EXPECT_EQ(reader->header.get_vlr(nullptr, 34735), nullptr);

    // Dumps the same temp file again through the library's dump path. The expected text shows the
    // key directory decoded from the VLR found above.
    std::string dump, error;
    ASSERT_TRUE(
        lasread::DumpLasFile(lastest::TempPath("geokeys.las").c_str(), "g", {}, dump, error))
        << error;
    EXPECT_NE(
        dump.find("\ngeokeys 1024:0:1:1 2048:0:1:4326 3072:0:1:32633\nepsg 2048=4326 3072=32633\n"),
        std::string::npos);
}

TEST(LasPoint, WithheldBitStaysOutOfTheClassification) {
    for (std::uint8_t format : {1, 6}) {
        LasLayout layout;
        layout.pointFormat = format;
        // Format 6 needs a LAS 1.4 header; format 1 is written as LAS 1.0.
        layout.versionMinor = format >= 6 ? 4 : 0;
        std::vector<PointData> points(9);
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].classification = 31;
            // Points 0, 3 and 6 are withheld. Each of them must report the flag while its
            // classification still reads 31.
            points[i].withheld = i % 3 == 0;
        }
        auto reader = WriteAndOpen(layout, points, "withheld.las");
        ASSERT_TRUE(reader);
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_TRUE(reader->read_point());
            EXPECT_EQ(reader->point.get_deleted_flag(), i % 3 == 0 ? 1 : 0)
                << "format " << int(format) << " point " << i;
            EXPECT_EQ(reader->point.get_classification(), 31);
        }
    }
}

TEST(LasHeader, Las14CountLivesInTheExtendedFieldWhenLegacyIsZero) {
    LasLayout layout;
    layout.versionMinor = 4;
    layout.pointFormat = 1;
    layout.legacyCountZero = true;
    auto reader = WriteAndOpen(layout, std::vector<PointData>(4), "count64.las");
    ASSERT_TRUE(reader);
    // The legacy 32-bit field is 0, so npoints and the number of points actually read must both
    // come from the 64-bit field.
    EXPECT_EQ(reader->header.number_of_point_records, 0u);
    EXPECT_EQ(reader->header.extended_number_of_point_records, 4u);
    EXPECT_EQ(reader->npoints, 4);
    EXPECT_EQ(lastest::ReadAll(*reader), 4);
}

// Which count wins: the 64-bit one only in a LAS 1.4 header, and only when it is not 0.
TEST(LasHeader, PointCountRule) {
    const struct {
        std::uint8_t minor;
        std::uint32_t legacy;
        std::uint64_t extended;
        std::int64_t expected;
    } cases[] = {{4, 5, 3, 3}, {4, 3, 0, 3}, {3, 3, 9, 3}, {2, 3, 9, 3}};
    for (const auto& c : cases) {
        LasLayout layout;
        layout.versionMinor = c.minor;
        layout.pointFormat = 1;
        // Pads the 1.3 (235) and 1.2 (227) headers out to 375 bytes, so the memcpy at offset 247
        // stays inside the header rather than landing in point data.
        layout.headerPadding =
            c.minor < 4 ? static_cast<std::uint16_t>(375 - (c.minor == 3 ? 235 : 227)) : 0;
        std::vector<std::uint8_t> bytes =
            laswriter::LasFileBytes(layout, std::vector<PointData>(5));
        // Overwrites the counts the writer put in. Offset 107 is the legacy count and 247 the LAS
        // 1.4 64-bit count, while the file still holds 5 records.
        std::memcpy(bytes.data() + 107, &c.legacy, 4);
        std::memcpy(bytes.data() + 247, &c.extended, 8);
        lasread::detail::Fault fault;
        auto reader = lastest::OpenBytes(bytes, fault);
        ASSERT_TRUE(reader) << Describe(fault);
        EXPECT_EQ(reader->npoints, c.expected)
            << "LAS 1." << int(c.minor) << " legacy " << c.legacy;
    }
}

TEST(LasHeader, EvlrAfterThePointsIsLeftAlone) {
    LasLayout layout;
    layout.versionMinor = 4;
    layout.pointFormat = 6;
    std::vector<std::uint8_t> bytes = laswriter::LasFileBytes(layout, DistinctPoints(6));
    // The EVLR goes right after the last point record, so a reader that ran past the count would
    // read its 0x5A bytes as points.
    std::uint64_t evlrStart = bytes.size();
    bytes.resize(bytes.size() + 60 + 10, 0x5A);  // one EVLR: 60-byte header and 10 bytes
    // Offset 235 holds the first EVLR's start and 243 the EVLR count.
    std::memcpy(bytes.data() + 235, &evlrStart, 8);
    std::uint32_t one = 1;
    std::memcpy(bytes.data() + 243, &one, 4);
    lasread::detail::Fault fault;
    auto reader = lastest::OpenBytes(bytes, fault);
    ASSERT_TRUE(reader) << Describe(fault);
    EXPECT_EQ(reader->header.start_of_first_extended_variable_length_record, evlrStart);
    // Exactly the three records are read; the EVLR is neither read as points nor refused at open.
    EXPECT_EQ(lastest::ReadAll(*reader), 3);
}

// A header without points opens (the import then closes it); nothing is read, not even the
// chunk table of a LAZ file.
TEST(LasReader, FilesWithoutPointsOpenAndReadNothing) {
    std::vector<std::uint8_t> plain = laswriter::LasFileBytes(LasLayout{}, {});
    std::vector<std::uint8_t> laz = lastest::ReadBytes(lastest::DataPath("simple.laz"));
    std::memset(laz.data() + 107, 0, 4);  // point count 0
    laz.resize(333);                      // and no point data at all
    // Each of the two files, plain LAS and truncated LAZ, must open with npoints 0 and give no
    // point.
    for (const auto* bytes : {&plain, &laz}) {
        lasread::detail::Fault fault;
        auto reader = lastest::OpenBytes(*bytes, fault);
        ASSERT_TRUE(reader) << Describe(fault);
        EXPECT_EQ(reader->npoints, 0);
        EXPECT_FALSE(reader->read_point());
    }
}

// ---- lifecycle ----

TEST(LasReadOpener, OpensNothingWithoutAReadableLasFile) {
    // An opener given no file name returns null instead of a reader.
    LASreadOpener noName;
    EXPECT_EQ(noName.open(), nullptr);
    EXPECT_EQ(lastest::OpenPath(lastest::TempPath("missing.las")), nullptr);
    EXPECT_EQ(lastest::OpenPath(testing::TempDir()), nullptr);  // a directory
}

// A FIFO without a writer would hold a blocking open for good, a device may never end: what is
// no regular file is refused by its kind, unread.
TEST(LasReadOpener, RefusesWhatIsNoRegularFileWithoutWaiting) {
    TempDir dir;
    GuardedFifo fifo(dir.File("pipe.las"));
    ASSERT_TRUE(fifo.Made());
    SpecialFiles special;
    // The guarded FIFO replaces the unguarded one from SpecialFiles; every other special file is
    // tried as listed.
    std::vector<SpecialFile> refused = {{dir.File("pipe.las"), "is a named pipe (FIFO)"}};
    for (const SpecialFile& f : special.All())
        if (f.what != "is a named pipe (FIFO)")  // unguarded: the one above stands in
            refused.push_back(f);
    for (const SpecialFile& f : refused) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(lastest::OpenPath(f.path), nullptr);
        // The reason text must match the file's kind, e.g. "is a named pipe (FIFO)", not a generic
        // read failure.
        EXPECT_EQ(lasread::WhyNotOpened(f.path.c_str()), f.what);
    }
    EXPECT_FALSE(fifo.Fired()) << "an open waited for a writer";
}

TEST(LasReadOpener, TheNameSetLastIsOpened) {
    LASreadOpener opener;
    // Only the second name is opened: the missing file set first is never tried, and the reader
    // has all 1065 points of simple.las.
    opener.set_file_name(lastest::TempPath("missing.las").c_str());
    opener.set_file_name(lastest::DataPath("simple.las").c_str(), lasread::TRUE);
    std::unique_ptr<LASreader> reader(opener.open());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->npoints, 1065);
}

// FNV-1a 64 over the raw integer X, Y and Z of each point in read order, as hex. "cannot open" can
// never equal a 16-digit hash, so a failed open shows up as a mismatch.
std::string XyzChecksumOf(const std::string& path, std::uint32_t bufferSize) {
    auto reader = lastest::OpenPath(path, bufferSize);
    if (!reader) return "cannot open";
    lasread::Fnv1a64 h;
    while (reader->read_point()) {
        std::int32_t xyz[3] = {reader->point.X, reader->point.Y, reader->point.Z};
        h.Add(xyz, sizeof xyz);
    }
    return lasread::Hex64(h.Value());
}

// Small buffers split records and compressed streams across refills.
TEST(LasReadOpener, AnyBufferSizeReadsTheSamePoints) {
    for (const char* file :
         {"simple.las", "simple.laz", "simple-pointwise.laz", "1_4_w_evlr.laz"}) {
        std::string ref = lastest::ReadText(lastest::DataPath(std::string(file) + ".ref.txt"));
        // The 16 hex digits after " xyz=" in the reference text.
        std::string want = ref.substr(ref.find(" xyz=") + 5, 16);
        // From 1 byte up to 16 MiB; 4099 also moves the refill boundaries off any power of two.
        for (std::uint32_t size : {1u, 100u, 4099u, 65536u, 524288u, 1u << 24}) {
            EXPECT_EQ(XyzChecksumOf(lastest::DataPath(file), size), want)
                << file << " buffer " << size;
        }
    }
}

TEST(LasReader, CloseEndsReadingAndCanBeRepeated) {
    auto reader = lastest::OpenPath(lastest::DataPath("simple.laz"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->read_point());
    // Closing mid-file makes further reads fail. The second close must also pass, and p_count
    // keeps the 1 point read before.
    reader->close();
    EXPECT_FALSE(reader->read_point());
    reader->close();
    EXPECT_EQ(reader->p_count, 1);
    EXPECT_EQ(reader->header.get_point_count(), 1065u);  // the header outlives the stream
}

TEST(LasReader, StopsAtThePointCount) {
    auto reader = lastest::OpenPath(lastest::DataPath("simple.las"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(lastest::ReadAll(*reader), 1065);
    EXPECT_FALSE(reader->read_point());
    // At the end, p_count equals npoints: 1065 read, no more.
    EXPECT_EQ(reader->p_count, reader->npoints);
}

}  // namespace
