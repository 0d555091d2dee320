// SPDX-License-Identifier: MIT
#pragma once
// The sRGB curve between linear light and display values (IEC 61966-2-1). The host's colour
// conversion applies it, and every picture it writes (views and renders) is in display values.

#include <cstdint>

#include "api/host_types.h"

namespace headless {

Float SrgbFromLinear(Float c);
Float LinearFromSrgb(Float c);

// The 8-bit display level of a linear value: 255 x SrgbFromLinear(c), rounded; 0 at or below
// 0 (and for NaN), 255 from 1 on. Exactly that, through a table of the levels' thresholds.
std::uint8_t DisplayLevel(Float c);

}  // namespace headless
