// SPDX-License-Identifier: MIT
#include "colour/word_curve_table.h"

namespace headless {

// Entry k is curve(k / 65535.0), the same quotient that operator() matches inputs against.
WordCurveTable::WordCurveTable(Curve curve) : curve_(curve), values_(65536) {
    for (unsigned k = 0; k < values_.size(); ++k)
        values_[k] = curve(static_cast<Float>(k) / 65535.0);
}

}  // namespace headless
