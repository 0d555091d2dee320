// SPDX-License-Identifier: MIT
// PNG writing and reading through libpng's simplified API; the file is written under a
// scratch name and renamed, so a failed write never leaves a truncated image.

#include "headless/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace headless {
namespace {

bool ValidSize(int width, int height, int channels) {
    return width > 0 && height > 0 && (channels == 3 || channels == 4) &&
           static_cast<std::int64_t>(width) * channels <= 0x7fffffff / height;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
              int channels, std::string* error) {
    if (!pixels || !ValidSize(width, height, channels))
        return *error = path + ": not an image of " + std::to_string(width) + " x " +
                        std::to_string(height) + " x " + std::to_string(channels),
               false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::string partial = path + ".partial";
    bool written =
        png_image_write_to_file(&image, partial.c_str(), 0, pixels, width * channels, nullptr) != 0;
    if (!written) {
        *error = path + ": " + (image.message[0] ? image.message : "cannot be written");
        png_image_free(&image);
        std::remove(partial.c_str());
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return *error = path + ": cannot be written", false;
    }
    return true;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width,
              int height, int channels, std::string* error) {
    if (!ValidSize(width, height, channels) ||
        pixels.size() != static_cast<size_t>(width) * height * channels)
        return *error = path + ": the pixels do not match the image size", false;
    return WritePng(path, pixels.data(), width, height, channels, error);
}

bool ReadPng(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
             int* channels, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return *error = path + ": " + image.message, false;
    *channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    image.format = *channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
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
