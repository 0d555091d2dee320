// SPDX-License-Identifier: MIT
#pragma once
// The current point of a LASreader, with LASlib's member names. Only the fields the import and
// lasdump use are unpacked from the record.

#include <cstddef>
#include <cstring>

#include "lasread/las_header.h"
#include "lasread/las_types.h"

class LASpoint {
  public:
    // The first 16 bytes mirror a format 0-5 record: X, Y, Z, intensity and the two flag bytes as
    // bit fields, lowest bit first (the x86-64 ABI order), so a plain record copies in one move.
    lasread::I32 X = 0, Y = 0, Z = 0;  // quantized; see get_x()
    lasread::U16 intensity = 0;
    lasread::U8 return_number : 3 = 0;
    lasread::U8 number_of_returns : 3 = 0;
    lasread::U8 scan_direction_flag : 1 = 0;
    lasread::U8 edge_of_flight_line : 1 = 0;
    lasread::U8 classification : 5 = 0;  // formats 0-5
    lasread::U8 synthetic_flag : 1 = 0;
    lasread::U8 keypoint_flag : 1 = 0;
    lasread::U8 withheld_flag : 1 = 0;        // LAS 1.0 called it "deleted"
    lasread::U8 extended_classification = 0;  // formats 6-10: the whole classification byte
    lasread::BOOL extended_point_type = lasread::FALSE;  // formats 6-10
    lasread::U16 rgb[3] = {};  // as stored; 0 when the format has no colour
    lasread::BOOL have_rgb = lasread::FALSE;
    const LASquantizer* quantizer = nullptr;  // the reader's header; set by the reader

    // Formats 0-5: the 5 class bits; formats 6-10: the whole class byte. Each layout leaves the
    // other field 0, so one OR serves both without a branch per point.
    lasread::U8 get_classification() const {
        return static_cast<lasread::U8>(classification | extended_classification);
    }
    lasread::U8 get_scan_direction_flag() const { return scan_direction_flag; }
    lasread::U8 get_deleted_flag() const { return withheld_flag; }
    lasread::F64 get_x() const { return quantizer->get_x(X); }
    lasread::F64 get_y() const { return quantizer->get_y(Y); }
    lasread::F64 get_z() const { return quantizer->get_z(Z); }
};

static_assert(offsetof(LASpoint, intensity) == 12 &&
                  offsetof(LASpoint, extended_classification) == 16,
              "LASpoint must start with the 16 bytes of a format 0-5 record");

namespace lasread::detail {

inline constexpr U8 kNoColour[6] = {};

// A format 0-5 record into `p`; rgbOffset 0 means the format has no colour. Branch-free: the
// colour comes from zeros when there is none.
inline void UnpackPlainRecord(const U8* record, U32 rgbOffset, LASpoint& p) {
    const U8* colour = rgbOffset ? record + rgbOffset : kNoColour;
    std::memcpy(static_cast<void*>(&p), record, 16);
    std::memcpy(p.rgb, colour, sizeof p.rgb);
}

}  // namespace lasread::detail
