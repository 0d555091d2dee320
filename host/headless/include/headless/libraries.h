// SPDX-License-Identifier: MIT
#pragma once
// Test controls of the host's libraries (gradient 1000480, spline curve 1009059).

#include "api/host_types.h"

namespace headless {

void SetLibraryMissing(Int32 id, bool missing);
void FailGradientRender(bool fail);
// Render preparations of a gradient (container value) not yet ended.
Int32 GradientPreparations(const void* gradient);

}  // namespace headless
