// SPDX-License-Identifier: MIT
#pragma once
// Finding the spheres along a ray segment: the segment, its clip against the grid's box,
// the cell-by-cell walk, the sphere intersection and the per-thread hit buffers, whose
// hits are sorted front to back. Nothing here allocates.

#include <cmath>

#include "object/voxel/voxel_grid.h"

struct VoxelMaterial;

struct VoxelRay {
    Vector start;
    Vector end;
    Vector direction;                       // unit length, or 0 for a zero-length segment
    Vector delta;                           // end - start
    Vector inverseDelta;                    // 1 / delta per axis, infinite where delta is 0
    Float directionLength2 = 0.0;           // 1, or 0 for a zero direction
    Int32 stepX = 0, stepY = 0, stepZ = 0;  // signs of delta
};

struct RayClip {
    Int32 hit = 0;
    Float tIn = 0.0, tOut = 0.0;  // fractions of the segment inside the box
    Float limit = 0.0;            // along the direction: no hit beyond it is stored
};

struct VoxelHit {
    Int32 sphere = -1;              // position in the hook's sphere list; -1: skipped
    Float tNear = 0.0, tFar = 0.0;  // along the direction from the start
    Vector centre;
};

// Orders two 64-bit keys; kept for the buffer's layout, the hits sort with CompareHits.
struct HitSort {
    static Int32 Compare(UInt64 a, UInt64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

constexpr Int32 kMaxVoxelHits = 1024;

// One render thread's hits of one kind of trace (camera or shadow).
struct HitBuffer {
    Int32 shadow = 0;
    Int32 bit4 = 0, bit5 = 0, bit6 = 0;  // reflection, transparency, refraction rays
    HitSort sorter;
    Int32 count = 0;
    Int32 litSphere = -1;  // shadow buffers: the sphere the same thread's camera ray lights
    VoxelHit hits[kMaxVoxelHits];
    Int32 seenCount = 0;
    Int32 seen[kMaxVoxelHits];
};

void InitHitBuffer(HitBuffer& buffer);
void MakeVoxelRay(VoxelRay& ray, const Vector& start, const Vector& end);
void ClipRayToBox(const VoxelRay& ray, const BoundingBox& box, RayClip& clip);
// Appends the hits along the clipped segment through the grid's walk copy (BuildGrid);
// the caller has reset the buffer.
void TraverseGrid(const GridNode& root, const VoxelRay& ray, const RayClip& clip,
                  HitBuffer& buffer);
Bool IntersectSphere(const VoxelSphere& sphere, const VoxelRay& ray, VoxelHit& hit);

namespace voxel_trace {
inline Float Dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
}  // namespace voxel_trace

// The sphere of centre c and radius r: true and the hit's distances and centre, or false.
// The projection, chord and distances are single precision by design.
inline Bool IntersectBall(const Vector& c, Float r, const VoxelRay& ray, VoxelHit& hit) {
    using voxel_trace::Dot;
    const Vector l = c - ray.start;
    const Float q = Dot(l, l);
    const Float32 f = static_cast<Float32>(Dot(l, ray.direction));
    const Float32 d2 = static_cast<Float32>(q - f * f);
    const Float r2 = r * r;
    if (d2 > r2) return false;
    const Float32 h = static_cast<Float32>(std::sqrt(r2 - d2));
    hit.tNear = f - h;
    hit.tFar = f + h;
    hit.centre = c;
    return true;
}
void SortHits(HitBuffer& buffer);
Int32 CompareHits(const VoxelHit& a, const VoxelHit& b);
void SetRayFlags(HitBuffer& buffer, Int32 rayBits, Int32 shadow);
inline void ResetHits(HitBuffer& buffer) {
    buffer.count = buffer.seenCount = 0;
}
Bool MarkSphereSeen(HitBuffer& buffer, Int32 sphere);
Bool IsVisibleToRay(const HitBuffer& buffer, const VoxelMaterial& material);
Float LineDistanceSquared(const VoxelRay& ray, const Vector& p);
