// SPDX-License-Identifier: MIT
// PNG writing and reading through libpng's simplified API.

#include "headless/png_image.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "regular_file.h"

namespace headless {
namespace {

// Rejects non-positive sizes and channel counts other than 3 or 4. It keeps width * channels *
// height within int range by dividing rather than multiplying, so the test cannot overflow itself.
// Example: 1000 x 1000 x 4 gives 4000 <= 2147483647 / 1000 = 2147483, which passes.
bool ValidSize(int width, int height, int channels) {
    return width > 0 && height > 0 && (channels == 3 || channels == 4) &&
           static_cast<std::int64_t>(width) * channels <= 0x7fffffff / height;
}

}  // namespace

// Writes 8-bit interleaved pixels whose rows are packed at width * channels bytes. On every
// failure it sets *error, which must not be null, and no file is left at path once one was opened.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
              int channels, std::string* error) {
    // Null pixels or a bad size fail before any file is opened or truncated.
    if (!pixels || !ValidSize(width, height, channels))
        return *error = path + ": not an image of " + std::to_string(width) + " x " +
                        std::to_string(height) + " x " + std::to_string(channels),
               false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The simplified API needs the structure zeroed and its version set before any call.
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The file named, never a link there; a caller that replaces a file names a temporary one
    // and renames it once this returns (brumovis's OutputFile), so there is one such path.
    std::string what;
    // O_NOFOLLOW makes the open fail on a symbolic link. The helper's own reason lands in what,
    // and errno is used only when what stays empty.
    const int fd = OpenRegularFileToWrite(path, O_CREAT | O_TRUNC | O_NOFOLLOW, &what);
    // fdopen hands the descriptor to the FILE, so after success only fclose closes it; if fdopen
    // fails, the descriptor is closed by hand below.
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        *error = path + ": cannot be written: " + (what.empty() ? std::strerror(errno) : what);
        if (fd >= 0) close(fd);
        return false;
    }
    // A positive row stride of width * channels means the first row in memory is the top of the
    // image. ValidSize has already checked that this product fits an int.
    const bool written =
        png_image_write_to_stdio(&image, file, 0, pixels, width * channels, nullptr) != 0;
    // A write the file refused (a full disk, the file-size limit) left its cause in errno.
    int cause = !written && std::ferror(file) ? errno : 0;
    // A close that fails to flush buffered data also counts as a failed write, with its own errno.
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) cause = errno;
    // The message prefers an errno cause, then libpng's own message, then a plain fallback.
    if (!written || !closed) {
        *error = path + ": " +
                 (cause              ? std::string("cannot be written: ") + std::strerror(cause)
                  : image.message[0] ? image.message
                                     : "cannot be written");
        png_image_free(&image);
        // The partly written file is removed so that no truncated PNG stays at path.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// The buffer must hold exactly width * height * channels bytes, for example 18 for 2 x 3 x 3.
// ValidSize runs first so that the size_t product is of positive values only.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width,
              int height, int channels, std::string* error) {
    if (!ValidSize(width, height, channels) ||
        pixels.size() != static_cast<size_t>(width) * height * channels)
        return *error = path + ": the pixels do not match the image size", false;
    return WritePng(path, pixels.data(), width, height, channels, error);
}

// Reads any PNG and converts it to 8-bit RGB, or to RGBA only when the file has alpha. Width and
// height are set only on success.
bool ReadPng(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
             int* channels, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return *error = path + ": " + image.message, false;
    *channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    // Setting the format asks libpng to convert palette, grey and 16-bit images into this layout
    // while reading.
    image.format = *channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // With the format set, PNG_IMAGE_SIZE is the packed row bytes times the height. Stride 0 in
    // the finish call means that same packed stride.
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

}  // namespace headless
