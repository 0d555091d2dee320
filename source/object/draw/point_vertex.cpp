// SPDX-License-Identifier: MIT
#include "object/draw/point_vertex.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mapped_walk.h"

// The per-run work is inlined into one function that is built three times on x86-64 with
// GCC or Clang: for AVX-512 (x86-64-v4), for AVX2 and for the baseline, chosen once at load.
// The module is built without fused multiply-add, so every operation rounds as in the
// baseline: the same bits on every machine. Sanitizer builds keep the baseline only: the
// loader runs the chooser before the sanitizer's runtime is set up.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRUMOVIS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRUMOVIS_SANITIZED 1
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#if defined(BRUMOVIS_SANITIZED)
#define BRUMOVIS_CLONES
#else
#define BRUMOVIS_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#define BRUMOVIS_INLINE __attribute__((always_inline)) inline
#define BRUMOVIS_UNROLL _Pragma("GCC unroll 6")
#else
#define BRUMOVIS_UNROLL
#define BRUMOVIS_CLONES
#define BRUMOVIS_INLINE inline
#endif

namespace {

using FloatLanes = DisplayLanes::Floats;
using RealLanes = Float __attribute__((vector_size(32)));
using IntLanes = Int32 __attribute__((vector_size(16)));
using ChannelLanes = UInt16 __attribute__((vector_size(8)));

// c / 65535.0 in 64-bit reals, converted to float: for every one of the 65536 channel values
// c times the reciprocal rounds to the same float (the tests walk them all), and the product
// runs in vector lanes where the division would not.
constexpr Float kUnitChannel = 1.0 / 65535.0;

BRUMOVIS_INLINE Float32 UnitChannel(UInt16 c) {
    return static_cast<Float32>(c * kUnitChannel);
}

// Four channel values as floats from 0 to 1, widened through 32-bit integers, which convert
// to reals in one step.
BRUMOVIS_INLINE FloatLanes UnitChannels(const UInt16* c) {
    ChannelLanes v;
    std::memcpy(&v, c, sizeof v);
    RealLanes r = __builtin_convertvector(__builtin_convertvector(v, IntLanes), RealLanes);
    return __builtin_convertvector(r * kUnitChannel, FloatLanes);
}

BRUMOVIS_INLINE FloatLanes LoadLanes(const Float32* from) {
    FloatLanes v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// The box's corners in floats. Every position is a float, and so is every corner an
// earlier extension left, so the corners come out exactly as Extend makes them: a value
// replaces a bound only when it lies strictly beyond, so NaN never enters.
struct Bounds {
    Float32 lo[3], hi[3];

    void Widen(const Float32* p) {
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k];
            if (p[k] > hi[k]) hi[k] = p[k];
        }
    }
};

// Bounds in the lanes of DisplayLanes, four points at a time. Folded, they hold the same
// values as a walk point by point; only a zero could differ, in its sign, from the one the
// walk meets first, which FillRun settles.
struct LaneBounds {
    FloatLanes lo[3], hi[3];

    explicit LaneBounds(const Bounds& b) {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) {
                lo[j][k] = b.lo[(4 * j + k) % 3];
                hi[j][k] = b.hi[(4 * j + k) % 3];
            }
    }
    BRUMOVIS_INLINE void Widen(const FloatLanes p[3]) {
        BRUMOVIS_UNROLL
        for (int j = 0; j < 3; ++j) {
            lo[j] = p[j] < lo[j] ? p[j] : lo[j];
            hi[j] = p[j] > hi[j] ? p[j] : hi[j];
        }
    }
    BRUMOVIS_INLINE void FoldInto(Bounds& b) const {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) {
                int axis = (4 * j + k) % 3;
                if (lo[j][k] < b.lo[axis]) b.lo[axis] = lo[j][k];
                if (hi[j][k] > b.hi[axis]) b.hi[axis] = hi[j][k];
            }
    }
};

// How a block's positions are mapped, chosen once per block.
enum class Mapped { Stored, Plain, Checked };

// The positions of eight points in lanes, as DisplayLanes gives them.
template <Mapped M>
BRUMOVIS_INLINE void MapGroup(const DisplayMapping& mapping, const DisplayLanes& lanes,
                              const Float32* p, FloatLanes out[6]) {
    if constexpr (M == Mapped::Plain) {
        lanes.Map(p, out);
    } else if constexpr (M == Mapped::Stored) {
        BRUMOVIS_UNROLL
        for (int j = 0; j < 6; ++j) out[j] = LoadLanes(p + 4 * j);
    } else {
        Float32 mapped[24];
        for (int i = 0; i < 8; ++i) mapping.Map(p + 3 * i, mapped + 3 * i);
        for (int j = 0; j < 6; ++j) out[j] = LoadLanes(mapped + 4 * j);
    }
}

// 16 bytes to out, past the cache when streaming (out is then 16-byte aligned).
BRUMOVIS_INLINE void Store(void* out, FloatLanes v, bool stream) {
#if defined(__SSE2__)
    if (stream) {
        __m128 m;
        std::memcpy(&m, &v, sizeof m);
        _mm_stream_ps(static_cast<float*>(out), m);
        return;
    }
#endif
    (void)stream;
    std::memcpy(out, &v, sizeof v);
}

// Four vertices from four points' positions and colours, each three chunks in lanes.
BRUMOVIS_INLINE void StoreGroup(const FloatLanes p[3], const FloatLanes c[3], PointVertex* out,
                                bool stream) {
    auto* to = reinterpret_cast<unsigned char*>(out);
    // x0 y0 z0 r0 | g0 b0 x1 y1 | z1 r1 g1 b1 | x2 y2 z2 r2 | g2 b2 x3 y3 | z3 r3 g3 b3
    FloatLanes x1y1 = __builtin_shufflevector(p[0], p[1], 3, 4, 3, 4);
    FloatLanes r1b1 = __builtin_shufflevector(c[0], c[1], 3, 4, 5, 5);
    FloatLanes x2z2 = __builtin_shufflevector(p[1], p[2], 2, 3, 4, 4);
    FloatLanes g2b2 = __builtin_shufflevector(c[1], c[2], 3, 4, 3, 4);
    Store(to, __builtin_shufflevector(p[0], c[0], 0, 1, 2, 4), stream);
    Store(to + 16, __builtin_shufflevector(c[0], x1y1, 1, 2, 4, 5), stream);
    Store(to + 32, __builtin_shufflevector(p[1], r1b1, 1, 4, 5, 6), stream);
    Store(to + 48, __builtin_shufflevector(x2z2, c[1], 0, 1, 2, 6), stream);
    Store(to + 64, __builtin_shufflevector(g2b2, p[2], 0, 1, 5, 6), stream);
    Store(to + 80, __builtin_shufflevector(p[2], c[2], 3, 5, 6, 7), stream);
}

// One point the plain way, for the ends of a run that fill no group of four.
BRUMOVIS_INLINE void FillPoint(const DisplayMapping& mapping, const Float32* p, const UInt16* c,
                               PointVertex* out, Bounds& bounds) {
    PointVertex v;
    mapping.Map(p, &v.x);
    v.red = UnitChannel(c[0]);
    v.green = UnitChannel(c[1]);
    v.blue = UnitChannel(c[2]);
    bounds.Widen(&v.x);
    std::memcpy(static_cast<void*>(out), &v, sizeof v);
}

// Groups of eight points, each two of four in lanes.
template <Mapped M>
BRUMOVIS_INLINE void FillGroups(const DisplayMapping& mapping, const DisplayLanes& lanes,
                                const Float32* p, const UInt16* c, Int32 groups, PointVertex* out,
                                LaneBounds& bounds, bool stream) {
    for (Int32 g = 0; g < groups; ++g) {
        FloatLanes pos[6], col[6];
        MapGroup<M>(mapping, lanes, p + 24 * static_cast<Int64>(g), pos);
        bounds.Widen(pos);
        bounds.Widen(pos + 3);
        BRUMOVIS_UNROLL
        for (int j = 0; j < 6; ++j) col[j] = UnitChannels(c + 24 * static_cast<Int64>(g) + 4 * j);
        StoreGroup(pos, col, out + 8 * static_cast<Int64>(g), stream);
        StoreGroup(pos + 3, col + 3, out + 8 * static_cast<Int64>(g) + 4, stream);
    }
}

// Runs of a thousand points: a run's stored values are still in the cache when a zero
// bound has to be settled.
constexpr Int32 kRun = 1024;

// The vertices of n points, n at most kRun; stream asks for 16-byte aligned stores past the
// cache.
BRUMOVIS_CLONES void FillRun(const DisplayMapping& mapping, const DisplayLanes& lanes, Mapped kind,
                             const Float32* p, const UInt16* c, Int32 n, PointVertex* out,
                             Bounds& bounds, bool stream) {
    const Bounds before = bounds;
    const Int32 groups = n / 8;
    LaneBounds lanesBounds(bounds);
    if (kind == Mapped::Plain)
        FillGroups<Mapped::Plain>(mapping, lanes, p, c, groups, out, lanesBounds, stream);
    else if (kind == Mapped::Stored)
        FillGroups<Mapped::Stored>(mapping, lanes, p, c, groups, out, lanesBounds, stream);
    else
        FillGroups<Mapped::Checked>(mapping, lanes, p, c, groups, out, lanesBounds, stream);
    lanesBounds.FoldInto(bounds);
    for (Int32 i = 8 * groups; i < n; ++i)
        FillPoint(mapping, p + 3 * i, c + 3 * i, out + i, bounds);
    // A bound that became zero in this run takes the sign of the first zero in store order:
    // the run is walked again for it (a bound that was zero already stays as it was).
    for (int k = 0; k < 3; ++k) {
        bool lo = bounds.lo[k] == 0.0f && before.lo[k] != 0.0f;
        bool hi = bounds.hi[k] == 0.0f && before.hi[k] != 0.0f;
        if (!lo && !hi) continue;
        if (lo) bounds.lo[k] = before.lo[k];
        if (hi) bounds.hi[k] = before.hi[k];
        for (Int32 i = 0; i < n; ++i) {
            Float32 q[3];
            mapping.Map(p + 3 * i, q);
            if (lo && q[k] < bounds.lo[k]) bounds.lo[k] = q[k];
            if (hi && q[k] > bounds.hi[k]) bounds.hi[k] = q[k];
        }
    }
}

// Outputs larger than this are written past the cache: they would only push out what the
// host's copy and everything else need, and the stores skip reading the lines first.
constexpr Int64 kStreamBytes = Int64{8} << 20;

void FillBlockVertices(const PointBlock& block, const GeoFrame& frame, Int32 n, PointVertex* out,
                       BoundingBox& box, bool stream) {
    if (!block.positions || !block.colours) {
        std::memset(static_cast<void*>(out), 0, sizeof(PointVertex) * static_cast<size_t>(n));
        return;
    }
    const DisplayMapping mapping(frame);
    const Mapped kind = mapping.Identity() ? Mapped::Stored
                        : mapping.Plain()  ? Mapped::Plain
                                           : Mapped::Checked;
    const DisplayLanes lanes = mapping.Lanes();
    if (!box.valid) box.Extend(mapping.MapToVector(block.positions));
    Bounds bounds{{static_cast<Float32>(box.min.x), static_cast<Float32>(box.min.y),
                   static_cast<Float32>(box.min.z)},
                  {static_cast<Float32>(box.max.x), static_cast<Float32>(box.max.y),
                   static_cast<Float32>(box.max.z)}};
    // Vertices are 24 bytes: one point done alone brings an 8-byte aligned output to 16.
    Int32 first = 0;
    if (stream && reinterpret_cast<std::uintptr_t>(out) % 16 == 8) {
        FillRun(mapping, lanes, kind, block.positions, block.colours, 1, out, bounds, false);
        first = 1;
    }
    stream = stream && reinterpret_cast<std::uintptr_t>(out + first) % 16 == 0;
    for (; first < n; first += kRun)
        FillRun(mapping, lanes, kind, block.positions + 3 * static_cast<Int64>(first),
                block.colours + 3 * static_cast<Int64>(first), n - first < kRun ? n - first : kRun,
                out + first, bounds, stream);
    box.min = Vector(bounds.lo[0], bounds.lo[1], bounds.lo[2]);
    box.max = Vector(bounds.hi[0], bounds.hi[1], bounds.hi[2]);
}

}  // namespace

void FillPointVertices(PointStore& store, PointVertex* out, Int32 n, BoundingBox& box, Float size) {
    if (!out) return;
    const bool stream = Int64{n} * Int64{sizeof(PointVertex)} > kStreamBytes;
    WalkMappedBlocks(store, size, n,
                     [&](const PointBlock& block, const GeoFrame& frame, Int32 first, Int32 count) {
                         FillBlockVertices(block, frame, count, out + first, box, stream);
                     });
#if defined(__SSE2__)
    if (stream) _mm_sfence();  // the streamed stores are seen before anything that follows
#endif
}
