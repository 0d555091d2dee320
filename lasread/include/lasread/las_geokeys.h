// SPDX-License-Identifier: MIT
#pragma once
// The coordinate-system code a LAS file's GeoKey directory gives (the "LASF_Projection" VLR,
// record 34735): one rule for every reader of it, the import and the tools that explain it.

#include "lasread/las_header.h"

namespace lasread {

// 0 without a directory or a code. A projected coordinate system (key 3072) with a code from
// 1024 to 32766 comes first, since the file's coordinates are in that system; otherwise the
// first geographic type (2048), replaced by a non-zero geodetic datum (2050), and when that
// leaves 0, the projected key's value. The first key of each id counts, and only the keys the
// record really holds, whatever its key count says.
U16 GeoKeyCode(const LASheader& header);

}  // namespace lasread
