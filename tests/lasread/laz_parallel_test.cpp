// SPDX-License-Identifier: MIT
// LAZ chunks decoded ahead on worker threads: the same records in the same order as decoding in
// the reading thread, the same stop at a damaged chunk, the setting that turns the workers off,
// and readers destroyed in the middle of the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <thread>

#include "detail/chunks.h"
#include "detail/header_reader.h"
#include "detail/laszip_info.h"
#include "detail/laz_points.h"
#include "detail/reader_access.h"
#include "lasread/las_faults.h"
#include "test_files.h"

namespace {

using lasread::detail::Fault;
using lasread::detail::FileStream;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kWorkers = 3;  // fewer than the chunks, so jobs are reused

using lastest::DecodeAll;
using lastest::Decoded;

void ExpectSameDecode(const Decoded& serial, const Decoded& parallel) {
    ASSERT_TRUE(serial.opened && parallel.opened);
    EXPECT_FALSE(serial.parallel);
    EXPECT_EQ(parallel.count, serial.count);
    EXPECT_EQ(parallel.fault, serial.fault)
        << Describe(parallel.fault) << " / " << Describe(serial.fault);
    if (serial.fault == Fault::CorruptChunk) {
        EXPECT_EQ(parallel.chunk, serial.chunk);
    }
    ASSERT_EQ(parallel.records.size(), serial.records.size());
    EXPECT_TRUE(parallel.records == serial.records) << "the records differ";
}

// ---- every LAZ file of the shared data ----

struct LazFile {
    const char* name;
    bool chunked;  // a chunk table of several chunks: decoded on the workers
};

std::ostream& operator<<(std::ostream& os, const LazFile& f) {
    return os << f.name;
}

const LazFile kLazFiles[] = {
    {"autzen_trim.laz", true},          // 3 chunks, format 3
    {"lone-star.laz", true},            // 11 chunks, format 1
    {"large/autzen-5x5.laz", true},     // 55 chunks
    {"1.2-with-color.copc.laz", true},  // 65 variable-size layered chunks, format 7
    {"simple.laz", false},              // one chunk
    {"point10.laz", false},             // one chunk, format 0
    {"point-color.laz", false},         // one chunk, format 2
    {"append-bug.laz", false},          // one layered chunk, format 8
    {"fullwave.laz", false},            // one layered chunk, format 10
    {"1_4_w_evlr.laz", false},          // one layered chunk, format 6
    {"simple-pointwise.laz", false},    // no chunk table
    {"TO_core_last_zoom.laz", false},   // no chunk table
};

class LazWorkers : public testing::TestWithParam<LazFile> {};

TEST_P(LazWorkers, HandOutTheSerialRecordsBitForBit) {
    Bytes bytes = lastest::ReadBytes(lastest::DataPath(GetParam().name));
    ASSERT_FALSE(bytes.empty());
    Decoded serial = DecodeAll(bytes, 1), parallel = DecodeAll(bytes, kWorkers);
    EXPECT_EQ(parallel.parallel, GetParam().chunked);
    ExpectSameDecode(serial, parallel);
    EXPECT_EQ(serial.fault, Fault::None);
}

INSTANTIATE_TEST_SUITE_P(SharedData, LazWorkers, testing::ValuesIn(kLazFiles),
                         [](const testing::TestParamInfo<LazFile>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// ---- damaged chunks ----

// A LAZ file's header and laszip VLR read from memory, for the parts below the reader.
struct LazParts {
    std::unique_ptr<FileStream> in;
    LASheader h;
    lasread::detail::LaszipInfo info;
    bool ok = false;

    explicit LazParts(const Bytes& bytes) : in(FileStream::OpenMemory(bytes.data(), bytes.size())) {
        lasread::U8 formatByte = 0;
        ok = lasread::detail::ReadHeader(*in, h, formatByte) == Fault::None &&
             lasread::detail::ReadLaszipInfo(h, info) == Fault::None;
    }
};

// Where the chunks of a LAZ file start, from its chunk table, and how many points the chunks
// before the given one hold.
std::vector<std::uint64_t> ChunkStarts(const Bytes& bytes) {
    LazParts laz(bytes);
    lasread::detail::ChunkWalker walker;
    if (!laz.ok || walker.Open(*laz.in, laz.h, laz.info, laz.h.get_point_count()) != Fault::None)
        return {};
    return walker.Table().starts;
}

std::uint64_t PointsBefore(const Bytes& bytes, std::size_t chunk) {
    LazParts laz(bytes);
    lasread::detail::ChunkWalker walker;
    if (!laz.ok || walker.Open(*laz.in, laz.h, laz.info, laz.h.get_point_count()) != Fault::None)
        return ~std::uint64_t{0};
    const std::vector<std::uint32_t>& counts = walker.Table().counts;
    if (counts.empty()) return chunk * std::uint64_t{laz.info.chunkSize};
    return std::accumulate(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(chunk),
                           std::uint64_t{0});
}

struct Damage {
    const char* name;
    const char* file;
    std::size_t chunk;
    std::int64_t at;    // bytes from the chunk's start; below 0, from its end
    std::size_t bytes;  // how many bytes are flipped there
};

std::ostream& operator<<(std::ostream& os, const Damage& d) {
    return os << d.name;
}

const Damage kDamages[] = {
    {"MiddleOfTheSecondOfThreeChunks", "autzen_trim.laz", 1, 100000, 1},
    {"StartOfTheLastChunk", "autzen_trim.laz", 2, 40, 4},
    {"EndOfAChunkInTheMiddle", "lone-star.laz", 6, -6, 2},
    {"SeveralBytesOfTheFirstChunk", "lone-star.laz", 0, 60000, 32},
    // Format 7 chunks: a 36-byte raw record, the point count, ten layer sizes, the layers.
    {"FirstLayerOfAVariableChunk", "1.2-with-color.copc.laz", 20, 36 + 4 + 40 + 6, 1},
    {"LayerSizesOfAVariableChunk", "1.2-with-color.copc.laz", 40, 36 + 4, 4},
};

class DamagedChunk : public testing::TestWithParam<Damage> {};

TEST_P(DamagedChunk, EndsReadingWhereTheSerialPathEnds) {
    const Damage& d = GetParam();
    Bytes bytes = lastest::ReadBytes(lastest::DataPath(d.file));
    std::vector<std::uint64_t> starts = ChunkStarts(bytes);
    ASSERT_GT(starts.size(), d.chunk + 1);
    std::uint64_t from = d.at >= 0 ? starts[d.chunk] + static_cast<std::uint64_t>(d.at)
                                   : starts[d.chunk + 1] - static_cast<std::uint64_t>(-d.at);
    for (std::size_t i = 0; i < d.bytes; ++i) bytes[from + i] ^= 0x5A;

    Decoded serial = DecodeAll(bytes, 1), parallel = DecodeAll(bytes, kWorkers);
    EXPECT_TRUE(parallel.parallel);
    // The damage is found in the damaged chunk, none of whose points are handed out.
    EXPECT_EQ(serial.fault, Fault::CorruptChunk) << Describe(serial.fault);
    EXPECT_EQ(serial.chunk, d.chunk);
    EXPECT_EQ(serial.count, PointsBefore(bytes, d.chunk));
    ExpectSameDecode(serial, parallel);
}

INSTANTIATE_TEST_SUITE_P(Broken, DamagedChunk, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

// Why the read stopped names the damaged chunk and the points left out with it.
TEST(DamagedChunkText, NamesTheChunkAndItsPoints) {
    struct Case {
        const char* file;
        std::size_t chunk;
        const char* why;
    } cases[] = {
        {"autzen_trim.laz", 1, "corrupt LAZ chunk 2 of 3, none of its 50000 points used"},
        {"1.2-with-color.copc.laz", 20, "corrupt LAZ chunk 21 of 65, none of its 23 points used"},
    };
    for (const Case& c : cases) {
        Bytes bytes = lastest::ReadBytes(lastest::DataPath(c.file));
        std::vector<std::uint64_t> starts = ChunkStarts(bytes);
        ASSERT_GT(starts.size(), c.chunk + 1) << c.file;
        for (std::uint64_t at = starts[c.chunk] + 90; at < starts[c.chunk] + 110; ++at)
            bytes[at] ^= 0x5A;
        const std::string path = lastest::TempPath(c.file);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        for (std::uint32_t threads : {1u, kWorkers}) {
            LASreadOpener opener;
            opener.set_decompression_threads(threads);
            opener.set_file_name(path.c_str());
            std::unique_ptr<LASreader> reader(opener.open());
            ASSERT_TRUE(reader) << path;
            lastest::ReadAll(*reader);
            EXPECT_EQ(lasread::WhyReadStopped(*reader), c.why) << threads << " threads";
            EXPECT_EQ(static_cast<std::uint64_t>(reader->p_count), PointsBefore(bytes, c.chunk));
        }
    }
}

// A chunk decodes only when its data ends where the table says: neither a byte before nor a
// byte after (the table of a file made to say so, for each compressor).
TEST(ChunkEnd, IsWhereTheTableSaysToTheByte) {
    for (const char* file : {"simple.laz", "autzen_trim.laz", "1_4_w_evlr.laz",
                             "1.2-with-color.copc.laz", "append-bug.laz"}) {
        Bytes bytes = lastest::ReadBytes(lastest::DataPath(file));
        LazParts laz(bytes);
        ASSERT_TRUE(laz.ok) << file;
        lasread::detail::ChunkWalker walker;
        ASSERT_EQ(walker.Open(*laz.in, laz.h, laz.info, laz.h.get_point_count()), Fault::None);
        lasread::detail::ChunkSpan tabled;
        ASSERT_EQ(walker.Next(0, tabled), Fault::None);
        for (std::int64_t off : {0, -1, 1}) {
            SCOPED_TRACE(testing::Message() << file << ", table end moved by " << off);
            lasread::detail::ChunkSpan span = tabled;
            span.limit = tabled.limit + static_cast<std::uint64_t>(off);
            lasread::detail::ChunkDecoder decoder(laz.info, laz.h.point_data_record_length);
            Fault fault = decoder.Begin(*laz.in, span);
            if (fault == Fault::None) {
                Bytes records(decoder.Left() * laz.h.point_data_record_length);
                decoder.Decode(records.data(), decoder.Left(), fault);
            }
            EXPECT_EQ(fault, off == 0 ? Fault::None : Fault::CorruptChunk) << Describe(fault);
        }
    }
}

// A chunk of more records than a worker decodes at once (`maxRunBytes`) is decoded in the reading
// thread when its turn comes, between chunks the workers decoded.
Decoded DecodeWithRunLimit(const Bytes& bytes, std::uint64_t maxRunBytes) {
    Decoded d;
    LazParts parts(bytes);
    if (!parts.ok) return d;
    lasread::detail::LazPoints laz(*parts.in, parts.info, parts.h.point_data_record_length);
    d.fault = laz.Open(parts.h, parts.h.get_point_count(), kWorkers, maxRunBytes);
    if (d.fault != Fault::None) return d;
    d.opened = true;
    d.parallel = laz.Parallel();
    for (;;) {
        std::span<const std::uint8_t> records = laz.Next(~std::uint64_t{0}, d.fault);
        if (records.empty()) break;
        d.records.insert(d.records.end(), records.begin(), records.end());
        d.count += records.size() / parts.h.point_data_record_length;
    }
    if (d.fault == Fault::TruncatedPoints && d.count == parts.h.get_point_count())
        d.fault = Fault::None;
    d.chunk = laz.FaultChunk().index;
    return d;
}

TEST(LazWorkers, ChunksTooLargeForAWorkerDecodeInTheReadingThread) {
    Bytes intact = lastest::ReadBytes(lastest::DataPath("autzen_trim.laz"));  // 50000, 50000, 10000
    Bytes damaged = intact;
    damaged[ChunkStarts(damaged).at(1) + 100000] ^= 0x5A;
    for (const Bytes* bytes : {&intact, &damaged}) {
        Decoded serial = DecodeAll(*bytes, 1);
        // All chunks in the reading thread; the first two there and the last on a worker.
        for (std::uint64_t maxRunBytes : {34u * 1000u, 34u * 20000u}) {
            Decoded mixed = DecodeWithRunLimit(*bytes, maxRunBytes);
            EXPECT_TRUE(mixed.parallel);
            ExpectSameDecode(serial, mixed);
        }
    }
}

// ---- the reader's setting, and its lifetime ----

std::unique_ptr<LASreader> OpenWith(const std::string& file, std::uint32_t threads) {
    LASreadOpener opener;
    opener.set_decompression_threads(threads);
    opener.set_file_name(lastest::DataPath(file).c_str());
    return std::unique_ptr<LASreader>(opener.open());
}

bool Parallel(const std::unique_ptr<LASreader>& reader) {
    return reader && lasread::detail::ReaderAccess::DecodesInParallel(*reader);
}

// The setting is a whole number from 1 to 64; anything else is named with what is used instead.
TEST(LazWorkerSetting, TheEnvironmentSettingIsCheckedAndExplained) {
    const lasread::U32 cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::string byCores = "; LAZ files decode on " + std::to_string(cores) +
                                (cores == 1 ? " thread" : " threads") +
                                " (the machine's cores, at most 8)";
    struct Case {
        const char* value;  // null: unset
        lasread::U32 threads;
        std::string problem;
    } cases[] = {
        {nullptr, cores, ""},
        {"", cores, ""},
        {"1", 1, ""},
        {"64", 64, ""},
        {"007", 7, ""},
        {"abc", cores, "BRUMOVIS_LAZ_THREADS=abc is not a whole number from 1 to 64" + byCores},
        {"0", cores, "BRUMOVIS_LAZ_THREADS=0 is not a whole number from 1 to 64" + byCores},
        {"-1", cores, "BRUMOVIS_LAZ_THREADS=-1 is not a whole number from 1 to 64" + byCores},
        {" 4", cores, "BRUMOVIS_LAZ_THREADS= 4 is not a whole number from 1 to 64" + byCores},
        {"4\x1b", cores,
         "BRUMOVIS_LAZ_THREADS=4\\x1b is not a whole number from 1 to 64" + byCores},
        {"1000", 64, "BRUMOVIS_LAZ_THREADS=1000 is more than 64; LAZ files decode on 64 threads"},
        {"99999999999999999999", 64,
         "BRUMOVIS_LAZ_THREADS=99999999999999999999 is more than 64; LAZ files decode on 64 "
         "threads"},
    };
    for (const Case& c : cases) {
        if (c.value)
            ASSERT_EQ(setenv("BRUMOVIS_LAZ_THREADS", c.value, 1), 0);
        else
            ASSERT_EQ(unsetenv("BRUMOVIS_LAZ_THREADS"), 0);
        lasread::LazThreadSetting setting = lasread::LazThreadsFromEnvironment();
        EXPECT_EQ(setting.threads, c.threads) << (c.value ? c.value : "unset");
        EXPECT_EQ(setting.problem, c.problem);
    }
    ASSERT_EQ(unsetenv("BRUMOVIS_LAZ_THREADS"), 0);
}

TEST(LazWorkerSetting, OneThreadOrTheEnvironmentTurnsTheWorkersOff) {
    EXPECT_FALSE(Parallel(OpenWith("autzen_trim.laz", 1)));
    EXPECT_TRUE(Parallel(OpenWith("autzen_trim.laz", 2)));
    ASSERT_EQ(setenv("BRUMOVIS_LAZ_THREADS", "1", 1), 0);
    EXPECT_FALSE(Parallel(OpenWith("autzen_trim.laz", 0)));
    EXPECT_TRUE(Parallel(OpenWith("autzen_trim.laz", 4)));  // the opener's own setting wins
    ASSERT_EQ(setenv("BRUMOVIS_LAZ_THREADS", "4", 1), 0);
    EXPECT_TRUE(Parallel(OpenWith("autzen_trim.laz", 0)));
    ASSERT_EQ(setenv("BRUMOVIS_LAZ_THREADS", "none", 1), 0);  // not a number: the default
    auto reader = OpenWith("autzen_trim.laz", 0);
    EXPECT_TRUE(reader);
    ASSERT_EQ(unsetenv("BRUMOVIS_LAZ_THREADS"), 0);
}

// The reader's points, not only its records: formats 0-5 go out in runs, 6-10 one at a time.
TEST(LazWorkerSetting, ReadPointGivesTheSamePoints) {
    for (const char* file : {"autzen_trim.laz", "1.2-with-color.copc.laz"}) {
        auto serial = OpenWith(file, 1), parallel = OpenWith(file, kWorkers);
        ASSERT_TRUE(serial && parallel);
        ASSERT_TRUE(Parallel(parallel));
        std::int64_t n = 0;
        for (; serial->read_point(); ++n) {
            ASSERT_TRUE(parallel->read_point()) << file << " point " << n;
            const LASpoint &a = serial->point, &b = parallel->point;
            ASSERT_TRUE(a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.intensity == b.intensity &&
                        std::memcmp(a.rgb, b.rgb, sizeof a.rgb) == 0 &&
                        a.get_classification() == b.get_classification())
                << file << " point " << n;
        }
        EXPECT_FALSE(parallel->read_point());
        EXPECT_EQ(n, serial->npoints);
        EXPECT_EQ(parallel->p_count, n);
    }
}

// Workers busy with chunks ahead are stopped and joined, whenever the reader goes.
TEST(LazWorkerLifetime, ReaderDestroyedOrClosedMidFile) {
    for (std::int64_t stopAfter : {0, 1, 49999, 50000, 600000}) {
        auto reader = OpenWith("large/autzen-5x5.laz", 4);
        ASSERT_TRUE(Parallel(reader));
        for (std::int64_t i = 0; i < stopAfter; ++i) ASSERT_TRUE(reader->read_point());
        reader.reset();
    }
    auto reader = OpenWith("large/autzen-5x5.laz", 4);
    for (int i = 0; i < 70000; ++i) ASSERT_TRUE(reader->read_point());
    reader->close();
    EXPECT_FALSE(reader->read_point());
    EXPECT_EQ(reader->p_count, 70000);
    reader->close();
}

}  // namespace
