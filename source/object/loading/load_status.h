// SPDX-License-Identifier: MIT
#pragma once
// Status-bar texts of the point loaders and the ASC export.

#include "api/host_types.h"
#include "sdk/text.h"

void ShowLoadPercent(Int32 percent);
// "Loading : " done " of " total
void ShowLoadProgress(Int64 done, Int64 total);
void ClearLoadStatus();
// "Not enough memory to load " path: the load of that file was given up.
void ShowLoadOutOfMemory(const String& path);
