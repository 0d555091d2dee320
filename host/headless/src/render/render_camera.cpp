// SPDX-License-Identifier: MIT
#include "render/render_camera.h"

#include <algorithm>
#include <cmath>

namespace headless {

// Width and height are clamped to at least one, so PrimaryRay never divides by zero. Each axis is
// normalised, so a scaled object matrix still gives unit right, up and forward vectors, but it is
// not made orthogonal.
PinholeCamera::PinholeCamera(const Matrix& m, Int32 width, Int32 height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    m_.off = m.off;
    m_.v1 = Normalise(m.v1);
    m_.v2 = Normalise(m.v2);
    m_.v3 = Normalise(m.v3);
}

PinholeCamera PinholeCamera::Framing(const SceneBox& box, Int32 width, Int32 height, Float margin) {
    // Without a valid box, the camera frames a cube from -100 to 100 on each axis, and margin is
    // ignored.
    const Vector lo = box.valid ? box.min - Vector(margin) : Vector(-100.0);
    const Vector hi = box.valid ? box.max + Vector(margin) : Vector(100.0);
    const Vector centre = (lo + hi) * 0.5;
    const Vector half = (hi - lo) * 0.5;
    const Float radius = std::max(std::sqrt(Dot(half, half)), 1e-6);
    Matrix m;
    m.v3 = Normalise(Vector(0.0, -0.6, 0.8));  // about 37 degrees down
    // Right is up crossed with forward, which here gives (1, 0, 0); then v3 × v1 gives v2 = (0,
    // 0.8, 0.6), an up axis tilted forward.
    m.v1 = Normalise(Cross(Vector(0.0, 1.0, 0.0), m.v3));
    m.v2 = Cross(m.v3, m.v1);
    // The narrower of the two fields of view holds the box's bounding sphere.
    const Float aspect = static_cast<Float>(std::max(height, 1)) / std::max(width, 1);
    const Float tanHalf = kTanHalfFov * std::min(1.0, aspect);
    // The sphere fits when distance is radius divided by the sine of the half angle, which is
    // sqrt(1 + 1/tan²). A square image (tan 0.5) gives 2.24 radii; 200×100 (tan 0.25) gives 4.12.
    const Float distance = radius * std::sqrt(1.0 + 1.0 / (tanHalf * tanHalf));
    m.off = centre - m.v3 * distance;
    return PinholeCamera(m, width, height);
}

HostRay PinholeCamera::PrimaryRay(Float px, Float py) const {
    // u runs from -0.5 at the left edge to 0.5 at the right. v runs from +0.5·h/w at the top to
    // its negative at the bottom, so image y grows down while v2 points up.
    const Float u = (px / width_ * 2.0 - 1.0) * kTanHalfFov;
    const Float v = (1.0 - py / height_ * 2.0) * kTanHalfFov * height_ / width_;
    HostRay ray;
    ray.p = m_.off;
    ray.v = Normalise(m_.v3 + m_.v1 * u + m_.v2 * v);
    return ray;
}

}  // namespace headless
