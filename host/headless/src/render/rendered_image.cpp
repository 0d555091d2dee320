// SPDX-License-Identifier: MIT
#include "headless/rendered_image.h"

#include <cmath>

namespace headless {
namespace {

std::uint8_t Level(Float c) {
    if (!(c > 0.0)) return 0;
    if (c >= 1.0) return 255;
    return static_cast<std::uint8_t>(std::lround(c * 255.0));
}

}  // namespace

std::vector<std::uint8_t> RenderedImage::ToRgb8() const {
    std::vector<std::uint8_t> out(colour.size());
    for (std::size_t k = 0; k < colour.size(); ++k) out[k] = Level(colour[k]);
    return out;
}

}  // namespace headless
