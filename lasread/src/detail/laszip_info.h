// SPDX-License-Identifier: MIT
#pragma once
// The laszip VLR (user "laszip encoded", record 22204): compressor, chunking and the item list
// that describes the compressed point record, checked against the point format.

#include <vector>

#include "detail/fault.h"
#include "lasread/las_header.h"

namespace lasread::detail {

enum class ItemType : U16 {
    Byte = 0,
    Point10 = 6,
    GpsTime11 = 7,
    Rgb12 = 8,
    WavePacket13 = 9,
    Point14 = 10,
    Rgb14 = 11,
    RgbNir14 = 12,
    WavePacket14 = 13,
    Byte14 = 14,
};

struct LaszipItem {
    ItemType type = ItemType::Byte;
    U16 size = 0;     // bytes in the record
    U16 version = 0;  // 3 also stands for 2 in the LAS 1.4 items (same codec)
};

enum class Compressor : U16 { Pointwise = 1, PointwiseChunked = 2, LayeredChunked = 3 };

struct LaszipInfo {
    Compressor compressor = Compressor::Pointwise;
    U32 chunkSize = 0;  // points per chunk, the raw first point included
    std::vector<LaszipItem> items;

    // Chunk size 0xFFFFFFFF (or 0) means every chunk's point count is in the chunk table.
    bool VariableChunks() const { return chunkSize == 0xFFFFFFFFu || chunkSize == 0; }
};

inline constexpr char kLaszipUserId[] = "laszip encoded";
inline constexpr U16 kLaszipRecordId = 22204;

// Parses the VLR and checks that its items build exactly the header's point record.
Fault ReadLaszipInfo(const LASheader& h, LaszipInfo& info);

}  // namespace lasread::detail
