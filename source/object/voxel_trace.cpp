// SPDX-License-Identifier: MIT
// Ray segment, box clip, grid walk, sphere intersection and the hit buffers.

#include "object/voxel_trace.h"

#include <algorithm>
#include <cmath>

#include "object/voxel_material.h"
#include "object/voxel_sphere.h"
#include "object/voxel_walk.h"

namespace {

Float Dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Int32 Sign(Float v) {
    return v < 0.0 ? -1 : (v > 0.0 ? 1 : 0);
}

// Narrows [lo, hi] by one axis's slab; false when the segment misses it.
bool ClipAxis(Float start, Float delta, Float inverse, Float boxMin, Float boxMax, Float& lo,
              Float& hi) {
    // A segment parallel to this slab would need its infinite inverse, so it is tested by position
    // alone: inside keeps [lo, hi] as it was, outside misses.
    if (delta == 0.0) return !(start < boxMin || start > boxMax);
    Float t1 = (boxMin - start) * inverse;
    Float t2 = (boxMax - start) * inverse;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > lo) lo = t1;
    if (t2 < hi) hi = t2;
    // The segment runs over t in [0, 1], so the narrowed interval must still touch it. Example:
    // start 0, delta 10, slab 2 to 4 gives t1 0.2 and t2 0.4.
    return !(lo > hi || lo > 1.0 || hi < 0.0);
}

// Intersects the spheres listed in one cell; false once the buffer is full.
bool VisitCell(const CellList& list, const VoxelRay& ray, Float limit, HitBuffer& buffer,
               const VoxelSphere* spheres) {
    const Int32* ids = list.Data();
    const Int64 n = list.Count();
    for (Int64 k = 0; k < n; ++k) {
        const Int32 j = ids[k];
        // Neighbouring cells often list the same sphere; only a repeat of the last stored hit is
        // skipped here.
        if (buffer.count > 0 && buffer.hits[buffer.count - 1].sphere == j) continue;
        // The candidate is written into the next free slot but counts only once count grows, so a
        // miss or a too-far hit is overwritten by the next one.
        VoxelHit& hit = buffer.hits[buffer.count];
        if (!IntersectSphere(spheres[j], ray, hit)) continue;
        // Written negated so that a NaN tNear is rejected too.
        if (!(hit.tNear <= limit)) continue;
        hit.sphere = j;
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

// A zero delta component gives an infinite inverse, which ClipAxis never uses; a zero-length
// segment gets a zero direction and directionLength2 0, which LineDistanceSquared checks.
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
    // On a miss clip is left untouched, so the caller sets hit first. Example: start (0,0,0), end
    // (10,0,0), box x 2 to 4, y and z -1 to 1 give tIn 0.2, tOut 0.4.
    Float lo = -1e308, hi = 1e308;
    const Vector& s = ray.start;
    const Vector& d = ray.delta;
    const Vector& inv = ray.inverseDelta;
    if (!ClipAxis(s.x, d.x, inv.x, box.min.x, box.max.x, lo, hi)) return;
    if (!ClipAxis(s.y, d.y, inv.y, box.min.y, box.max.y, lo, hi)) return;
    if (!ClipAxis(s.z, d.z, inv.z, box.min.z, box.max.z, lo, hi)) return;
    clip.hit = 1;
    // Clamped to the segment, so a start inside the box gives tIn 0.
    clip.tIn = lo < 0.0 ? 0.0 : lo;
    clip.tOut = hi > 1.0 ? 1.0 : hi;
}

void TraverseGrid(const GridNode& root, const VoxelRay& ray, const RayClip& clip, HitBuffer& buffer,
                  const GridNodeArray& nodes, const VoxelSphere* spheres) {
    const GridHeader& h = *root.content->header;
    const GridNode* nodeArray = nodes.GetArray();
    WalkGridCells(root, ray, clip, [&](Int32 x, Int32 y, Int32 z) {
        // m is the cell's node index, or -1 for none; a cell with no node or no list is passed
        // over and the walk goes on.
        const Int32 m = h.index[CellEntry(h, x, y, z)];
        const GridContent* content = m != -1 ? nodeArray[m].content : nullptr;
        return !content || !content->cells ||
               VisitCell(*content->cells, ray, clip.limit, buffer, spheres);
    });
}

Bool IntersectSphere(const VoxelSphere& sphere, const VoxelRay& ray, VoxelHit& hit) {
    const Float r = sphere.radius;
    // The centre is the stored min corner plus the radius; with a unit direction f is the distance
    // to the closest approach. Example: centre (5,0,0), r 1, start at the origin along x give f 5,
    // d2 0, h 1, so tNear 4, tFar 6.
    const Vector c(sphere.min[0] + r, sphere.min[1] + r, sphere.min[2] + r);
    hit.centre = c;
    const Vector l = c - ray.start;
    const Float q = Dot(l, l);
    // The projection, chord and distances are single precision by design.
    const Float32 f = static_cast<Float32>(Dot(l, ray.direction));
    const Float32 d2 = static_cast<Float32>(q - f * f);
    const Float r2 = r * r;
    if (d2 > r2) return false;
    const Float32 h = static_cast<Float32>(std::sqrt(r2 - d2));
    hit.tNear = f - h;
    hit.tFar = f + h;
    return true;
}

// Orders by tNear alone; std::sort is not stable, so equal distances come out in any order.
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
    buffer.bit4 = (rayBits >> 4) & 1;
    buffer.bit5 = (rayBits >> 5) & 1;
    buffer.bit6 = (rayBits >> 6) & 1;
}

Bool MarkSphereSeen(HitBuffer& buffer, Int32 sphere) {
    Int32* end = buffer.seen + buffer.seenCount;
    if (std::find(buffer.seen, end, sphere) != end) return false;
    if (buffer.seenCount >= kMaxVoxelHits) return false;
    buffer.seen[buffer.seenCount++] = sphere;
    return true;
}

Bool IsVisibleToRay(const HitBuffer& buffer, const VoxelMaterial& material) {
    if (buffer.shadow && !material.castShadows) return false;
    if (buffer.bit5 && !material.seenInTransparency) return false;
    if (buffer.bit4 && !material.seenInReflection) return false;
    if (buffer.bit6 && !material.seenInRefraction) return false;
    return true;
}

Float LineDistanceSquared(const VoxelRay& ray, const Vector& p) {
    // With a unit direction directionLength2 is 1 and s is the distance along the line to the foot
    // of p.
    if (ray.directionLength2 == 0.0) return 0.0;
    const Float s = Dot(ray.direction, p - ray.start) / ray.directionLength2;
    const Vector d = p - (ray.start + ray.direction * s);
    return Dot(d, d);
}
