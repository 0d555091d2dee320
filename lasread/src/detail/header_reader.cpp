// SPDX-License-Identifier: MIT
#include "detail/header_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detail/bytes.h"

namespace lasread::detail {

namespace {

// Header sizes per LAS version; at most kFullSize bytes of the header are ever read.
constexpr U32 kCoreSize = 227;      // LAS 1.0-1.2
constexpr U32 kWaveformSize = 235;  // LAS 1.3
constexpr U32 kFullSize = 375;      // LAS 1.4
// Reserved, user id, record id, payload length and description: 2 + 16 + 2 + 2 + 32 bytes.
constexpr U32 kVlrHeaderSize = 54;

// Bytes 8..23 are skipped, and the twelve doubles at 131..226 end exactly at kCoreSize.
void ParseCore(const U8* b, LASheader& h) {
    std::memcpy(h.file_signature, b, 4);
    h.file_source_ID = Load<U16>(b + 4);
    h.global_encoding = Load<U16>(b + 6);
    h.version_major = b[24];
    h.version_minor = b[25];
    std::memcpy(h.system_identifier, b + 26, 32);
    std::memcpy(h.generating_software, b + 58, 32);
    h.file_creation_day = Load<U16>(b + 90);
    h.file_creation_year = Load<U16>(b + 92);
    h.header_size = Load<U16>(b + 94);
    h.offset_to_point_data = Load<U32>(b + 96);
    h.number_of_variable_length_records = Load<U32>(b + 100);
    // Only the low six bits name the format; ReadHeader hands the whole byte back separately.
    h.point_data_format = b[104] & 63;
    h.point_data_record_length = Load<U16>(b + 105);
    h.number_of_point_records = Load<U32>(b + 107);
    for (int i = 0; i < 5; ++i) h.number_of_points_by_return[i] = Load<U32>(b + 111 + 4 * i);
    // File order: the three scales, the three offsets, then max and min for x, y and z.
    F64* doubles[] = {&h.x_scale_factor, &h.y_scale_factor, &h.z_scale_factor, &h.x_offset,
                      &h.y_offset,       &h.z_offset,       &h.max_x,          &h.min_x,
                      &h.max_y,          &h.min_y,          &h.max_z,          &h.min_z};
    for (int i = 0; i < 12; ++i) *doubles[i] = Load<F64>(b + 131 + 8 * i);
}

// Fields of LAS 1.3 and 1.4, read only when the version and the header size both have them.
void ParseExtensions(const U8* b, LASheader& h) {
    // The version and header_size must both allow a field; a 1.3 file whose header_size is 227
    // leaves the waveform start untouched.
    if (h.version_minor >= 3 && h.header_size >= kWaveformSize) {
        h.start_of_waveform_data_packet_record = Load<U64>(b + 227);
    }
    if (h.version_minor >= 4 && h.header_size >= kFullSize) {
        h.start_of_first_extended_variable_length_record = Load<U64>(b + 235);
        h.number_of_extended_variable_length_records = Load<U32>(b + 243);
        h.extended_number_of_point_records = Load<U64>(b + 247);
        for (int i = 0; i < 15; ++i)
            h.extended_number_of_points_by_return[i] = Load<U64>(b + 255 + 8 * i);
    }
}

// A coordinate is X * scale + offset, clamped into the bounds: any of them NaN or infinite (or a
// scale of 0) turns every point into NaN, 0 0 0 or one spot, so such a header is refused.
Fault CheckCoordinates(const LASheader& h) {
    for (F64 s : {h.x_scale_factor, h.y_scale_factor, h.z_scale_factor})
        if (!std::isfinite(s) || s == 0.0) return Fault::BadScaleFactor;
    for (F64 o : {h.x_offset, h.y_offset, h.z_offset})
        if (!std::isfinite(o)) return Fault::BadOffset;
    for (F64 b : {h.min_x, h.max_x, h.min_y, h.max_y, h.min_z, h.max_z})
        if (!std::isfinite(b)) return Fault::BadBounds;
    return Fault::None;
}

// Reads VLRs between the header and the point data; stops at the first one that does not fit.
bool ReadVlrs(FileStream& in, LASheader& h) {
    // ReadHeader has already checked header_size <= offset_to_point_data, and pos only ever grows
    // by a record that was checked to fit, so end - pos never wraps.
    U64 pos = h.header_size;
    const U64 end = h.offset_to_point_data;
    std::vector<U8> data;
    for (U32 i = 0; i < h.number_of_variable_length_records && end - pos >= kVlrHeaderSize; ++i) {
        U8 b[kVlrHeaderSize];
        if (!in.Seek(pos) || !in.Read(b, sizeof b)) return false;
        LASvlr vlr;
        vlr.reserved = Load<U16>(b);
        std::memcpy(vlr.user_id, b + 2, 16);
        vlr.record_id = Load<U16>(b + 18);
        vlr.record_length_after_header = Load<U16>(b + 20);
        std::memcpy(vlr.description, b + 22, 32);
        // With 100 bytes left and a 60-byte payload, 100 - 54 = 46 < 60, so the loop stops there;
        // the VLRs before it are kept.
        if (end - pos - kVlrHeaderSize < vlr.record_length_after_header) break;
        // One buffer serves every payload.
        data.resize(vlr.record_length_after_header);
        if (!in.Read(data.data(), data.size())) return false;
        h.add_vlr(vlr, data.data());
        pos += kVlrHeaderSize + vlr.record_length_after_header;
    }
    return true;
}

}  // namespace

Fault ReadHeader(FileStream& in, LASheader& h, U8& formatByte) {
    U8 b[kFullSize] = {};
    // A file shorter than the 1.0 header cannot be LAS, so it fails before any field is parsed.
    if (in.Size() < kCoreSize || !in.Seek(0) || !in.Read(b, kCoreSize)) return Fault::NotLas;
    if (std::memcmp(b, "LASF", 4) != 0) return Fault::NotLas;
    ParseCore(b, h);
    // The raw byte keeps bit 7 and the other high bits that point_data_format drops.
    formatByte = b[104];
    if (h.version_major != 1) return Fault::BadVersion;
    if (Fault f = CheckCoordinates(h); f != Fault::None) return f;
    // The offset is checked against the file size first, so the header_size check below also keeps
    // the VLR range inside the file.
    if (h.offset_to_point_data > in.Size()) return Fault::BadPointDataOffset;
    if (h.header_size < kCoreSize || h.header_size > h.offset_to_point_data)
        return Fault::BadHeaderSize;
    // The read continues straight after the core bytes; header_size 235 reads 8 more, and header
    // bytes past 375 are never read.
    U32 rest = std::min<U32>(h.header_size, kFullSize) - kCoreSize;
    if (!in.Read(b + kCoreSize, rest)) return Fault::NotLas;
    ParseExtensions(b, h);
    if (!ReadVlrs(in, h)) return Fault::NotLas;  // a read error: the size was checked above
    return Fault::None;
}

}  // namespace lasread::detail
