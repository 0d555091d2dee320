// SPDX-License-Identifier: MIT
#include "headless/ray_probe.h"

#include "render/render_job.h"

namespace headless {

RayProbe::RayProbe(Int32 threadIndex, Int32 threadCount)
    : impl_(std::make_unique<VolumeDataImpl>()), threadCount_(threadCount) {
    impl_->threadIndex = threadIndex;
    // The handle points back to this probe, so the ray calls given this handle answer from the
    // probe rather than from a render.
    impl_->probe = this;
}

RayProbe::~RayProbe() = default;

VolumeData* RayProbe::Handle() {
    return AsVolumeHandle(impl_.get());
}
VolumeRay& RayProbe::Ray() {
    return impl_->ray;
}

void RayProbe::Illuminate(const IlluminationRecord& rec, Vector* light1, Vector* light2) {
    // Each call is recorded and passed to the hook. The probe's fixed light goes into light1, and
    // light2 is zeroed when given.
    illuminations.push_back(rec);
    if (duringIllumination) duringIllumination(rec);
    *light1 = light;
    if (light2) *light2 = Vector();
}

}  // namespace headless
