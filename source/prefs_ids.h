// SPDX-License-Identifier: MIT
#pragma once
// The module's preferences: a sub-container of the host's world preferences under the
// preferences page's plug-in id, and the entries kept in it.

#include "api/host_types.h"

inline constexpr Int32 ID_PREFS_PAGE = 1037080;

// String: the customer's order reference, which the update check sends. A customer
// identifier: never printed.
inline constexpr Int32 PREFS_ORDER_REFERENCE = 1000;
// String: the version text the preferences page shows.
inline constexpr Int32 PREFS_VERSION = 1002;
// String: scheme and host of the geometry service the geo-reference lookup asks; an empty
// text turns the lookup off.
inline constexpr Int32 PREFS_GEO_SERVICE = 1010;
// String: scheme and host of the update service; an empty text turns the update check off.
inline constexpr Int32 PREFS_UPDATE_SERVICE = 1011;
