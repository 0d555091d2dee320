// SPDX-License-Identifier: MIT
#pragma once
// The table's modelling part: object arrays, the modelling command "current state to
// object", deformed copies, and the spline length measurer (spline_length.h).

#include "api/host_table.h"

namespace headless {

HostModelingApi ModelingApi();

}  // namespace headless
