// SPDX-License-Identifier: MIT
#pragma once
// Matrix arithmetic of the host's framework: a matrix maps q to off + v1 q.x + v2 q.y + v3 q.z.

#include <cmath>

#include "api/host_types.h"

inline Vector operator*(const Matrix& m, const Vector& q) {
    return m.off + m.v1 * q.x + m.v2 * q.y + m.v3 * q.z;
}

// a applied after b: (a * b) q = a (b q).
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix r;
    r.off = a * b.off;
    r.v1 = a.v1 * b.v1.x + a.v2 * b.v1.y + a.v3 * b.v1.z;
    r.v2 = a.v1 * b.v2.x + a.v2 * b.v2.y + a.v3 * b.v2.z;
    r.v3 = a.v1 * b.v3.x + a.v2 * b.v3.y + a.v3 * b.v3.z;
    return r;
}

inline Float Len(const Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

enum : Int32 { ROTATIONORDER_HPB = 4 };

// The rotation of heading h (about X), bank b (about Z) and pitch p (about Y), applied in
// that order, from the angles (h, p, b) in radians. Only the order HPB is offered.
inline Matrix HPBToMatrix(const Vector& hpb, Int32 /*order*/ = ROTATIONORDER_HPB) {
    Float sh = std::sin(hpb.x), ch = std::cos(hpb.x);
    Float sp = std::sin(hpb.y), cp = std::cos(hpb.y);
    Float sb = std::sin(hpb.z), cb = std::cos(hpb.z);
    // Each axis: heading, then bank, then pitch applied to the unit vector.
    auto rotate = [&](Vector v) {
        v = Vector(v.x, v.y * ch + v.z * sh, -v.y * sh + v.z * ch);
        v = Vector(v.x * cb + v.y * sb, -v.x * sb + v.y * cb, v.z);
        return Vector(v.x * cp - v.z * sp, v.y, v.x * sp + v.z * cp);
    };
    Matrix m;
    m.v1 = rotate(Vector(1, 0, 0));
    m.v2 = rotate(Vector(0, 1, 0));
    m.v3 = rotate(Vector(0, 0, 1));
    return m;
}
