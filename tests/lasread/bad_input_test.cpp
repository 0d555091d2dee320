// SPDX-License-Identifier: MIT
// Broken inputs, each named after its fault: open() refuses them with the right reason, or
// read_point() stops at the bad point while the points before it stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "detail/reader_access.h"
#include "lasread/las_faults.h"
#include "lasread/writer/las_writer.h"
#include "laz_fixture.h"
#include "test_files.h"

namespace {

using lasread::detail::Fault;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A valid LAS 1.2 (format 3) or 1.4 (format 6) file of 10 points, 34 / 30 bytes each.
Bytes WrittenLas(std::uint8_t minor) {
    laswriter::LasLayout layout;
    layout.versionMinor = minor;
    layout.pointFormat = minor >= 4 ? 6 : 3;
    return laswriter::LasFileBytes(layout, std::vector<laswriter::PointData>(10));
}

Bytes Base(const std::string& name) {
    if (name == "las12") return WrittenLas(2);
    if (name == "las14") return WrittenLas(4);
    return lastest::ReadBytes(lastest::DataPath(name));
}

// Byte positions in the shared files used below.
constexpr std::size_t kSimpleLaszip = 227 + 54;  // simple.laz: laszip VLR payload
constexpr std::size_t kSimpleItems = kSimpleLaszip + 34;
constexpr std::size_t kEvlrLaszip = 2305 + 54;      // 1_4_w_evlr.laz: laszip VLR payload
constexpr std::size_t kEvlrLayers = 2407 + 30 + 4;  // 1_4_w_evlr.laz: layer byte counts of chunk 0

struct OpenCase {
    const char* name;
    const char* base;
    std::function<void(Bytes&)> breakIt;
    Fault fault;
};

std::ostream& operator<<(std::ostream& os, const OpenCase& c) {
    return os << c.name;
}

const OpenCase kOpenCases[] = {
    // Nothing there, or less than a header.
    {"EmptyFile", "las12", [](Bytes& b) { b.clear(); }, Fault::NotLas},
    {"ShorterThanAHeader", "las12", [](Bytes& b) { b.resize(200); }, Fault::NotLas},
    {"WrongSignature", "las12", [](Bytes& b) { b[3] = 'G'; }, Fault::NotLas},
    {"MajorVersionTwo", "las12", [](Bytes& b) { b[24] = 2; }, Fault::BadVersion},
    // Header size below the 227 every version has, or reaching into the point data.
    {"HeaderSizeBelowMinimum", "las12", [](Bytes& b) { Put<std::uint16_t>(b, 94, 100); },
     Fault::BadHeaderSize},
    {"HeaderSizePastPointData", "las12", [](Bytes& b) { Put<std::uint16_t>(b, 94, 228); },
     Fault::BadHeaderSize},
    {"PointDataOffsetPastEnd", "las12",
     [](Bytes& b) { Put<std::uint32_t>(b, 96, static_cast<std::uint32_t>(b.size() + 1)); },
     Fault::BadPointDataOffset},
    {"PointFormatEleven", "las12", [](Bytes& b) { b[104] = 11; }, Fault::BadPointFormat},
    {"RecordShorterThanItsFormat", "las12", [](Bytes& b) { Put<std::uint16_t>(b, 105, 33); },
     Fault::BadRecordLength},
    // Header values that cannot make coordinates: scale factors at 131, 139, 147, offsets at
    // 155-171, bounds at 179-219.
    {"ScaleFactorNaN", "las12", [](Bytes& b) { Put<double>(b, 131, std::nan("")); },
     Fault::BadScaleFactor},
    {"ScaleFactorInfinite", "las12", [](Bytes& b) { Put<double>(b, 139, HUGE_VAL); },
     Fault::BadScaleFactor},
    {"ScaleFactorZero", "las14", [](Bytes& b) { Put<double>(b, 147, 0.0); }, Fault::BadScaleFactor},
    {"OffsetNaN", "las12", [](Bytes& b) { Put<double>(b, 163, std::nan("")); }, Fault::BadOffset},
    {"OffsetInfinite", "simple.laz", [](Bytes& b) { Put<double>(b, 155, -HUGE_VAL); },
     Fault::BadOffset},
    {"BoundInfinite", "las12", [](Bytes& b) { Put<double>(b, 179, HUGE_VAL); }, Fault::BadBounds},
    {"BoundNaN", "las14", [](Bytes& b) { Put<double>(b, 219, std::nan("")); }, Fault::BadBounds},
    // Compression bit on a file without a laszip VLR.
    {"CompressedWithoutLaszipVlr", "las12", [](Bytes& b) { b[104] |= 128; }, Fault::BadLaszipVlr},
    {"UnknownCompressor", "simple.laz", [](Bytes& b) { Put<std::uint16_t>(b, kSimpleLaszip, 4); },
     Fault::UnsupportedCompressor},
    {"CompressorNone", "simple.laz", [](Bytes& b) { Put<std::uint16_t>(b, kSimpleLaszip, 0); },
     Fault::UnsupportedCompressor},
    {"NonArithmeticCoder", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kSimpleLaszip + 2, 1); }, Fault::BadLaszipVlr},
    // More item entries than the VLR has room for.
    {"ItemCountPastVlr", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kSimpleLaszip + 32, 10); }, Fault::BadLaszipVlr},
    {"ItemsMissingOne", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kSimpleLaszip + 32, 2); }, Fault::UnsupportedItems},
    {"UnknownItemVersion", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kSimpleItems + 4, 9); }, Fault::UnsupportedItems},
    {"ItemSizeOffByOne", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kSimpleItems + 2, 21); }, Fault::UnsupportedItems},
    {"RecordLengthDisagreesWithItems", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, 105, 35); }, Fault::UnsupportedItems},
    // POINT10 items need a pointwise compressor, POINT14 ones the layered one.
    {"LayeredCompressorForFormat3", "simple.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kSimpleLaszip, 3); }, Fault::UnsupportedCompressor},
    {"PointwiseCompressorForFormat6", "1_4_w_evlr.laz",
     [](Bytes& b) { Put<std::uint16_t>(b, kEvlrLaszip, 2); }, Fault::UnsupportedCompressor},
    // The file ends before the chunk-table pointer.
    {"TruncatedBeforeChunkTablePointer", "simple.laz", [](Bytes& b) { b.resize(337); },
     Fault::TruncatedPoints},
};

class BadOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(BadOpen, IsRefusedWithItsReason) {
    Bytes bytes = Base(GetParam().base);
    ASSERT_FALSE(bytes.empty());
    GetParam().breakIt(bytes);
    Fault fault = Fault::None;
    auto reader = lastest::OpenBytes(bytes, fault);
    EXPECT_FALSE(reader);
    EXPECT_EQ(Describe(fault), std::string(Describe(GetParam().fault)));
    // The public opener refuses the same bytes from a file.
    std::string path = lastest::TempPath("broken.las");
    ASSERT_TRUE(laswriter::WriteFileBytes(path, bytes));
    EXPECT_FALSE(lastest::OpenPath(path));
}

INSTANTIATE_TEST_SUITE_P(Broken, BadOpen, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- faults found while reading ----

struct PointFields {
    std::int32_t x, y, z;
    std::uint16_t intensity;
    std::uint8_t classification, scan, withheld;
    bool operator==(const PointFields&) const = default;
};

std::vector<PointFields> ReadFields(LASreader& reader) {
    std::vector<PointFields> out;
    while (reader.read_point()) {
        const LASpoint& p = reader.point;
        out.push_back({p.X, p.Y, p.Z, p.intensity, p.get_classification(),
                       p.get_scan_direction_flag(), p.get_deleted_flag()});
    }
    return out;
}

// The chunk table's offset (at the start of the point data) pointing at itself, as a writer
// interrupted before it wrote the table leaves it.
void WithoutTable(Bytes& b, std::size_t pointer) {
    Put<std::uint64_t>(b, pointer, pointer);
}

// autzen_trim.laz's chunk table offset pointing far past the end of the file.
void PointPastTheEnd(Bytes& b) {
    Put<std::uint64_t>(b, 2144, std::uint64_t{1} << 40);
}

struct ReadCase {
    const char* name;
    const char* file;
    const char* twin;  // uncompressed file with the same points
    std::function<void(Bytes&)> breakIt;
    Fault fault;
    std::int64_t fewest, most;  // the points read before the fault: in [fewest, most]
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
    return os << c.name;
}

// autzen_trim.laz holds three chunks of 50000, 50000 and 10000 points; its second chunk spans
// bytes 285651 to 548074, the table follows its last at 603333.
const ReadCase kReadCases[] = {
    // Cut short: the chunks before the cut are kept, none of the points of the one it cuts.
    {"LazCutInHalf", "simple.laz", "simple.las", [](Bytes& b) { b.resize(b.size() / 2); },
     Fault::TruncatedPoints, 0, 0},
    {"CutInTheSecondOfThreeChunks", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { b.resize(400000); }, Fault::TruncatedPoints, 50000, 50000},
    {"VariableChunksCut", "1.2-with-color.copc.laz", "", [](Bytes& b) { b.resize(20000); },
     Fault::TruncatedPoints, 1, 1064},
    // A layered chunk is decoded from all its layers: cut inside them, it gives nothing.
    {"LayeredChunkCut", "1_4_w_evlr.laz", "1_4_w_evlr.las", [](Bytes& b) { b.resize(5000); },
     Fault::TruncatedPoints, 0, 0},
    // Damaged: none of the damaged chunk's points are kept, all of the chunks' before it.
    {"FlippedByteInSecondChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { b[400000] ^= 0x5A; }, Fault::CorruptChunk, 50000, 50000},
    {"TwoHundredBytesInSecondChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         for (std::size_t i = 300000; i < 300200; ++i) b[i] = static_cast<std::uint8_t>(i * 7);
     },
     Fault::CorruptChunk, 50000, 50000},
    {"NearTheEndOfTheLastChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { b[603333 - 40] ^= 0x01; }, Fault::CorruptChunk, 100000, 100000},
    // A layer of the only chunk claims more bytes than the chunk has.
    {"LayerLongerThanChunk", "1_4_w_evlr.laz", "1_4_w_evlr.las",
     [](Bytes& b) { Put<std::uint32_t>(b, kEvlrLayers, 0x7FFFFFFF); }, Fault::CorruptChunk, 0, 0},
    // A flipped byte in the Z layer.
    {"FlippedByteInLayer", "1_4_w_evlr.laz", "1_4_w_evlr.las",
     [](Bytes& b) { b[2407 + 70 + 3046 + 1000] ^= 0xFF; }, Fault::CorruptChunk, 0, 0},
    // A header count of 2^31 for a one-chunk file (chunk size 50000): more than the table's
    // chunks can hold, so the count is wrong, and the chunk's points are those its data holds.
    {"CountPastTheTable", "simple.laz", "simple.las",
     [](Bytes& b) { Put<std::uint32_t>(b, 107, 0x80000000u); }, Fault::FewerPoints, 1065, 1065},
    {"CountPastTheTableOfThreeChunks", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { Put<std::uint32_t>(b, 107, 150001); }, Fault::FewerPoints, 110000, 110000},
    // A header count that is the sum of its points by return stands: a last chunk whose data
    // runs out before it is damaged, not short.
    {"LastChunkRunsOutEarly", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { b[570361] ^= 0xFF; }, Fault::CorruptChunk, 100000, 100000},
    {"OnlyChunkRunsOutEarly", "simple.laz", "simple.las", [](Bytes& b) { b[8659] ^= 0xFF; },
     Fault::CorruptChunk, 0, 0},
    // A damaged last chunk stays damaged, whatever the count.
    {"CountPastTheTableAndDamage", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         Put<std::uint32_t>(b, 107, 150001);
         b[603333 - 2000] ^= 0x5A;
     },
     Fault::CorruptChunk, 100000, 100000},
    // A count that leaves one point to the last chunk: its coded bytes should then be none, or
    // the start-up bytes of an empty stream.
    {"CountOneIntoTheLastChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { Put<std::uint32_t>(b, 107, 100001); }, Fault::CorruptChunk, 100000, 100000},
    // A count past the points of the last chunk, but not past what a last chunk may hold: the
    // last chunk ends as tabled after the points it holds, all of them kept.
    {"CountPastTheLastChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) { Put<std::uint32_t>(b, 107, 120000); }, Fault::FewerPoints, 110000, 110000},
    {"CountPastTheOnlyChunk", "simple.laz", "simple.las",
     [](Bytes& b) { Put<std::uint32_t>(b, 107, 1100); }, Fault::FewerPoints, 1065, 1065},
    {"LayeredCountPastTheTable", "1_4_w_evlr.laz", "1_4_w_evlr.las",
     [](Bytes& b) { Put<std::uint64_t>(b, 247, 1200); }, Fault::FewerPoints, 1000, 1000},
    // Without a chunk table a pointwise chunk is checked only by where the point data ends: the
    // whole file is trusted or none of it. A single stream ends where the file ends.
    {"PointwiseStreamCut", "simple-pointwise.laz", "simple.las", [](Bytes& b) { b.resize(15000); },
     Fault::CorruptChunk, 0, 0},
    {"PointwiseStreamFlippedByte", "simple-pointwise.laz", "simple.las",
     [](Bytes& b) { b[5000] ^= 0x5A; }, Fault::CorruptChunk, 0, 0},
    {"NoTableAndAFlippedByteInTheFirstChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         WithoutTable(b, 2144);
         b[200000] ^= 0xFF;
     },
     Fault::UncheckedChunks, 0, 0},
    {"NoTableAndAFlippedByteNearTheEnd", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         WithoutTable(b, 2144);
         b[603000] ^= 0xFF;
     },
     Fault::UncheckedChunks, 0, 0},
    // Without a table, a file cut short cannot be told from a damaged one.
    {"NoTableAndCutShort", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         WithoutTable(b, 2144);
         b.resize(400000);
     },
     Fault::UncheckedChunks, 0, 0},
    {"NoTableAndCutInARawRecord", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         WithoutTable(b, 2144);
         b.resize(285651 + 20);
     },
     Fault::UncheckedChunks, 0, 0},
    // Nor can a last chunk that holds fewer points than the header leaves it.
    {"NoTableAndACountPastTheLastChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         WithoutTable(b, 2144);
         Put<std::uint32_t>(b, 107, 120000);
     },
     Fault::UncheckedChunks, 0, 0},
    // A table pointer past the end of the file: it counts as cut short there, and each chunk
    // before the cut is used only when it ends as an encoder's flush leaves a stream (its
    // decoder's state and its zero padding). The chunk that fails, or that the cut runs through,
    // gives none of its points, nor does any after it.
    {"PointerPastTheEndAndAFlippedByte", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         PointPastTheEnd(b);
         b[300000] ^= 0xFF;
     },
     Fault::TruncatedPoints, 50000, 50000},
    {"PointerPastTheEndAndAFlippedByteInTheFirstChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         PointPastTheEnd(b);
         b[40027] ^= 0xFF;
     },
     Fault::CorruptChunk, 0, 0},
    {"CutAndAFlippedByteInTheChunkCut", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         b.resize(500000);
         b[300000] ^= 0xFF;
     },
     Fault::TruncatedPoints, 50000, 50000},
    {"CutAndAFlippedByteInAWholeChunk", "autzen_trim.laz", "autzen_trim.las",
     [](Bytes& b) {
         b.resize(500000);
         b[450000] ^= 0xFF;
     },
     Fault::CorruptChunk, 50000, 50000},
    // A layered chunk's head gives its end: damage in its layers is found in that chunk. A
    // layer size that does not hold moves the ends of the chunks from the end of the data.
    {"NoTableAndAFlippedByteInALayer", "1_4_w_evlr.laz", "1_4_w_evlr.las",
     [](Bytes& b) {
         WithoutTable(b, 2399);
         b[2407 + 70 + 3046 + 1000] ^= 0xFF;
     },
     Fault::CorruptChunk, 0, 0},
    {"NoTableAndALayerSizeOneMore", "1_4_w_evlr.laz", "1_4_w_evlr.las",
     [](Bytes& b) {
         WithoutTable(b, 2399);
         Put<std::uint32_t>(b, kEvlrLayers, 3047);
     },
     Fault::UncheckedChunks, 0, 0},
};

class BadRead : public testing::TestWithParam<ReadCase> {};

TEST_P(BadRead, KeepsOnlyWholeChunksAndPointsBeforeACut) {
    const ReadCase& c = GetParam();
    Bytes bytes = Base(c.file);
    c.breakIt(bytes);
    for (std::uint32_t threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        Fault fault = Fault::None;
        auto reader = lastest::OpenBytes(bytes, fault, threads);
        ASSERT_TRUE(reader) << Describe(fault);
        std::vector<PointFields> got = ReadFields(*reader);
        EXPECT_GE(static_cast<std::int64_t>(got.size()), c.fewest);
        EXPECT_LE(static_cast<std::int64_t>(got.size()), c.most);
        Fault readFault = lasread::detail::ReaderAccess::ReadFault(*reader);
        EXPECT_EQ(Describe(readFault), std::string(Describe(c.fault)));
        EXPECT_EQ(lasread::ReadStoppedAtFileEnd(*reader), c.fault == Fault::TruncatedPoints);
        auto twin = lastest::OpenPath(lastest::DataPath(*c.twin ? c.twin : c.file));
        ASSERT_TRUE(twin);
        std::vector<PointFields> want = ReadFields(*twin);
        ASSERT_LE(got.size(), want.size());
        want.resize(got.size());
        EXPECT_TRUE(got == want) << "points kept that differ from the undamaged file";
    }
}

INSTANTIATE_TEST_SUITE_P(Broken, BadRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

// A file that counts as cut short has no table to count its chunks: the damaged chunk is named
// without a count, on one thread as on the workers.
TEST(CutFileDamage, NamesTheChunkThatFailed) {
    Bytes bytes = Base("autzen_trim.laz");
    PointPastTheEnd(bytes);
    bytes[600000] ^= 0xFF;
    for (std::uint32_t threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        Fault fault = Fault::None;
        auto reader = lastest::OpenBytes(bytes, fault, threads);
        ASSERT_TRUE(reader) << Describe(fault);
        EXPECT_EQ(lasread::detail::ReaderAccess::DecodesInParallel(*reader), threads > 1);
        EXPECT_EQ(lastest::ReadAll(*reader), 100000);
        EXPECT_EQ(lasread::WhyReadStopped(*reader),
                  "corrupt LAZ chunk 3, none of its 10000 points used");
    }
}

// A header that counts fewer points than the chunks hold: that many are read, from chunks that
// are checked whole all the same (every chunk but the last holds the chunk size). Only the
// header tells how many points the last chunk holds, so a count that ends inside it makes that
// chunk end elsewhere than the table says. Without a table the chunks are found up to the end
// of the point data all the same: where the table begins when it is there but the pointer to it
// is not, or the end of the file when an interrupted writer left none.
TEST(ShortHeaderCount, ReadsTheCountedPointsOfWholeChunks) {
    const Bytes whole = Base("autzen_trim.laz");
    const Bytes chunksAlone =
        lastest::AssembleLaz(whole, lastest::ChunksOf(whole), {.points = 110000, .table = false});
    auto twin = lastest::OpenPath(lastest::DataPath("autzen_trim.las"));
    ASSERT_TRUE(twin);
    const std::vector<PointFields> want = ReadFields(*twin);
    const struct {
        const char* name;
        const Bytes& bytes;
        bool pointerAtItself;
    } shapes[] = {{"tabled", whole, false},
                  {"pointer at itself", whole, true},
                  {"no table", chunksAlone, false}};
    for (const auto& shape : shapes) {
        for (std::uint32_t count : {1u, 49999u, 50001u, 60000u, 100000u}) {
            for (std::uint32_t threads : {1u, 3u}) {
                SCOPED_TRACE(testing::Message() << shape.name << ", " << count << " points, "
                                                << threads << " threads");
                Bytes bytes = shape.bytes;
                if (shape.pointerAtItself) WithoutTable(bytes, 2144);
                Put<std::uint32_t>(bytes, 107, count);
                Fault fault = Fault::None;
                auto reader = lastest::OpenBytes(bytes, fault, threads);
                ASSERT_TRUE(reader) << Describe(fault);
                std::vector<PointFields> got = ReadFields(*reader);
                EXPECT_EQ(got.size(), count);
                EXPECT_EQ(lasread::detail::ReaderAccess::ReadFault(*reader), Fault::None)
                    << Describe(lasread::detail::ReaderAccess::ReadFault(*reader));
                EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
            }
        }
    }
}

// ---- plain files that hold fewer records than their header counts: they open, every whole
// record is read, and the read then stops at the end of the file ----

struct ShortCase {
    const char* name;
    const char* base;
    std::function<void(Bytes&)> breakIt;
    std::int64_t records;  // whole records left in the file
};

std::ostream& operator<<(std::ostream& os, const ShortCase& c) {
    return os << c.name;
}

const ShortCase kShortCases[] = {
    // One point more than the file holds.
    {"CountPastEnd", "las12", [](Bytes& b) { Put<std::uint32_t>(b, 107, 11); }, 10},
    {"TruncatedInLastRecord", "las12", [](Bytes& b) { b.pop_back(); }, 9},
    // Cut 5 bytes into the fourth of ten 34-byte records.
    {"CutInsideTheFourthRecord", "las12", [](Bytes& b) { b.resize(b.size() - 7 * 34 + 5); }, 3},
    // count * 30 wraps around 2^64 to a small number: the count is not trusted, the file's
    // size bounds the read.
    {"CountWrapsTheOffsetArithmetic", "las14",
     [](Bytes& b) { Put<std::uint64_t>(b, 247, ~std::uint64_t{0} / 30 + 1); }, 10},
    {"AbsurdExtendedCount", "las14",
     [](Bytes& b) { Put<std::uint64_t>(b, 247, ~std::uint64_t{0}); }, 10},
};

class ShortPlainFile : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortPlainFile, ReadsTheWholeRecordsThenStopsAtTheEnd) {
    const ShortCase& c = GetParam();
    Bytes bytes = Base(c.base);
    const Bytes whole = bytes;
    c.breakIt(bytes);
    Fault fault = Fault::None;
    auto reader = lastest::OpenBytes(bytes, fault);
    ASSERT_TRUE(reader) << Describe(fault);
    EXPECT_EQ(reader->get_max_point_count(), c.records);
    std::vector<PointFields> got = ReadFields(*reader);
    EXPECT_EQ(static_cast<std::int64_t>(got.size()), c.records);
    EXPECT_EQ(lasread::detail::ReaderAccess::ReadFault(*reader), Fault::TruncatedPoints);
    auto unbroken = lastest::OpenBytes(whole, fault);
    ASSERT_TRUE(unbroken);
    std::vector<PointFields> want = ReadFields(*unbroken);
    want.resize(got.size());
    EXPECT_TRUE(got == want);
}

INSTANTIATE_TEST_SUITE_P(Broken, ShortPlainFile, testing::ValuesIn(kShortCases),
                         [](const testing::TestParamInfo<ShortCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- chunk tables and counts the reader works around: it still reads every point, no more ----

struct TableCase {
    const char* name;
    const char* file;
    std::function<void(Bytes&)> breakIt;
    std::int64_t capacity = -1;  // the most points the chunks can hold; -1: not checked
};

std::ostream& operator<<(std::ostream& os, const TableCase& c) {
    return os << c.name;
}

std::uint64_t PointerAt(const Bytes& b, std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

const TableCase kTableCases[] = {
    // Table version must be 0; chunks are then read one after the other.
    {"TableVersionOne", "autzen_trim.laz", [](Bytes& b) { Put<std::uint32_t>(b, 603333, 1); }},
    // A chunk count no file of this size can hold.
    {"AbsurdChunkCount", "autzen_trim.laz",
     [](Bytes& b) { Put<std::uint32_t>(b, 603333 + 4, 0xFFFFFFF0); }},
    // An interrupted writer leaves the pointer pointing at itself.
    {"PointerToItself", "autzen_trim.laz", [](Bytes& b) { Put<std::uint64_t>(b, 2144, 2144); }},
    // -1: the real offset is in the last 8 bytes.
    {"PointerInLastBytes", "simple.laz",
     [](Bytes& b) {
         std::uint64_t table = PointerAt(b, 333);
         Put<std::int64_t>(b, 333, -1);
         b.resize(b.size() + 8);
         Put<std::uint64_t>(b, b.size() - 8, table);
     }},
    // The first coded byte of the table raised: the first chunk's byte count decodes to more than
    // lies between the chunk's start and the table, so the table is not used.
    {"ChunkEndPastTheTable", "autzen_trim.laz", [](Bytes& b) { b[603333 + 8] = 0xFF; }},
    // Variable chunks without a table: the layered chunks carry their own point counts.
    {"VariableChunksWithoutTable", "1.2-with-color.copc.laz",
     [](Bytes& b) { Put<std::uint32_t>(b, 31408, 7); }},
    // Offsets that lead nowhere, in a file whose chunks end where its table begins.
    {"PointerPastTheEnd", "autzen_trim.laz",
     [](Bytes& b) { Put<std::uint64_t>(b, 2144, std::uint64_t{1} << 40); }},
    {"PointerMinusOneWithoutTheOffset", "simple.laz",
     [](Bytes& b) { Put<std::int64_t>(b, 333, -1); }},
    // Point counts that claim more than the file holds: the count of a one-chunk layered file
    // (chunk size 50000) set to 2^31, and the same for a one-chunk chunked file.
    {"LayeredCountTwoToThe31", "append-bug.laz",
     [](Bytes& b) { Put<std::uint64_t>(b, 247, std::uint64_t{1} << 31); }, 50000},
    {"ChunkedCountTwoToThe31", "simple.laz",
     [](Bytes& b) { Put<std::uint32_t>(b, 107, 0x80000000u); }, 50000},
};

class ChunkTableRecovery : public testing::TestWithParam<TableCase> {};

TEST_P(ChunkTableRecovery, StillReadsEveryPoint) {
    Bytes bytes = Base(GetParam().file);
    GetParam().breakIt(bytes);
    auto original = lastest::OpenPath(lastest::DataPath(GetParam().file));
    ASSERT_TRUE(original);
    std::vector<PointFields> want = ReadFields(*original);
    EXPECT_EQ(original->get_max_point_count(), original->npoints);  // an honest count stands
    for (std::uint32_t threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        Fault fault = Fault::None;
        auto reader = lastest::OpenBytes(bytes, fault, threads);
        ASSERT_TRUE(reader) << Describe(fault);
        if (GetParam().capacity >= 0) {
            EXPECT_EQ(reader->get_max_point_count(), GetParam().capacity);
        }
        std::vector<PointFields> got = ReadFields(*reader);
        EXPECT_EQ(got.size(), want.size())
            << Describe(lasread::detail::ReaderAccess::ReadFault(*reader));
        EXPECT_TRUE(got == want);
    }
}

INSTANTIATE_TEST_SUITE_P(Broken, ChunkTableRecovery, testing::ValuesIn(kTableCases),
                         [](const testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
