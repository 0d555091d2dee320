// SPDX-License-Identifier: MIT
#pragma once
// A test control of the render side: a volume data handle outside any render, whose ray
// the test sets, for calling a video post's volumetric and shadow calls directly. The
// illumination of a point that a call asks for is recorded and answered with a set light;
// a hook may make further ray calls from inside it, on the same thread, as a renderer does.

#include <functional>
#include <memory>
#include <vector>

#include "api/ray_records.h"

class VolumeData;

namespace headless {

struct VolumeDataImpl;

class RayProbe {
  public:
    RayProbe(Int32 threadIndex, Int32 threadCount);
    ~RayProbe();
    RayProbe(const RayProbe&) = delete;
    RayProbe& operator=(const RayProbe&) = delete;

    VolumeData* Handle();
    VolumeRay& Ray();

    Vector light;  // the first light vector every illumination answers
    std::vector<IlluminationRecord> illuminations;
    std::function<void(const IlluminationRecord&)> duringIllumination;

    void Illuminate(const IlluminationRecord& rec, Vector* light1, Vector* light2);
    Int32 ThreadCount() const { return threadCount_; }

  private:
    std::unique_ptr<VolumeDataImpl> impl_;
    Int32 threadCount_;
};

}  // namespace headless
