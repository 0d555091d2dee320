// SPDX-License-Identifier: MIT
#pragma once
// A scene's objects drawn in a headless GL view, from the scene's camera or from one that
// frames the objects, written as an RGB PNG.

#include <string>

#include "headless/host.h"

namespace app {

struct ViewImage {
    bool boxOnScreen = false;  // where the objects' box landed, in pixels
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Image sizes on the command line: WIDTHxHEIGHT, each side 1 to kLargestImageSide.
inline constexpr int kLargestImageSide = 8192;
inline constexpr char kImageSizeRule[] = "WxH (1 to 8192 each)";  // what --size takes
bool ParseImageSize(const std::string& text, int* width, int* height);

bool WriteViewImage(headless::Host& host, BaseDocument* doc, const std::string& path, int width,
                    int height, ViewImage* drawn, std::string* error);

}  // namespace app
