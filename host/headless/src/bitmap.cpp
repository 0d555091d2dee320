// SPDX-License-Identifier: MIT
// Bitmaps from a module's resource folder (TIFF), read with libtiff.

#include "bitmap.h"

#include <tiffio.h>
#include <unistd.h>

#include <vector>

#include "regular_file.h"

namespace headless {
namespace {

struct Bitmap {
    bool loaded = false;
};

// Decodes the whole image into a scratch buffer only to learn whether libtiff can read it. The
// pixels are then dropped, so success is the only result kept.
Bool LoadBitmapFile(const char* path) {
    if (!path) return false;
    // With null handlers libtiff prints nothing, and a failure shows only in the return values
    // checked below.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    const int fd = OpenRegularFile(path, nullptr);  // a pipe in the icon's place cannot hang
    if (fd < 0) return false;
    TIFF* tif = TIFFFdOpen(fd, path, "r");  // TIFFClose closes fd
    if (!tif) return close(fd), false;
    uint32_t width = 0, height = 0;
    // The 4096 limit caps the buffer below at 4096 x 4096 x 4 bytes, which is 64 MiB, and it is
    // checked before anything is allocated.
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
              TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 && width > 0 && height > 0 &&
              width <= 4096 && height <= 4096;
    if (ok) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        ok = TIFFReadRGBAImage(tif, width, height, pixels.data(), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace

BaseBitmap* BitmapAlloc() {
    return reinterpret_cast<BaseBitmap*>(new Bitmap);
}
void BitmapFree(BaseBitmap* b) {
    delete reinterpret_cast<Bitmap*>(b);
}

Bool BitmapLoad(BaseBitmap* b, const char* path) {
    if (!b) return false;
    // The flag is stored and returned, so a failed load also clears any earlier success.
    reinterpret_cast<Bitmap*>(b)->loaded = LoadBitmapFile(path);
    return reinterpret_cast<Bitmap*>(b)->loaded;
}

}  // namespace headless
