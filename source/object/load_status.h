// SPDX-License-Identifier: MIT
#pragma once
// Status-bar texts of the point loaders and the ASC export.

#include "api/host_types.h"

void ShowLoadPercent(Int32 percent);
// "Loading : " done " of " total
void ShowLoadProgress(Int64 done, Int64 total);
void ClearLoadStatus();
