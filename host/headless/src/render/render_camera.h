// SPDX-License-Identifier: MIT
#pragma once
// The render camera: a pinhole looking along its matrix's third axis, with the second axis
// up. Either a camera object's matrix, or one that frames a box from the front and above.

#include "api/ray_records.h"

namespace headless {

struct SceneBox {
    Vector min{1e308, 1e308, 1e308};
    Vector max{-1e308, -1e308, -1e308};
    bool valid = false;

    void Extend(const Vector& p);
};

class PinholeCamera {
  public:
    // Horizontal field of view of 53.13 degrees: a 36 mm lens on a 36 mm film width.
    static constexpr Float kTanHalfFov = 0.5;

    PinholeCamera(const Matrix& m, Int32 width, Int32 height);
    // Looks down at the box's centre from the front, far enough to see the whole box.
    static PinholeCamera Framing(const SceneBox& box, Int32 width, Int32 height);

    // The ray through image point (px, py), pixels from the top left corner.
    HostRay PrimaryRay(Float px, Float py) const;
    const Matrix& GetMatrix() const { return m_; }

  private:
    Matrix m_;  // offset: the eye; v1 right, v2 up, v3 forward, all unit length
    Int32 width_;
    Int32 height_;
};

Vector Normalise(const Vector& v);
Vector Cross(const Vector& a, const Vector& b);
inline Float Dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector Mul(const Vector& a, const Vector& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

}  // namespace headless
