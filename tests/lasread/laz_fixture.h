// SPDX-License-Identifier: MIT
#pragma once
// LAZ files put together in tests from the chunks of a shared file: the chunks chosen (or made),
// the laszip chunk size and the point count set, and a chunk table coded after them as a
// writer codes it (or none, as an interrupted writer leaves the file).

#include <cstdint>
#include <vector>

namespace lastest {

using Bytes = std::vector<std::uint8_t>;

// The bytes of each chunk of a LAZ file with fixed-size chunks, as its chunk table lists them.
std::vector<Bytes> ChunksOf(const Bytes& laz);

// The stream an arithmetic encoder leaves when it codes no symbol at all: what follows the raw
// first record of a one-point chunk.
Bytes EmptyCodedStream();

// A one-point layered chunk: `record`, its count of 1 and `layers` layer sizes of 0.
Bytes OnePointLayeredChunk(const Bytes& record, std::uint32_t layers);

struct LazLayout {
    std::uint32_t chunkSize = 50000;
    std::uint64_t points = 0;
    bool table = true;  // false: the table pointer points at itself and no table follows
};

// `source`'s header and VLRs (its EVLRs left out), then `chunks` and their table.
Bytes AssembleLaz(const Bytes& source, const std::vector<Bytes>& chunks, const LazLayout& layout);

}  // namespace lastest
