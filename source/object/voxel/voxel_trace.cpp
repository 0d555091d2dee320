// SPDX-License-Identifier: MIT
// Ray segment, box clip, grid walk, sphere intersection and the hit buffers.

#include "object/voxel/voxel_trace.h"

#include <algorithm>
#include <cmath>

#include "object/voxel/voxel_material.h"
#include "object/voxel/voxel_sphere.h"
#include "object/voxel/voxel_walk.h"

namespace {

using voxel_trace::Dot;

// Zero gives zero, so an axis the segment does not move along gets step 0 in the walk.
Int32 Sign(Float v) {
    return v < 0.0 ? -1 : (v > 0.0 ? 1 : 0);
}

// Narrows [lo, hi] by one axis's slab; false when the segment misses it.
bool ClipAxis(Float start, Float delta, Float inverse, Float boxMin, Float boxMax, Float& lo,
              Float& hi) {
    // A segment parallel to this slab has an infinite inverse; it either lies inside the slab for
    // its whole length, leaving lo and hi as they are, or it never enters the slab.
    if (delta == 0.0) return !(start < boxMin || start > boxMax);
    Float t1 = (boxMin - start) * inverse;
    Float t2 = (boxMax - start) * inverse;
    // A negative delta makes t1 the far side, so the swap keeps t1 as the entry.
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > lo) lo = t1;
    if (t2 < hi) hi = t2;
    // The check fails when the interval is empty or lies wholly outside the segment's 0..1 range.
    // For example, start 0, delta 10 and slab 2..4 give 0.2..0.4.
    return !(lo > hi || lo > 1.0 || hi < 0.0);
}

// Intersects the spheres of cell node m's run (none for -1); false once the buffer is
// full. lastBall is the ball of the last stored hit, which a neighbouring cell's run may
// list again.
bool VisitRun(const GridWalk& walk, Int32 m, const VoxelRay& ray, Float limit, HitBuffer& buffer,
              Int32& lastBall) {
    // -1 marks a cell with no run, and indices outside the node count are treated the same way.
    if (m < 0 || m >= walk.nodes) return true;
    // Node m's members are the entries from runs[m] up to, but not including, runs[m+1].
    for (Int32 e = walk.runs[m], end = walk.runs[m + 1]; e < end; ++e) {
        const Int32 p = walk.members[e];
        // Only a repeat of the ball stored last is skipped. Repeats reached further along still go
        // into the buffer and are removed later by MarkSphereSeen.
        if (p == lastBall) continue;
        const GridBall& b = walk.balls[p];
        // The candidate is written into the next free slot. A miss does not advance count, so the
        // next candidate overwrites that slot.
        VoxelHit& hit = buffer.hits[buffer.count];
        if (!IntersectBall(Vector(b.centre[0], b.centre[1], b.centre[2]), b.radius, ray, hit))
            continue;
        // Written this way, the test also rejects a NaN tNear.
        if (!(hit.tNear <= limit)) continue;
        hit.sphere = walk.sphere[p];
        lastBall = p;
        if (++buffer.count == kMaxVoxelHits) return false;
    }
    return true;
}

}  // namespace

void InitHitBuffer(HitBuffer& buffer) {
    buffer.sorter = HitSort();
    for (VoxelHit& h : buffer.hits) {
        h.sphere = -1;
        h.centre = Vector();
    }
    buffer.count = 0;
    buffer.seenCount = 0;
}

void MakeVoxelRay(VoxelRay& ray, const Vector& start, const Vector& end) {
    ray = VoxelRay();
    ray.start = start;
    ray.end = end;
    ray.delta = end - start;
    ray.inverseDelta = Vector(1.0 / ray.delta.x, 1.0 / ray.delta.y, 1.0 / ray.delta.z);
    const Float length = std::sqrt(Dot(ray.delta, ray.delta));
    ray.direction = length != 0.0 ? ray.delta * (1.0 / length) : Vector();
    ray.directionLength2 = Dot(ray.direction, ray.direction);
    ray.stepX = Sign(ray.delta.x);
    ray.stepY = Sign(ray.delta.y);
    ray.stepZ = Sign(ray.delta.z);
}

void ClipRayToBox(const VoxelRay& ray, const BoundingBox& box, RayClip& clip) {
    // The interval starts unbounded, so the first axis sets it.
    Float lo = -1e308, hi = 1e308;
    const Vector& s = ray.start;
    const Vector& d = ray.delta;
    const Vector& inv = ray.inverseDelta;
    if (!ClipAxis(s.x, d.x, inv.x, box.min.x, box.max.x, lo, hi)) return;
    if (!ClipAxis(s.y, d.y, inv.y, box.min.y, box.max.y, lo, hi)) return;
    if (!ClipAxis(s.z, d.z, inv.z, box.min.z, box.max.z, lo, hi)) return;
    // On a miss the clip is left as it was; hit is set only here.
    clip.hit = 1;
    // The box interval is clamped to the segment, so tIn and tOut stay within 0..1.
    clip.tIn = lo < 0.0 ? 0.0 : lo;
    clip.tOut = hi > 1.0 ? 1.0 : hi;
}

void TraverseGrid(const GridNode& root, const VoxelRay& ray, const RayClip& clip,
                  HitBuffer& buffer) {
    const GridHeader& h = *root.content->header;
    const GridWalk& walk = h.walk;
    // A grid with no runs array yields no hits.
    if (!walk.runs) return;
    // lastBall carries over from one cell to the next for the whole walk.
    Int32 lastBall = -1;
    WalkGridCells(root, ray, clip, [&](Int32 x, Int32 y, Int32 z) {
        return VisitRun(walk, h.index[CellEntry(h, x, y, z)], ray, clip.limit, buffer, lastBall);
    });
}

Bool IntersectSphere(const VoxelSphere& sphere, const VoxelRay& ray, VoxelHit& hit) {
    const Float r = sphere.radius;
    return IntersectBall(Vector(sphere.min[0] + r, sphere.min[1] + r, sphere.min[2] + r), r, ray,
                         hit);
}

Int32 CompareHits(const VoxelHit& a, const VoxelHit& b) {
    if (a.tNear < b.tNear) return -1;
    if (a.tNear > b.tNear) return 1;
    return 0;
}

void SortHits(HitBuffer& buffer) {
    // Repeats of a sphere stay in the list; the accumulation's seen list drops them.
    std::sort(buffer.hits, buffer.hits + buffer.count,
              [](const VoxelHit& a, const VoxelHit& b) { return CompareHits(a, b) < 0; });
}

void SetRayFlags(HitBuffer& buffer, Int32 rayBits, Int32 shadow) {
    buffer.shadow = shadow;
    // Bits 4 to 6 of rayBits select these flags. For example, 0x30 sets bit4 and bit5.
    buffer.bit4 = (rayBits >> 4) & 1;
    buffer.bit5 = (rayBits >> 5) & 1;
    buffer.bit6 = (rayBits >> 6) & 1;
}

Bool MarkSphereSeen(HitBuffer& buffer, Int32 sphere) {
    Int32* end = buffer.seen + buffer.seenCount;
    // A sphere already seen and a full seen list both answer false.
    if (std::find(buffer.seen, end, sphere) != end) return false;
    if (buffer.seenCount >= kMaxVoxelHits) return false;
    buffer.seen[buffer.seenCount++] = sphere;
    return true;
}

Bool IsVisibleToRay(const HitBuffer& buffer, const VoxelMaterial& material) {
    // A set flag hides the sphere when its material disables that kind of ray.
    if (buffer.shadow && !material.castShadows) return false;
    if (buffer.bit5 && !material.seenInTransparency) return false;
    if (buffer.bit4 && !material.seenInReflection) return false;
    if (buffer.bit6 && !material.seenInRefraction) return false;
    return true;
}

Float LineDistanceSquared(const VoxelRay& ray, const Vector& p) {
    // A zero direction counts every point as lying on the line.
    if (ray.directionLength2 == 0.0) return 0.0;
    // The direction has length 1 or 0, so this is the projection's position along the ray. For
    // start 0, direction (1,0,0) and p (3,4,0), s is 3 and the result is 16.
    const Float s = Dot(ray.direction, p - ray.start) / ray.directionLength2;
    const Vector d = p - (ray.start + ray.direction * s);
    return Dot(d, d);
}
