// SPDX-License-Identifier: MIT
#pragma once
// The picture a render leaves: every pixel's colour, and what its first camera ray hit.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/host_types.h"

namespace headless {

struct PixelSurface {
    bool hit = false;  // false: the ray left the scene (background)
    Vector point;
    Vector normal;  // facing the camera
    Float distance = 0.0;
    Vector colour;  // the surface's shaded colour, before any volume
};

struct RenderedImage {
    Int32 width = 0;
    Int32 height = 0;
    std::vector<Vector> colour;         // rows top first, linear, not clamped
    std::vector<PixelSurface> surface;  // the same order

    const Vector& At(Int32 x, Int32 y) const { return colour[static_cast<size_t>(y) * width + x]; }
    // 8-bit RGB rows for an image file: each channel clamped to [0, 1] and rounded.
    std::vector<std::uint8_t> ToRgb8() const;
};

}  // namespace headless
