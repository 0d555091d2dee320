// SPDX-License-Identifier: MIT
#pragma once
// Vector and matrix helpers the host's views and renderer share.

#include <algorithm>
#include <cmath>

#include "sdk/maths.h"

namespace headless {

inline Float Dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The host's space is left-handed: x right, y up, z forward.
inline Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector Mul(const Vector& a, const Vector& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Unit length; the zero vector stays zero.
inline Vector Normalise(const Vector& v) {
    const Float length = std::sqrt(Dot(v, v));
    return length > 0.0 ? v * (1.0 / length) : Vector();
}

// The inverse of an affine host matrix (identity when it cannot be inverted).
Matrix Inverse(const Matrix& m);

// An axis-aligned box grown point by point; points that are not finite are left out.
struct SceneBox {
    Vector min{1e308, 1e308, 1e308};
    Vector max{-1e308, -1e308, -1e308};
    bool valid = false;

    void Extend(const Vector& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
        if (!valid) {
            min = max = p;
            valid = true;
            return;
        }
        min = Vector(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
};

}  // namespace headless
