// SPDX-License-Identifier: MIT
#pragma once

// The module's version, shown at start and on the preferences page.
inline constexpr const char kModuleVersion[] = "1.44";
