// SPDX-License-Identifier: MIT
#include "colour/srgb_curve.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace headless {
namespace {

int RoundedLevel(Float display) {
    if (!(display > 0.0)) return 0;
    if (display >= 1.0) return 255;
    return static_cast<int>(std::lround(display * 255.0));
}

// The least linear value whose display level is at least level, found among the doubles of
// [0, 1] by bisection (the bit patterns of non-negative doubles are in their order, and the
// curve rises).
Float Threshold(int level) {
    std::uint64_t low = 0, high = std::bit_cast<std::uint64_t>(1.0);
    while (low < high) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (RoundedLevel(SrgbFromLinear(std::bit_cast<Float>(mid))) >= level)
            high = mid;
        else
            low = mid + 1;
    }
    return std::bit_cast<Float>(low);
}

// thresholds[k] is where level k + 1 begins.
std::array<Float, 255> MakeThresholds() {
    std::array<Float, 255> t{};
    for (int k = 0; k < 255; ++k) t[static_cast<std::size_t>(k)] = Threshold(k + 1);
    return t;
}

}  // namespace

Float SrgbFromLinear(Float c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Float LinearFromSrgb(Float c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t DisplayLevel(Float c) {
    static const std::array<Float, 255> thresholds = MakeThresholds();
    if (!(c > 0.0)) return 0;
    return static_cast<std::uint8_t>(std::upper_bound(thresholds.begin(), thresholds.end(), c) -
                                     thresholds.begin());
}

}  // namespace headless
