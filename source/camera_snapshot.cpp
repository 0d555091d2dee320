// SPDX-License-Identifier: MIT
#include "camera_snapshot.h"

#include "sdk/nodes.h"
#include "sdk/render_context.h"

// All three records are checked before anything is written, so the matrix, rays and camera object
// are filled either together or not at all.
void CaptureCamera(CameraSnapshot& snapshot, Render* render) {
    if (!render) return;
    const auto* parameters =
        static_cast<const RenderParameters*>(render->GetRecord(RENDERRECORD_PARAMETERS));
    if (!parameters) return;
    const auto* camera =
        static_cast<const RenderCameraRecord*>(render->GetRecord(RENDERRECORD_CAMERA));
    if (!camera) return;
    snapshot.matrix = camera->matrix;
    // The corners are queried in this order and land in rays 0, 1, 3 and 2; one ray record
    // serves every query.
    struct Corner {
        Int32 x, y, ray;
    };
    // Ray slots are row by row: 0 is (x1,y1), 1 is (x2,y1), 2 is (x1,y2), 3 is (x2,y2); the query
    // order runs round the frame.
    const Corner corners[4] = {{parameters->x1, parameters->y1, 0},
                               {parameters->x2, parameters->y1, 1},
                               {parameters->x2, parameters->y2, 3},
                               {parameters->x1, parameters->y2, 2}};
    HostRay ray;
    for (const Corner& c : corners) {
        render->GetRay(static_cast<Float>(c.x), static_cast<Float>(c.y), &ray);
        // Origin and direction are taken out here, before the next GetRay refills the shared
        // record.
        snapshot.rays[c.ray] = {ray.p, ray.v};
    }
    snapshot.cameraObject = camera->camera;
}

Int32 WriteCornerRay(const CornerRay& ray, HyperFile* hf) {
    // Short-circuits, so the direction is not written once the origin fails.
    return hf->WriteVector64(ray.origin) && hf->WriteVector64(ray.direction) ? 1 : 0;
}

Int32 ReadCornerRay(CornerRay& ray, HyperFile* hf) {
    return hf->ReadVector64(&ray.origin) && hf->ReadVector64(&ray.direction) ? 1 : 0;
}

// Stops at the first refused value, which leaves the stream partly written; the matrix always
// comes before rays 0 to 3.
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
