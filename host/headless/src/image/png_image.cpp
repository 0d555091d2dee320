// SPDX-License-Identifier: MIT
// 8-bit RGB and RGBA PNG files through libpng's simplified interface.

#include "headless/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace headless {

bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
              int channels, std::string* error) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        if (error) *error = "not an 8-bit RGB or RGBA image";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Written beside the target and renamed, so a failed write leaves no partial file.
    const std::string partial = path + ".partial";
    if (!png_image_write_to_file(&image, partial.c_str(), 0, pixels, 0, nullptr) ||
        std::rename(partial.c_str(), path.c_str()) != 0) {
        if (error) *error = image.message[0] ? image.message : "cannot write " + path;
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width,
              int height, int channels, std::string* error) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) *
                             static_cast<size_t>(channels)) {
        if (error) *error = "the pixels do not fit the image size";
        return false;
    }
    return WritePng(path, pixels.data(), width, height, channels, error);
}

bool ReadPng(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
             int* channels, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message;
        return false;
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        if (error) *error = image.message;
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    *channels = alpha ? 4 : 3;
    return true;
}

}  // namespace headless
