// SPDX-License-Identifier: MIT
#include "lasread/writer/las_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "regular_file/regular_file.h"

namespace laswriter {

namespace {

// memcpy stores v in the host's byte order at any alignment. There is no bounds check, so at +
// sizeof v must lie within b.
template <typename T>
void Put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

template <typename T>
void Put(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The header is 227 bytes up to 1.2, 235 for 1.3 and 375 for 1.4 and later, plus padding; 1.3 with
// 5 bytes of padding gives 240.
std::uint16_t HeaderSize(const LasLayout& s) {
    std::uint16_t base = s.versionMinor >= 4 ? 375 : s.versionMinor == 3 ? 235 : 227;
    return static_cast<std::uint16_t>(base + s.headerPadding);
}

// Gives the record offset of the red word, or 0 for a format without RGB, which PackRecord takes
// as nothing to write.
std::size_t RgbOffset(std::uint8_t format) {
    switch (format) {
        case 2:
            return 20;
        case 3:
        case 5:
            return 28;
        case 7:
        case 8:
        case 10:
            return 30;
        default:
            return 0;
    }
}

}  // namespace

// There is no range check: format must be 0..10.
std::uint16_t StandardRecordLength(std::uint8_t format) {
    static const std::uint16_t kLengths[11] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    return kLengths[format];
}

// For example, format 3 (34 bytes) with 4 extra bytes gives 38.
std::uint16_t RecordLength(const LasLayout& layout) {
    return static_cast<std::uint16_t>(StandardRecordLength(layout.pointFormat) + layout.extraBytes);
}

// Bytes not set stay zero from the constructor. The point data offset at 96 is written last, once
// the VLRs are known.
std::vector<std::uint8_t> LasHeaderBytes(const LasLayout& layout, std::uint64_t pointCount) {
    std::size_t size = HeaderSize(layout);
    std::vector<std::uint8_t> b(size, 0);
    std::memcpy(b.data(), "LASF", 4);
    b[24] = 1;
    b[25] = layout.versionMinor;
    std::memcpy(b.data() + 26, "lasread tests", 13);
    Put<std::uint16_t>(b, 94, static_cast<std::uint16_t>(size));
    Put<std::uint32_t>(b, 100, static_cast<std::uint32_t>(layout.vlrs.size()));
    b[104] = layout.pointFormat;
    Put<std::uint16_t>(b, 105, RecordLength(layout));
    // The 32-bit count is written only when it fits, the format is below 6 and legacyCountZero is
    // unset; otherwise that field is 0.
    bool legacyFits =
        pointCount <= 0xFFFFFFFFu && layout.pointFormat < 6 && !layout.legacyCountZero;
    Put<std::uint32_t>(b, 107, legacyFits ? static_cast<std::uint32_t>(pointCount) : 0u);
    // Scale and offset are three doubles each. Max and min alternate per axis: max x at 179, min x
    // at 187, max y at 195, and so on.
    for (int i = 0; i < 3; ++i) {
        Put<double>(b, 131 + 8 * i, layout.scale[i]);
        Put<double>(b, 155 + 8 * i, layout.offset[i]);
        Put<double>(b, 179 + 16 * i, layout.max[i]);
        Put<double>(b, 187 + 16 * i, layout.min[i]);
    }
    // The 64-bit count at 247 lies inside the header only from 1.4 on, where the header is 375
    // bytes.
    if (layout.versionMinor >= 4) Put<std::uint64_t>(b, 247, pointCount);
    for (const VlrData& v : layout.vlrs) {
        std::size_t at = b.size();
        // Each VLR is a zeroed 54-byte header followed by its payload. The user id goes at +2, cut
        // to 16 bytes and zero-padded by the resize; the record id goes at +18 and the payload
        // length, cut to 16 bits, at +20.
        b.resize(at + 54 + v.data.size(), 0);
        std::memcpy(b.data() + at + 2, v.userId.data(), std::min<std::size_t>(v.userId.size(), 16));
        Put<std::uint16_t>(b, at + 18, v.recordId);
        Put<std::uint16_t>(b, at + 20, static_cast<std::uint16_t>(v.data.size()));
        std::copy(v.data.begin(), v.data.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 54));
    }
    Put<std::uint32_t>(b, 96, static_cast<std::uint32_t>(b.size()));
    return b;
}

void PackRecord(const LasLayout& layout, const PointData& p, std::uint8_t* out) {
    // The record is zeroed first, so every field not set here reads as 0.
    std::memset(out, 0, RecordLength(layout));
    Put(out, p.x);
    Put(out + 4, p.y);
    Put(out + 8, p.z);
    Put(out + 12, p.intensity);
    // Formats 6 and up pack the return number and count as nibbles (0x11 is 1 of 1). In byte 15, 4
    // is withheld and 64 is scan direction; the class takes all of byte 16.
    if (layout.pointFormat >= 6) {
        out[14] = 0x11;  // return 1 of 1
        out[15] = static_cast<std::uint8_t>((p.withheld ? 4 : 0) | (p.scanDirection ? 64 : 0));
        out[16] = p.classification;
    } else {
        // Older formats put the return number in bits 0-2 and the count in bits 3-5 (1 + 8 = 0x09)
        // and the scan direction in bit 6. The class uses the low 5 bits of byte 15, with withheld
        // at 128.
        out[14] = static_cast<std::uint8_t>(0x09 | (p.scanDirection ? 64 : 0));  // return 1 of 1
        out[15] = static_cast<std::uint8_t>((p.classification & 31) | (p.withheld ? 128 : 0));
    }
    if (std::size_t at = RgbOffset(layout.pointFormat)) {
        for (int i = 0; i < 3; ++i) Put(out + at + 2 * i, p.rgb[i]);
    }
    // Extra bytes follow the standard record and wrap as bytes: an extraFill of 254 with 4 extra
    // bytes gives 254, 255, 0, 1.
    std::uint8_t* extra = out + StandardRecordLength(layout.pointFormat);
    for (std::uint16_t i = 0; i < layout.extraBytes; ++i)
        extra[i] = static_cast<std::uint8_t>(p.extraFill + i);
}

std::vector<std::uint8_t> LasFileBytes(const LasLayout& layout,
                                       const std::vector<PointData>& points) {
    // The header already ends where the point data offset says, so records are appended straight
    // after it.
    std::vector<std::uint8_t> b = LasHeaderBytes(layout, points.size());
    std::size_t length = RecordLength(layout);
    for (const PointData& p : points) {
        // The buffer is grown by one record at a time, and the write position is taken after the
        // resize, which may reallocate.
        b.resize(b.size() + length);
        PackRecord(layout, p, b.data() + b.size() - length);
    }
    return b;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Made or emptied only when it is a regular file (or missing): a FIFO or a device there is
    // refused unopened.
    const int fd = regular_file::Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, nullptr);
    // A refused path and any failed open both give -1; nothing is written.
    if (fd < 0) return false;
    bool ok = true;
    // A short write resumes at done, and EINTR retries. A return of 0, or any other error, ends
    // the loop with ok false.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0 || (n < 0 && errno == EINTR);
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // The descriptor is closed even after a failed write, and a failing close also makes the
    // result false.
    return ::close(fd) == 0 && ok;
}

std::vector<std::uint8_t> GeoKeyDirectory(const std::vector<std::uint16_t>& rows) {
    // The first four words are version 1, revision 1, minor revision 0 and the key count. Eight
    // rows give 2 keys; rows beyond a multiple of 4 are still appended but not counted. memcpy
    // keeps the host's byte order.
    std::vector<std::uint16_t> words = {1, 1, 0, static_cast<std::uint16_t>(rows.size() / 4)};
    words.insert(words.end(), rows.begin(), rows.end());
    std::vector<std::uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

}  // namespace laswriter
