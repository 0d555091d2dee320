// SPDX-License-Identifier: MIT
#pragma once
// Little-endian loads and stores on record bytes (LAS files are little-endian throughout).

#include <bit>
#include <cstring>

#include "lasread/las_types.h"

namespace lasread::detail {

static_assert(std::endian::native == std::endian::little, "record layouts assume a little-endian host");

template <typename T>
inline T load(const U8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void store(U8* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace lasread::detail
