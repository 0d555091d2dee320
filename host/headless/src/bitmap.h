// SPDX-License-Identifier: MIT
#pragma once
// Bitmaps from a module's resource folder (TIFF): the table's bitmap calls.

#include "api/host_table.h"

namespace headless {

BaseBitmap* BitmapAlloc();
void BitmapFree(BaseBitmap* b);
// Whether path is a TIFF file libtiff reads whole, of at most 4096 x 4096 pixels.
Bool BitmapLoad(BaseBitmap* b, const char* path);

}  // namespace headless
