// SPDX-License-Identifier: MIT
#pragma once
// What a point-cloud object generates, as the host sees it when it evaluates the document.

#include <string>

#include "headless/host.h"

namespace app {

// "KIND COUNT": none, polygon, hair, spline, particles or emitter, and the generated points,
// guides or particles.
std::string GeneratedOutput(headless::Host& host, BaseObject* op);

}  // namespace app
