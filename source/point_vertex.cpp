// SPDX-License-Identifier: MIT
#include "point_vertex.h"

#include <cstring>
#include <vector>

#include "mapped_walk.h"

namespace {

// c / 65535.0 as a float for every 16-bit channel value: the same division, done once.
const Float32* UnitChannels() {
    static const std::vector<Float32> table = [] {
        std::vector<Float32> t(65536);
        for (size_t c = 0; c < t.size(); ++c) t[c] = static_cast<Float32>(c / 65535.0);
        return t;
    }();
    return table.data();
}

// The box is widened in floats: every position is a float, and so is every corner an
// earlier extension left, so the corners come out exactly as Extend makes them.
void WidenBox(const PointVertex* v, Int32 n, BoundingBox& box) {
    Int32 i = 0;
    if (!box.valid && n > 0) box.Extend(Vector(v[0].x, v[0].y, v[0].z)), i = 1;
    Float32 lo[3] = {static_cast<Float32>(box.min.x), static_cast<Float32>(box.min.y),
                     static_cast<Float32>(box.min.z)};
    Float32 hi[3] = {static_cast<Float32>(box.max.x), static_cast<Float32>(box.max.y),
                     static_cast<Float32>(box.max.z)};
    for (; i < n; ++i) {
        const Float32 p[3] = {v[i].x, v[i].y, v[i].z};
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k];
            if (p[k] > hi[k]) hi[k] = p[k];
        }
    }
    box.min = Vector(lo[0], lo[1], lo[2]);
    box.max = Vector(hi[0], hi[1], hi[2]);
}

// Vertices of n points: positions through the mapping, colours from the table.
template <bool Plain>
void FillRun(const Float32* p, const UInt16* c, const DisplayMapping& mapping, Int32 n,
             PointVertex* out) {
    const Float32* unit = UnitChannels();
    for (Int32 i = 0; i < n; ++i) {
        PointVertex& v = out[i];
        if constexpr (Plain)
            mapping.MapPlain(p + 3 * i, &v.x);
        else
            mapping.Map(p + 3 * i, &v.x);
        v.red = unit[c[3 * i]];
        v.green = unit[c[3 * i + 1]];
        v.blue = unit[c[3 * i + 2]];
    }
}

// Runs of a thousand points, so that the box pass reads vertices still in the cache.
constexpr Int32 kRun = 1024;

void FillBlockVertices(const PointBlock& block, const GeoFrame& frame, Int32 n, PointVertex* out,
                       BoundingBox& box) {
    if (!block.positions || !block.colours) {
        std::memset(static_cast<void*>(out), 0, sizeof(PointVertex) * static_cast<size_t>(n));
        return;
    }
    DisplayMapping mapping(frame);
    for (Int32 first = 0; first < n; first += kRun) {
        Int32 count = n - first < kRun ? n - first : kRun;
        const Float32* p = block.positions + 3 * static_cast<Int64>(first);
        const UInt16* c = block.colours + 3 * static_cast<Int64>(first);
        if (mapping.Plain())
            FillRun<true>(p, c, mapping, count, out + first);
        else
            FillRun<false>(p, c, mapping, count, out + first);
        WidenBox(out + first, count, box);
    }
}

}  // namespace

void FillPointVertices(PointStore& store, PointVertex* out, Int32 n, BoundingBox& box, Float size) {
    if (!out) return;
    WalkMappedBlocks(store, size, n,
                     [&](const PointBlock& block, const GeoFrame& frame, Int32 first, Int32 count) {
                         FillBlockVertices(block, frame, count, out + first, box);
                     });
}
