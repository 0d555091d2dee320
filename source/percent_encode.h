// SPDX-License-Identifier: MIT
#pragma once
// Percent-encoding of one URL query value (RFC 3986).

#include "sdk/text.h"

// Every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~) becomes %XX in upper-case hex.
String PercentEncode(const String& value);
