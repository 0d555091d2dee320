// SPDX-License-Identifier: MIT
// The volumetric and shadow ray calls of the voxel effect and the accumulation they share.

#include "object/voxel/voxel_accumulate.h"

#include <cmath>

#include "object/voxel/voxel_material.h"
#include "object/voxel/voxel_sphere.h"
#include "sdk/render.h"

namespace {

constexpr Float kRayReach = 1e20;  // a camera ray's segment length
constexpr Float kLn2 = 0.6931471805599453;

// Holds to [0, 1]; NaN gives 0.
Float Clamp01(Float v) {
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

Float FiniteOrZero(Float v) {
    return std::isfinite(v) ? v : 0.0;
}

Int32 BufferIndex(VolumeData* vd, Int32 count) {
    const Int32 i = vd->GetThreadIndex();
    if (i < 0) return 0;
    return i < count ? i : count - 1;
}

Vector Normalised(const Vector& v) {
    const Float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length != 0.0 ? v * (1.0 / length) : Vector();
}

// Fields of the illumination record that stay for the whole trace.
void StartIllumination(IlluminationRecord& rec, const VolumeRay& vr) {
    rec = IlluminationRecord();
    rec.rayDirection = vr.ray.v;
    rec.angle = 1.5707963267948966;
    rec.switches[0] = rec.switches[1] = rec.switches[2] = 1;
    rec.rayBits = vr.rayBits;
}

// The share of the light that hit h of sphere s takes by its distance from the centre
// line, before the surface fade.
Float HitOpacity(const VoxelRay& ray, const VoxelHit& h, const VoxelSphere& s,
                 const VoxelMaterial& m) {
    const Float r = s.radius;
    const Float f = Clamp01(LineDistanceSquared(ray, h.centre) / (r * r));
    return VoxelOpacity(f, m.falloffRange.end, m.transparencyRange.end);
}

// Fades a sphere out where it meets the surface behind it.
Float SurfaceFade(const VoxelHit& h, const VoxelSphere& s, const VoxelMaterial& m, Float distance) {
    if (m.surfaceFade == 0.0) return 1.0;
    return Clamp01(std::fabs(distance - h.tNear) / (s.radius * 2.0 * m.surfaceFade));
}

}  // namespace

Bool VoxelScene::HasGrid() const {
    return nodes && nodes->GetCount() > 0 && (*nodes)[0].content && (*nodes)[0].content->header;
}

Float VoxelOpacity(Float f, Float b, Float t) {
    const Float opacity = std::pow(b, std::log(1.0 - f) / -kLn2) * (1.0 - t);
    return opacity > 0.0 ? opacity : 0.0;
}

Float FadedOpacity(Float opacity, Float fade) {
    // Any opacity of 1 or more takes all the light that is left, so holding it at 1 changes
    // no result and keeps an infinite one (the rim with a base above 1) out of the colour
    // sum; met by a fade of 0 it gives NaN, held to 0.
    return Clamp01(opacity * fade);
}

void TraceVoxels(const VoxelScene& scene, const HitBufferSet& buffers, VolumeData* vd,
                 const VoxelRay& ray, Int32 shadow, Vector* colour, Float* transmission) {
    *colour = Vector();
    *transmission = 1.0;
    if (!scene.HasGrid() || buffers.count <= 0) return;
    const VolumeRay& vr = *vd->GetVolumeRay();
    const GridNode& root = (*scene.nodes)[0];
    RayClip clip;
    clip.limit = vr.distance;
    ClipRayToBox(ray, root.bounds, clip);
    if (!clip.hit) return;

    const Int32 index = BufferIndex(vd, buffers.count);
    HitBuffer& shadowBuffer = buffers.shadow[index];
    HitBuffer& buffer = shadow ? shadowBuffer : buffers.primary[index];
    if (!shadow) shadowBuffer.litSphere = -1;
    SetRayFlags(buffer, vr.rayBits, shadow);
    ResetHits(buffer);
    TraverseGrid(root, ray, clip, buffer);
    if (buffer.count == 0) return;

    IlluminationRecord rec;
    StartIllumination(rec, vr);
    Vector light1, light2;
    SortHits(buffer);
    Float b = 1.0;
    for (Int32 k = 0; k < buffer.count && b > 0.0; ++k) {
        const VoxelHit& h = buffer.hits[k];
        const Int32 j = h.sphere;
        if (j == -1 || (shadow && j == buffer.litSphere) || !MarkSphereSeen(buffer, j)) continue;
        const VoxelSphere& s = scene.spheres[j];
        if (s.material >= scene.materialCount) continue;
        const VoxelMaterial& m = scene.materials[s.material];
        if (!IsVisibleToRay(buffer, m)) continue;
        Float opacity = HitOpacity(ray, h, s, m);
        if (opacity == 0.0) continue;
        opacity = FadedOpacity(opacity, SurfaceFade(h, s, m, vr.distance));
        b -= opacity;
        if (shadow) continue;
        Vector c(s.colour[0], s.colour[1], s.colour[2]);
        if (m.illumination || m.receiveShadows) {
            const Vector p = ray.start + ray.direction * h.tNear;
            const Vector n = Normalised(h.centre - p);
            rec.point = p;
            rec.normal1 = rec.normal2 = rec.normal3 = n;
            rec.shadow = m.receiveShadows;
            // Shadow rays of this illumination, made on this thread, pass over sphere j.
            shadowBuffer.litSphere = j;
            vd->IlluminatePoint(&rec, &light1, &light2);
            c = Vector(c.x * (light1.x + vr.ambient.x), c.y * (light1.y + vr.ambient.y),
                       c.z * (light1.z + vr.ambient.z));
        }
        // The last hit gets only the light that was left before it.
        const Float share = b <= 0.0 ? opacity - std::fabs(b) : opacity;
        *colour = *colour + c * share;
    }
    *transmission = Clamp01(b);
}

void VoxelVolumetricCall(const VoxelScene& scene, const HitBufferSet& buffers, VolumeData* vd) {
    VolumeRay& vr = *vd->GetVolumeRay();
    vr.colour = Vector();
    vr.transparency = Vector(1.0);
    if (!scene.HasGrid()) return;
    VoxelRay ray;
    MakeVoxelRay(ray, vr.ray.p, vr.ray.p + vr.ray.v * kRayReach);
    Vector colour;
    Float b = 1.0;
    TraceVoxels(scene, buffers, vd, ray, 0, &colour, &b);
    vr.transparency = Vector(b);
    vr.colour = Vector(FiniteOrZero(colour.x), FiniteOrZero(colour.y), FiniteOrZero(colour.z));
}

void VoxelShadowCall(const VoxelScene& scene, const HitBufferSet& buffers, VolumeData* vd) {
    VolumeRay& vr = *vd->GetVolumeRay();
    vr.transparency = Vector(1.0);
    if (!vr.light || !scene.HasGrid()) return;
    VoxelRay ray;
    MakeVoxelRay(ray, vr.ray.p, vr.light->endPoint);
    Vector colour;
    Float b = 1.0;
    TraceVoxels(scene, buffers, vd, ray, 1, &colour, &b);
    vr.transparency = Vector(b);
}
