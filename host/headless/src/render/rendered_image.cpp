// SPDX-License-Identifier: MIT
#include "headless/rendered_image.h"

#include "colour/srgb_curve.h"

namespace headless {

std::vector<std::uint8_t> RenderedImage::ToRgb8() const {
    std::vector<std::uint8_t> out(colour.size());
    for (std::size_t k = 0; k < colour.size(); ++k) out[k] = DisplayLevel(colour[k]);
    return out;
}

}  // namespace headless
