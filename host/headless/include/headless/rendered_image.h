// SPDX-License-Identifier: MIT
#pragma once
// The picture a render leaves: every pixel's colour in linear light, as the scene's colours
// are; only the picture written out is in display values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include "api/host_types.h"

namespace headless {

// Storage that starts out zero without being written: calloc leaves a large block's fresh
// pages to the kernel, so a frame's memory is first touched by the render threads that write
// its rows, not zeroed by one thread before they start. An element made without a value is
// not written at all: in a new block it is zero, but one that reuses a vector's spare
// capacity (a resize after a shrink) keeps what was there.
template <class T>
struct ZeroedAllocator {
    static_assert(std::is_arithmetic_v<T>, "only for numbers, whose zero bytes are zero");
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    constexpr ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (void* p = std::calloc(n ? n : 1, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U>
    void construct(U*) noexcept {}

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) noexcept { return true; }
};

struct RenderedImage {
    using Colours = std::vector<Float32, ZeroedAllocator<Float32>>;

    Int32 width = 0;
    Int32 height = 0;
    // Rows top first, red, green and blue of each pixel, linear and not clamped. Single
    // precision keeps a frame at twelve bytes a pixel.
    Colours colour;
    // Threads that ToRgb8 may use (the render's own count).
    Int32 threads = 1;

    Vector At(Int32 x, Int32 y) const {
        const Float32* c = &colour[Index(x, y)];
        return Vector(c[0], c[1], c[2]);
    }
    void Set(Int32 x, Int32 y, const Vector& c) {
        Float32* out = &colour[Index(x, y)];
        out[0] = static_cast<Float32>(c.x);
        out[1] = static_cast<Float32>(c.y);
        out[2] = static_cast<Float32>(c.z);
    }
    // 8-bit RGB rows for an image file, in display values: each channel through the sRGB
    // curve, rounded, and held to [0, 255]. Bands of rows convert on up to `threads` threads,
    // the calling one among them.
    std::vector<std::uint8_t> ToRgb8() const;

  private:
    std::size_t Index(Int32 x, Int32 y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               3;
    }
};

}  // namespace headless
