// SPDX-License-Identifier: MIT
#pragma once
// The module's preferences: a sub-container of the host's world preferences under the
// preferences page's plug-in id, and the entries kept in it.

#include "api/host_types.h"

inline constexpr Int32 ID_PREFS_PAGE = 1037080;

// String: scheme and host of the geometry service the geo-reference lookup asks; an empty
// text turns the lookup off.
inline constexpr Int32 PREFS_GEO_SERVICE = 1010;
