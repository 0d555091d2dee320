// SPDX-License-Identifier: MIT
#pragma once
// Where the fields the reader exposes sit in a point record of each format, and the unpacking
// of a record into a LASpoint (the per-point hot path for plain LAS).

#include <cstring>

#include "detail/bytes.h"
#include "lasread/las_point.h"

namespace lasread::detail {

inline constexpr U16 kStandardRecordLength[11] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

struct PointLayout {
    bool extended = false;  // formats 6-10: flags in byte 15, classification byte 16
    U32 rgbOffset = 0;      // 0: no colour

    static PointLayout ForFormat(U8 format) {
        PointLayout l;
        l.extended = format >= 6;
        switch (format) {
            case 2:
                l.rgbOffset = 20;
                break;
            case 3:
            case 5:
                l.rgbOffset = 28;
                break;
            case 7:
            case 8:
            case 10:
                l.rgbOffset = 30;
                break;
            default:
                break;
        }
        return l;
    }

    void Unpack(const U8* rec, LASpoint& p) const {
        if (!extended) return UnpackPlainRecord(rec, rgbOffset, p);
        std::memcpy(&p.X, rec, 12);
        std::memcpy(&p.intensity, rec + 12, 2);
        p.scan_direction_flag = (rec[15] >> 6) & 1;
        p.withheld_flag = (rec[15] >> 2) & 1;
        p.extended_classification = rec[16];
        if (rgbOffset) std::memcpy(p.rgb, rec + rgbOffset, sizeof p.rgb);
    }
};

}  // namespace lasread::detail
