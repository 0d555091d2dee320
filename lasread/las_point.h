// SPDX-License-Identifier: MIT
#pragma once
// The current point of a LASreader, with LASlib's member names. Only the fields the import and
// lasdump use are unpacked from the record.

#include "lasread/las_header.h"
#include "lasread/las_types.h"

class LASpoint {
public:
    lasread::I32 X = 0, Y = 0, Z = 0;  // quantized; see get_x()
    lasread::U16 intensity = 0;
    // Formats 0-5: the low 5 bits of the classification byte; formats 6-10: the whole byte.
    lasread::U8 classification = 0;
    lasread::U8 scan_direction_flag = 0;  // 0 or 1
    lasread::U8 withheld_flag = 0;        // 0 or 1; LAS 1.0 called it "deleted"
    lasread::U16 rgb[3] = {};             // as stored; 0 when the format has no colour
    lasread::BOOL have_rgb = lasread::FALSE;
    const LASquantizer* quantizer = nullptr;  // the reader's header; set by the reader

    lasread::U8 get_classification() const { return classification; }
    lasread::U8 get_scan_direction_flag() const { return scan_direction_flag; }
    lasread::U8 get_deleted_flag() const { return withheld_flag; }
    lasread::F64 get_x() const { return quantizer->get_x(X); }
    lasread::F64 get_y() const { return quantizer->get_y(Y); }
    lasread::F64 get_z() const { return quantizer->get_z(Z); }
};
