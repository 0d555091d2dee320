// SPDX-License-Identifier: MIT
#pragma once
// PNG files of 8-bit RGB or RGBA images (libpng), for views and rendered frames.

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

// Rows top first, each width x channels bytes with no padding; channels is 3 (RGB) or
// 4 (RGBA). False with a reason when the image does not fit its size or the file cannot be
// written (a link at path is not followed); a file that failed part-way is removed. The file
// is written where it is named: to replace one whole, name a temporary file and rename it.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
              int channels, std::string* error);

// The same for a whole buffer (its size must be width x height x channels).
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width,
              int height, int channels, std::string* error);

// Reads an 8-bit RGB or RGBA PNG back (tests compare what was written).
bool ReadPng(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
             int* channels, std::string* error);

}  // namespace headless
