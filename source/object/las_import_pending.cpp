// SPDX-License-Identifier: MIT
// Stand-in until the LAS and LAZ import lands: every LAS or LAZ file yields no points.

#include "object/las_import.h"

LoadedPoint* LoadLasFile(const char*, Int32& count, Float, GeoFrame&, Int32, Int32) {
    count = 0;
    return nullptr;
}
