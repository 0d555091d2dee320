// SPDX-License-Identifier: MIT
#pragma once
// The C runtime's number conversions as the text loaders use them: strtod for reals and a
// base-10 strtol held to a 32-bit long for integers. Plain decimal text takes a faster path
// with the same value and end; anything else is handed to the C runtime itself.

#include "api/host_types.h"

// Whether reals may take the fast path: the current numeric locale's decimal point is '.'.
Bool FastRealsAllowed();

// Reads a real at text exactly as strtod does. *end receives where the reading stopped:
// text itself when nothing could be read. fast: the answer of FastRealsAllowed.
Float ReadReal(const char* text, const char** end, Bool fast);

// Reads a base-10 integer at text as strtol with a 32-bit long would: out-of-range values
// saturate to the Int32 range. *end as for ReadReal.
Int32 ReadInteger(const char* text, const char** end);

// The low 16 bits, as a colour field keeps them (70000 → 4464, -1 → 65535).
inline UInt16 Low16(Int32 v) {
    return static_cast<UInt16>(static_cast<UInt32>(v) & 0xffffu);
}
