// SPDX-License-Identifier: MIT
#pragma once
// Test controls of the host's libraries (gradient 1000480, spline curve 1009059).

#include <set>

#include "api/host_types.h"

namespace headless {

class Host;

struct LibraryControl {
    std::set<Int32> missing;          // library ids the host pretends not to have
    bool failGradientRender = false;  // refuse every gradient render preparation
};

void SetLibraryMissing(Host& host, Int32 id, bool missing);
void FailGradientRender(Host& host, bool fail);
// Render preparations of a gradient (container value) not yet ended.
Int32 GradientPreparations(const void* gradient);

}  // namespace headless
