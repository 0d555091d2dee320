// SPDX-License-Identifier: MIT
#pragma once
// How many points the outputs and point queries take: the first floor(total x fraction).

#include <cmath>

#include "api/host_types.h"

// floor(total x fraction), held to [0, total]: arrays filled with that many points are not
// cleared, so an entry past the stored points would be left uninitialised.
inline Int32 FractionCount(Int32 total, Float fraction) {
    Float wanted = std::floor(static_cast<Float>(total) * fraction);
    if (!(wanted > 0.0) || total <= 0) return 0;
    return wanted >= total ? total : static_cast<Int32>(wanted);
}
