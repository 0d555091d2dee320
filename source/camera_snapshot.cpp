// SPDX-License-Identifier: MIT
#include "camera_snapshot.h"

#include "sdk/nodes.h"

Int32 WriteCornerRay(const CornerRay& ray, HyperFile* hf) {
    return hf->WriteVector64(ray.origin) && hf->WriteVector64(ray.direction) ? 1 : 0;
}

Int32 ReadCornerRay(CornerRay& ray, HyperFile* hf) {
    return hf->ReadVector64(&ray.origin) && hf->ReadVector64(&ray.direction) ? 1 : 0;
}

Int32 WriteCameraSnapshot(const CameraSnapshot& snapshot, HyperFile* hf) {
    if (!hf->WriteMatrix64(snapshot.matrix)) return 0;
    for (const CornerRay& ray : snapshot.rays)
        if (!WriteCornerRay(ray, hf)) return 0;
    return 1;
}

Int32 ReadCameraSnapshot(CameraSnapshot& snapshot, HyperFile* hf) {
    if (!hf->ReadMatrix64(&snapshot.matrix)) return 0;
    for (CornerRay& ray : snapshot.rays)
        if (!ReadCornerRay(ray, hf)) return 0;
    return 1;
}
