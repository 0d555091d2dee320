// SPDX-License-Identifier: MIT
#pragma once
// The public header block of a LAS/LAZ file and its variable-length records, with LASlib's
// member names. Filled by LASreadOpener::open; read-only for callers.

#include <vector>

#include "lasread/las_types.h"

// Scale factors and offsets: a real coordinate is quantized * scale + offset.
class LASquantizer {
  public:
    lasread::F64 x_scale_factor = 0.01, y_scale_factor = 0.01, z_scale_factor = 0.01;
    lasread::F64 x_offset = 0.0, y_offset = 0.0, z_offset = 0.0;

    // Plain multiply, then add (no fused multiply-add), so results match other readers bit for bit.
    lasread::F64 get_x(lasread::I32 x) const { return x * x_scale_factor + x_offset; }
    lasread::F64 get_y(lasread::I32 y) const { return y * y_scale_factor + y_offset; }
    lasread::F64 get_z(lasread::I32 z) const { return z * z_scale_factor + z_offset; }
};

struct LASvlr {
    lasread::U16 reserved = 0;
    char user_id[16] = {};  // NUL-padded, not necessarily NUL-terminated
    lasread::U16 record_id = 0;
    lasread::U16 record_length_after_header = 0;
    char description[32] = {};
    lasread::U8* data = nullptr;  // record_length_after_header bytes owned by the header; null if 0
};

class LASheader : public LASquantizer {
  public:
    char file_signature[4] = {'L', 'A', 'S', 'F'};
    lasread::U16 file_source_ID = 0;
    lasread::U16 global_encoding = 0;
    lasread::U8 version_major = 1;
    lasread::U8 version_minor = 2;
    char system_identifier[32] = {};
    char generating_software[32] = {};
    lasread::U16 file_creation_day = 0;
    lasread::U16 file_creation_year = 0;
    lasread::U16 header_size = 227;
    lasread::U32 offset_to_point_data = 227;
    lasread::U32 number_of_variable_length_records = 0;  // as stored; vlrs() may hold fewer
    lasread::U8 point_data_format = 0;                   // 0..10, compression bits cleared
    lasread::U16 point_data_record_length = 20;          // bytes, extra bytes included
    lasread::U32 number_of_point_records = 0;            // legacy 32-bit count
    lasread::U32 number_of_points_by_return[5] = {};
    lasread::F64 max_x = 0, min_x = 0, max_y = 0, min_y = 0, max_z = 0, min_z = 0;
    // LAS 1.3 and later (0 when the header is too short to hold them).
    lasread::U64 start_of_waveform_data_packet_record = 0;
    // LAS 1.4 and later.
    lasread::U64 start_of_first_extended_variable_length_record = 0;
    lasread::U32 number_of_extended_variable_length_records = 0;
    lasread::U64 extended_number_of_point_records = 0;
    lasread::U64 extended_number_of_points_by_return[15] = {};
    // From the laszip VLR of a LAZ file: 1 pointwise, 2 chunked, 3 layered; 0 = stored plain.
    lasread::U16 laszip_compressor = 0;
    lasread::U32 laszip_chunk_size = 0;  // points per chunk; 0xFFFFFFFF = variable

    LASheader() = default;
    LASheader(const LASheader&) = delete;  // LASvlr::data points into this object's storage
    LASheader& operator=(const LASheader&) = delete;

    // The first VLR with this user id (at most 16 characters) and record id, or null.
    const LASvlr* get_vlr(const char* user_id, lasread::U16 record_id) const;
    // The number of points: the 64-bit count of a LAS 1.4 header (>= 375 bytes) when it is not
    // 0, otherwise the legacy 32-bit count.
    lasread::U64 get_point_count() const;
    // The VLRs read from the file, in file order (EVLRs are not loaded).
    const std::vector<LASvlr>& vlrs() const { return vlrs_; }

    // Used while reading the file: appends a VLR whose data is copied into the header.
    void add_vlr(const LASvlr& vlr, const lasread::U8* data);

  private:
    std::vector<LASvlr> vlrs_;
    std::vector<std::vector<lasread::U8>> vlrData_;
};
