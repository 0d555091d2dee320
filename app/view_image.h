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

bool WriteViewImage(headless::Host& host, BaseDocument* doc, const std::string& path, int width,
                    int height, ViewImage* drawn, std::string* error);

}  // namespace app
