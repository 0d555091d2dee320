// SPDX-License-Identifier: MIT
#pragma once
// Little-endian loads and stores on record bytes (LAS files are little-endian throughout).

#include <bit>
#include <cstring>

#include "lasread/las_types.h"

namespace lasread::detail {

static_assert(std::endian::native == std::endian::little,
              "record layouts assume a little-endian host");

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

// X, Y, Z and intensity: the first 14 bytes of every point record, POINT10 and POINT14 alike.
struct PointPrefix {
    I32 x = 0, y = 0, z = 0;
    U16 intensity = 0;

    void loadPrefix(const U8* p) {
        x = load<I32>(p);
        y = load<I32>(p + 4);
        z = load<I32>(p + 8);
        intensity = load<U16>(p + 12);
    }
    void storePrefix(U8* p) const {
        store(p, x);
        store(p + 4, y);
        store(p + 8, z);
        store(p + 12, intensity);
    }
};

}  // namespace lasread::detail
