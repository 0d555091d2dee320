// SPDX-License-Identifier: MIT
#pragma once
// The host's number-text conversions and colour-space conversion.

#include "api/host_table.h"

namespace headless {

// Digits after the point when the caller asks for the default.
constexpr Int32 kDefaultRealDigits = 3;

Int32 RealToText(Float v, Int32 digitsBefore, Int32 digitsAfter, Bool exponent, char fill,
                 char* out, Int32 capacity);
// The whole text (blanks around it allowed) must be a number; otherwise 0 and error.
Float TextToReal(const char* text, Bool* error);
Int32 TextToInt32(const char* text, Bool* error);

// Mode 1: linear to sRGB; mode 2: sRGB to linear; other modes change nothing.
Vector TransformColour(const Vector& c, Int32 mode);

// The table's number-text calls, and its render part: the colour-space conversion.
HostTextApi TextApi();
HostRenderApi RenderApi();

}  // namespace headless
