// SPDX-License-Identifier: MIT
#pragma once
// The cell walk of a clipped ray segment through the grid (a 3D digital differential
// analyser): the entry cell, then one cell per step along the axis whose next boundary is
// nearest. Cells outside the grid are passed over.

#include <cmath>
#include <cstdlib>

#include "object/voxel/voxel_trace.h"

namespace voxel_walk {

// One axis of the walk: current cell, steps left, and the fractions of the segment to the
// next cell boundary and between boundaries.
struct Axis {
    Int32 cell = 0;
    Int32 remaining = 0;
    Int32 step = 0;
    Float tMax = 1e308;  // never stepped while the segment stays in one slab
    Float tDelta = 0.0;

    Axis(Float entry, Float exit, Float origin, Float cellEdge, Float inverse, Int32 n, Int32 sign,
         Float inverseDelta)
        : step(sign) {
        const Float local = entry - origin;
        cell = CellCoordinate(local * inverse, n);
        const Int32 last = CellCoordinate((exit - origin) * inverse, n);
        remaining = std::abs(last - cell);
        tDelta = std::fabs(inverseDelta * cellEdge);
        if (cell != last)
            tMax = std::fabs((((sign + 1) * 0.5 + cell) * cellEdge - local) * inverseDelta);
    }
    void Advance() {
        cell += step;
        --remaining;
        tMax += tDelta;
    }
};

}  // namespace voxel_walk

// Calls visit(x, y, z) for every cell of the grid that the clipped segment passes, in
// order; a visit that answers false ends the walk.
template <class Visit>
void WalkGridCells(const GridNode& root, const VoxelRay& ray, const RayClip& clip, Visit&& visit) {
    using voxel_walk::Axis;
    const GridHeader& h = *root.content->header;
    const Vector& o = root.bounds.min;
    const Vector entry = ray.start + ray.delta * clip.tIn;
    const Vector exit = ray.start + ray.delta * clip.tOut;
    Axis x(entry.x, exit.x, o.x, h.cell.x, h.inverse.x, h.nx, ray.stepX, ray.inverseDelta.x);
    Axis y(entry.y, exit.y, o.y, h.cell.y, h.inverse.y, h.ny, ray.stepY, ray.inverseDelta.y);
    Axis z(entry.z, exit.z, o.z, h.cell.z, h.inverse.z, h.nz, ray.stepZ, ray.inverseDelta.z);
    for (;;) {
        if (x.cell >= 0 && x.cell < h.nx && y.cell >= 0 && y.cell < h.ny && z.cell >= 0 &&
            z.cell < h.nz && !visit(x.cell, y.cell, z.cell))
            return;
        if (x.remaining < 0 || y.remaining < 0 || z.remaining < 0) return;
        if (x.remaining == 0 && y.remaining == 0 && z.remaining == 0) return;
        // x steps only when strictly nearest; y wins a tie with x; z wins every other tie.
        if (x.tMax < y.tMax && x.tMax < z.tMax)
            x.Advance();
        else if (y.tMax <= x.tMax && y.tMax < z.tMax)
            y.Advance();
        else
            z.Advance();
    }
}
