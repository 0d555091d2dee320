// SPDX-License-Identifier: MIT
#pragma once
// The fixed-width names LASlib users write (U8 ... F64, BOOL), kept inside namespace lasread so
// they cannot collide with other layers' short type names.

#include <cstdint>

namespace lasread {

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using I8 = std::int8_t;
using I16 = std::int16_t;
using I32 = std::int32_t;
using I64 = std::int64_t;
using F32 = float;
using F64 = double;
using BOOL = int;  // LASlib's BOOL is an int, not bool

// Guarded: some platform headers define TRUE/FALSE as macros, which serve just as well.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

}  // namespace lasread
