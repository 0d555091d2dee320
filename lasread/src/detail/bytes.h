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
inline T Load(const U8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void Store(U8* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// X, Y, Z and intensity: the first 14 bytes of every point record, POINT10 and POINT14 alike.
struct PointPrefix {
    I32 x = 0, y = 0, z = 0;
    U16 intensity = 0;

    void LoadPrefix(const U8* p) {
        x = Load<I32>(p);
        y = Load<I32>(p + 4);
        z = Load<I32>(p + 8);
        intensity = Load<U16>(p + 12);
    }
    void StorePrefix(U8* p) const {
        Store(p, x);
        Store(p + 4, y);
        Store(p + 8, z);
        Store(p + 12, intensity);
    }
};

}  // namespace lasread::detail
