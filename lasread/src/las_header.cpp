// SPDX-License-Identifier: MIT
#include "lasread/las_header.h"

#include <cstring>

using namespace lasread;

const LASvlr* LASheader::get_vlr(const char* user_id, U16 record_id) const {
    if (!user_id) return nullptr;
    // Up to the first NUL: writers differ in what they leave after it.
    for (const LASvlr& vlr : vlrs_) {
        // strncmp stops at the first NUL or after sizeof vlr.user_id bytes, so a user id that
        // fills its field is still compared in bounds. The first match in the order added wins.
        if (vlr.record_id == record_id &&
            std::strncmp(vlr.user_id, user_id, sizeof vlr.user_id) == 0)
            return &vlr;
    }
    return nullptr;
}

U64 LASheader::get_point_count() const {
    // The 64-bit count is read only from a 1.4 or later header long enough to hold it; a zero
    // there falls back to the 32-bit count.
    bool hasExtendedCount = version_major == 1 && version_minor >= 4 && header_size >= 375;
    if (hasExtendedCount && extended_number_of_point_records != 0)
        return extended_number_of_point_records;
    return number_of_point_records;
}

void LASheader::add_vlr(const LASvlr& vlr, const U8* data) {
    // The payload is copied into vlrData_, and data is pointed at that copy after the push. An
    // empty payload gives null.
    vlrData_.emplace_back(data, data + vlr.record_length_after_header);
    vlrs_.push_back(vlr);
    vlrs_.back().data = vlrData_.back().empty() ? nullptr : vlrData_.back().data();
}
