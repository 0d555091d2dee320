// SPDX-License-Identifier: MIT
#include "point_vertex.h"

#include <cstring>

#include "mapped_walk.h"

namespace {

void FillBlockVertices(const PointBlock& block, const GeoFrame& frame, Int32 n, PointVertex* out,
                       BoundingBox& box) {
    if (!block.positions || !block.colours) {
        std::memset(static_cast<void*>(out), 0, sizeof(PointVertex) * static_cast<size_t>(n));
        return;
    }
    DisplayMapping mapping(frame);
    const Float32* p = block.positions;
    const UInt16* c = block.colours;
    for (Int32 i = 0; i < n; ++i, p += 3, c += 3) {
        PointVertex& v = out[i];
        mapping.Map(p, &v.x);
        v.red = static_cast<Float32>(c[0] / 65535.0);
        v.green = static_cast<Float32>(c[1] / 65535.0);
        v.blue = static_cast<Float32>(c[2] / 65535.0);
        box.Extend(Vector(v.x, v.y, v.z));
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
