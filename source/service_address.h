// SPDX-License-Identifier: MIT
#pragma once
// Where the module's web services are: settings in the module's world preferences, each
// with its default (the geometry service a public one; the update service none, which
// leaves the check off).

#include "sdk/text.h"

// The text stored under entry of the module's preferences, or fallback when no text is
// stored there. Reading creates nothing.
String ServiceAddress(Int32 entry, const char* fallback);
