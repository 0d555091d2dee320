// SPDX-License-Identifier: MIT
#pragma once
// The table's clone part: the link translator, copies made through it, and the render
// preparation of shader nodes (materials.h).

#include "api/host_table.h"

namespace headless {

HostCloneApi CloneApi();

}  // namespace headless
