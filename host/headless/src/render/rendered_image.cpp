// SPDX-License-Identifier: MIT
#include "headless/rendered_image.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "colour/srgb_curve.h"

namespace headless {

std::vector<std::uint8_t> RenderedImage::ToRgb8() const {
    std::vector<std::uint8_t> out(colour.size());
    const std::size_t rows = height > 0 ? static_cast<std::size_t>(height) : 1;
    const std::size_t bands = std::min(static_cast<std::size_t>(std::max(threads, 1)), rows);
    // Band b holds rows [rows * b / bands, rows * (b + 1) / bands); the last one runs to the
    // end of the colours.
    const auto start = [&](std::size_t band) {
        return band == bands ? colour.size() : colour.size() / rows * (rows * band / bands);
    };
    const auto convert = [&](std::size_t first, std::size_t end) {
        const Float32* from = colour.data() + start(first);
        const Float32* const last = colour.data() + start(end);
        for (std::uint8_t* to = out.data() + start(first); from != last; ++from, ++to)
            *to = DisplayLevel(*from);
    };
    // The calling thread converts the first band, and the bands no thread could be started for.
    std::vector<std::thread> helpers;
    std::size_t band = 1;
    try {
        helpers.reserve(bands - 1);
        for (; band < bands; ++band) helpers.emplace_back(convert, band, band + 1);
    } catch (const std::exception&) {
    }
    convert(0, 1);
    convert(band, bands);
    for (std::thread& t : helpers) t.join();
    return out;
}

}  // namespace headless
