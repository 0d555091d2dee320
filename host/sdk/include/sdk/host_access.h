// SPDX-License-Identifier: MIT
#pragma once
// The host's function table as the module sees it: set once by c4d_main at set-up.

#include "api/host_table.h"

extern const HostTable* g_hostTable;

inline const HostTable& Host() {
    return *g_hostTable;
}
