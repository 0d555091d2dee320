// SPDX-License-Identifier: MIT
// Every LAZ file with an uncompressed twin decodes to exactly the twin's point records.

#include <gtest/gtest.h>

#include <cstring>

#include "detail/point_source.h"
#include "test_files.h"

namespace {

using lasread::detail::Fault;
using lasread::detail::FileStream;
using lasread::detail::PointSource;

// A pair of file names, relative to the shared test data, for an uncompressed file and a LAZ file
// that must hold the same point records.
struct Twin {
    const char* plain;
    const char* compressed;
};

// Google Test prints the parameter with this, so a failing instance names the LAZ file first and
// its twin second.
std::ostream& operator<<(std::ostream& os, const Twin& t) {
    return os << t.compressed << " ~ " << t.plain;
}

struct OpenSource {
    LASheader header;
    std::unique_ptr<PointSource> source;
    Fault fault = Fault::None;

    explicit OpenSource(const std::string& path) {
        // Open fills header and fault through the references passed in; when it returns null,
        // fault holds the reason the test prints.
        source = PointSource::Open(FileStream::OpenFile(path.c_str(), 1 << 16), header, fault);
    }
};

class LazTwins : public testing::TestWithParam<Twin> {};

TEST_P(LazTwins, DecodeToTheSameRecords) {
    OpenSource plain(lastest::DataPath(GetParam().plain)),
        laz(lastest::DataPath(GetParam().compressed));
    ASSERT_TRUE(plain.source) << Describe(plain.fault);
    ASSERT_TRUE(laz.source) << Describe(laz.fault);
    // The loop compares both records using the plain file's length, so the lengths must match
    // first or memcmp could read past the shorter record.
    ASSERT_EQ(plain.header.point_data_record_length, laz.header.point_data_record_length);
    ASSERT_EQ(plain.source->PointCount(), laz.source->PointCount());
    const std::size_t length = plain.header.point_data_record_length;
    // Both sources advance in step. Next yields null when decoding stops early, and ReadFault then
    // tells why the LAZ side stopped.
    for (std::uint64_t i = 0; i < plain.source->PointCount(); ++i) {
        const std::uint8_t* want = plain.source->Next();
        const std::uint8_t* got = laz.source->Next();
        ASSERT_TRUE(want && got) << "point " << i << ": " << Describe(laz.source->ReadFault());
        // Every byte of the record is compared, so a difference in any field fails the test and
        // reports the index of the first bad point.
        ASSERT_EQ(std::memcmp(want, got, length), 0) << "first differing record: point " << i;
    }
}

// Each Values entry becomes one test instance. simple.las serves as the twin of two LAZ encodings.
INSTANTIATE_TEST_SUITE_P(
    SharedData, LazTwins,
    testing::Values(Twin{"simple.las", "simple.laz"},            // chunked
                    Twin{"simple.las", "simple-pointwise.laz"},  // pointwise, v1 items
                    Twin{"point10.las", "point10.laz"},          // format 0
                    Twin{"point-color.las", "point-color.laz"},  // format 2
                    Twin{"autzen_trim.las", "autzen_trim.laz"},  // three chunks
                    Twin{"1_4_w_evlr.las", "1_4_w_evlr.laz"},    // layered
                    // layered with GPS time, RGB and 3 extra bytes
                    Twin{"append-bug.las", "append-bug.laz"}));

}  // namespace
