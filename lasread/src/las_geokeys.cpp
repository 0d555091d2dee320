// SPDX-License-Identifier: MIT
#include "lasread/las_geokeys.h"

#include <algorithm>
#include <optional>

namespace lasread {
namespace {

constexpr U16 kGeoKeyDirectoryId = 34735;
constexpr U16 kGeographicTypeKey = 2048;
constexpr U16 kGeodeticDatumKey = 2050;
constexpr U16 kProjectedTypeKey = 3072;
// Projected system codes; 32767 is "user-defined" and names no system.
constexpr U16 kFirstProjectedCode = 1024;
constexpr U16 kLastProjectedCode = 32766;

}  // namespace

U16 GeoKeyCode(const LASheader& header) {
    // 16-bit words: version, revision, minor revision, key count, then four words per key
    // (id, location, count, value).
    const LASvlr* vlr = header.get_vlr("LASF_Projection", kGeoKeyDirectoryId);
    if (!vlr || !vlr->data || vlr->record_length_after_header < 8) return 0;
    const U8* bytes = vlr->data;
    auto word = [bytes](int i) { return static_cast<U16>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    const int keys = std::min<int>(word(3), (vlr->record_length_after_header / 2 - 4) / 4);
    std::optional<U16> geographic, datum, projected;  // the first key of each
    for (int k = 0; k < keys; ++k) {
        const U16 id = word(4 + 4 * k), value = word(4 + 4 * k + 3);
        std::optional<U16>* slot = id == kGeographicTypeKey  ? &geographic
                                   : id == kGeodeticDatumKey ? &datum
                                   : id == kProjectedTypeKey ? &projected
                                                             : nullptr;
        if (slot && !*slot) *slot = value;
    }
    if (projected && *projected >= kFirstProjectedCode && *projected <= kLastProjectedCode)
        return *projected;
    U16 code = geographic.value_or(0);
    if (datum.value_or(0) != 0) code = *datum;
    if (code == 0) code = projected.value_or(0);
    return code;
}

}  // namespace lasread
