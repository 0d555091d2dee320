// SPDX-License-Identifier: MIT
#pragma once
// A colour curve tabulated over the 65536 values k / 65535.0 a 16-bit colour word gives.
// Point colours reach the host's colour conversion in that form, one call per point; the
// table answers them with the curve's own results, bit for bit, and leaves every other
// value to the curve.

#include <bit>
#include <cstdint>
#include <vector>

#include "api/host_types.h"

namespace headless {

class WordCurveTable {
  public:
    using Curve = Float (*)(Float);
    explicit WordCurveTable(Curve curve);

    Float operator()(Float c) const {
        const Float scaled = c * 65535.0;
        if (scaled >= 0.0 && scaled <= 65535.0) {
            const auto k = static_cast<unsigned>(scaled + 0.5);
            // Bit for bit, so that -0.0 goes to the curve as well.
            if (std::bit_cast<std::uint64_t>(static_cast<Float>(k) / 65535.0) ==
                std::bit_cast<std::uint64_t>(c))
                return values_[k];
        }
        return curve_(c);
    }

  private:
    Curve curve_;
    std::vector<Float> values_;
};

}  // namespace headless
