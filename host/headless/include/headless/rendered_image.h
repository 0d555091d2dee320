// SPDX-License-Identifier: MIT
#pragma once
// The picture a render leaves: every pixel's colour in linear light, as the scene's colours
// are; only the picture written out is in display values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/host_types.h"

namespace headless {

struct RenderedImage {
    Int32 width = 0;
    Int32 height = 0;
    // Rows top first, red, green and blue of each pixel, linear and not clamped. Single
    // precision keeps a frame at twelve bytes a pixel.
    std::vector<Float32> colour;

    Vector At(Int32 x, Int32 y) const {
        const Float32* c = &colour[Index(x, y)];
        return Vector(c[0], c[1], c[2]);
    }
    void Set(Int32 x, Int32 y, const Vector& c) {
        Float32* out = &colour[Index(x, y)];
        out[0] = static_cast<Float32>(c.x);
        out[1] = static_cast<Float32>(c.y);
        out[2] = static_cast<Float32>(c.z);
    }
    // 8-bit RGB rows for an image file, in display values: each channel through the sRGB
    // curve, rounded, and held to [0, 255].
    std::vector<std::uint8_t> ToRgb8() const;

  private:
    std::size_t Index(Int32 x, Int32 y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               3;
    }
};

}  // namespace headless
