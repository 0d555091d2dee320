// SPDX-License-Identifier: MIT
#pragma once
// Where the module's web services are: settings in the module's world preferences, each
// with a public default.

#include "sdk/text.h"

// The text stored under entry of the module's preferences, or fallback when no text is
// stored there. Reading creates nothing.
String ServiceAddress(Int32 entry, const char* fallback);
