// SPDX-License-Identifier: MIT
#pragma once
// A small uncompressed LAS writer for test fixtures, the benchmark's copy and the brumovis
// demo: a header of any version 1.0-1.4, VLRs, and point records of formats 0-10 with optional
// extra bytes. It knows the layout on its own, independently of the reader, so tests compare
// two separate readings.

#include <cstdint>
#include <string>
#include <vector>

namespace laswriter {

struct VlrData {
    std::string userId;  // at most 16 characters
    std::uint16_t recordId = 0;
    std::vector<std::uint8_t> data;
};

struct LasLayout {
    std::uint8_t versionMinor = 2;
    std::uint8_t pointFormat = 3;
    std::uint16_t extraBytes = 0;     // appended to every record
    std::uint16_t headerPadding = 0;  // bytes beyond the version's standard header size
    double scale[3] = {0.01, 0.01, 0.01};
    double offset[3] = {0, 0, 0};
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    std::vector<VlrData> vlrs;
    bool legacyCountZero = false;  // LAS 1.4: leave the 32-bit count 0, only the 64-bit one set
};

struct PointData {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint16_t intensity = 0;
    std::uint8_t classification = 0;  // up to 31 for formats 0-5
    bool scanDirection = false;
    bool withheld = false;
    std::uint16_t rgb[3] = {0, 0, 0};
    std::uint8_t extraFill = 0;  // extra byte i holds extraFill + i
};

std::uint16_t StandardRecordLength(std::uint8_t format);
std::uint16_t RecordLength(const LasLayout& layout);
// The header block and VLRs; the point records start right after them.
std::vector<std::uint8_t> LasHeaderBytes(const LasLayout& layout, std::uint64_t pointCount);
// One record of RecordLength(layout) bytes.
void PackRecord(const LasLayout& layout, const PointData& point, std::uint8_t* out);
std::vector<std::uint8_t> LasFileBytes(const LasLayout& layout,
                                       const std::vector<PointData>& points);
// Makes or empties path and writes bytes; false when that fails or path is no regular file
// (a FIFO or a device there is refused without waiting or writing).
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A GeoKeyDirectory VLR payload: version 1.1.0 and the given (key, location, count, value) rows.
std::vector<std::uint8_t> GeoKeyDirectory(const std::vector<std::uint16_t>& rows);

}  // namespace laswriter
