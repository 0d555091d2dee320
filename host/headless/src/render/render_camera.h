// SPDX-License-Identifier: MIT
#pragma once
// The render camera: a pinhole looking along its matrix's third axis, with the second axis
// up. Either a camera object's matrix, or one that frames a box from the front and above.

#include "api/ray_records.h"
#include "vector_maths.h"

namespace headless {

class PinholeCamera {
  public:
    // Horizontal field of view of 53.13 degrees: a 36 mm lens on a 36 mm film width.
    static constexpr Float kTanHalfFov = 0.5;

    PinholeCamera(const Matrix& m, Int32 width, Int32 height);
    // Looks down at the box's centre from the front, far enough to see the whole box grown by
    // margin on every side.
    static PinholeCamera Framing(const SceneBox& box, Int32 width, Int32 height,
                                 Float margin = 0.0);

    // The ray through image point (px, py), pixels from the top left corner.
    HostRay PrimaryRay(Float px, Float py) const;
    const Matrix& GetMatrix() const { return m_; }

  private:
    Matrix m_;  // offset: the eye; v1 right, v2 up, v3 forward, all unit length
    Int32 width_;
    Int32 height_;
};

}  // namespace headless
