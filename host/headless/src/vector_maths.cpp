// SPDX-License-Identifier: MIT
#include "vector_maths.h"

namespace headless {

Matrix Inverse(const Matrix& m) {
    const Vector& a = m.v1;
    const Vector& b = m.v2;
    const Vector& c = m.v3;
    Vector r0 = Cross(b, c), r1 = Cross(c, a), r2 = Cross(a, b);
    Float det = a.x * r0.x + a.y * r0.y + a.z * r0.z;
    if (det == 0.0 || !std::isfinite(det)) return Matrix();
    Float k = 1.0 / det;
    Matrix inv;
    // Rows of the inverse are r0, r1, r2 (scaled); store them as columns v1, v2, v3.
    inv.v1 = Vector(r0.x, r1.x, r2.x) * k;
    inv.v2 = Vector(r0.y, r1.y, r2.y) * k;
    inv.v3 = Vector(r0.z, r1.z, r2.z) * k;
    inv.off = (inv * m.off) * -1.0;  // inv.off is still 0 here
    return inv;
}

}  // namespace headless
