// SPDX-License-Identifier: MIT
// A last chunk that holds a single point (50001 points at chunk size 50000), in the pointwise and
// the layered encoding, with the chunk table a writer leaves and without one: its point is read
// after all the others, on one thread or on the workers, and a damaged one is named in the
// singular.

#include <gtest/gtest.h>

#include <functional>

#include "detail/reader_access.h"
#include "lasread/las_faults.h"
#include "laz_fixture.h"
#include "test_files.h"

namespace {

using lasread::detail::Fault;
using lastest::Bytes;

struct Source {
    const char* laz;
    const char* twin;
    std::size_t recordLength;
    std::uint32_t firstChunk;  // the points of the source's first chunk
    // The chunk after the source's first, holding only `record`: well formed or damaged.
    std::function<Bytes(const Bytes& record, bool damaged)> onePointChunk;
};

// autzen_trim.laz opens with a pointwise chunk of 50000 points, 1_4_w_evlr.laz is one layered
// chunk of 1000.
const Source kPointwise = {"autzen_trim.laz", "autzen_trim.las", 34, 50000,
                           [](const Bytes& record, bool damaged) {
                               Bytes chunk = record;
                               Bytes coded = lastest::EmptyCodedStream();
                               if (damaged) coded.push_back(0);  // a byte past the flush
                               chunk.insert(chunk.end(), coded.begin(), coded.end());
                               return chunk;
                           }};
const Source kLayered = {"1_4_w_evlr.laz", "1_4_w_evlr.las", 30, 1000,
                         [](const Bytes& record, bool damaged) {
                             Bytes chunk = lastest::OnePointLayeredChunk(record, 9);
                             if (damaged) {  // an X layer of one byte: less than its start-up
                                 chunk[record.size() + 4] = 1;
                                 chunk.push_back(0x5A);
                             }
                             return chunk;
                         }};

struct Case {
    const char* name;
    const Source* source;
    bool table;
    bool bareRecord = false;  // the pointwise chunk's record without even the empty stream
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

const Case kCases[] = {
    {"PointwiseWithTable", &kPointwise, true},
    {"PointwiseWithoutTable", &kPointwise, false},
    {"PointwiseBareRecord", &kPointwise, true, true},
    {"PointwiseBareRecordWithoutTable", &kPointwise, false, true},
    {"LayeredWithTable", &kLayered, true},
    {"LayeredWithoutTable", &kLayered, false},
};

// The source's first chunk, then a chunk of one point: a copy of the file's first record.
Bytes OnePointMore(const Case& c, bool damaged) {
    const Bytes source = lastest::ReadBytes(lastest::DataPath(c.source->laz));
    const std::vector<Bytes> chunks = lastest::ChunksOf(source);
    if (chunks.empty()) return {};
    const Bytes record(chunks[0].begin(),
                       chunks[0].begin() + static_cast<std::ptrdiff_t>(c.source->recordLength));
    Bytes last = c.bareRecord ? record : c.source->onePointChunk(record, damaged);
    return lastest::AssembleLaz(source, {chunks[0], last},
                                {.chunkSize = c.source->firstChunk,
                                 .points = c.source->firstChunk + 1ull,
                                 .table = c.table});
}

class OnePointLastChunk : public testing::TestWithParam<Case> {};

TEST_P(OnePointLastChunk, IsReadAfterAllTheOthers) {
    const Case& c = GetParam();
    const std::uint64_t first = c.source->firstChunk;
    const Bytes bytes = OnePointMore(c, false);
    ASSERT_FALSE(bytes.empty());
    // The twin's records of the first chunk, then its first record again.
    lastest::Decoded want =
        lastest::DecodeAll(lastest::ReadBytes(lastest::DataPath(c.source->twin)), 1);
    want.records.resize(first * c.source->recordLength);
    want.records.insert(want.records.end(), want.records.begin(),
                        want.records.begin() + static_cast<std::ptrdiff_t>(c.source->recordLength));
    for (std::uint32_t threads : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        lastest::Decoded got = lastest::DecodeAll(bytes, threads);
        ASSERT_TRUE(got.opened) << Describe(got.fault);
        EXPECT_EQ(got.parallel, threads > 1);
        EXPECT_EQ(got.count, first + 1) << Describe(got.fault);
        EXPECT_EQ(got.fault, Fault::None) << Describe(got.fault);
        EXPECT_TRUE(got.records == want.records) << "the records differ";
    }
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, OnePointLastChunk, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Damaged, the one point is left out and named as one.
TEST(OnePointLastChunkDamaged, IsNamedInTheSingular) {
    for (const Source* source : {&kPointwise, &kLayered}) {
        const std::uint64_t first = source->firstChunk;
        const Bytes bytes = OnePointMore({"", source, true}, true);
        ASSERT_FALSE(bytes.empty());
        for (std::uint32_t threads : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << source->laz << ", " << threads << " threads");
            Fault fault = Fault::None;
            auto reader = lastest::OpenBytes(bytes, fault, threads);
            ASSERT_TRUE(reader) << Describe(fault);
            EXPECT_EQ(lastest::ReadAll(*reader), static_cast<std::int64_t>(first));
            EXPECT_EQ(lasread::WhyReadStopped(*reader),
                      "corrupt LAZ chunk 2 of 2, its 1 point not used");
        }
    }
}

}  // namespace
