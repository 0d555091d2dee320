// SPDX-License-Identifier: MIT
#pragma once
// The scene-file form of a CameraSnapshot: its matrix, then each corner ray's origin and
// direction, all double precision. The camera object is never written. Each operation
// answers 1 when every value passed, 0 at the first value the stream refused.

#include "point_records.h"

class Render;

// Fills the snapshot from a running render: its camera's matrix and object, and the eye
// rays through the frame's four corners. Leaves it untouched when the render, its
// parameter record or its camera record is missing.
void CaptureCamera(CameraSnapshot& snapshot, Render* render);

Int32 WriteCornerRay(const CornerRay& ray, HyperFile* hf);
Int32 ReadCornerRay(CornerRay& ray, HyperFile* hf);

Int32 WriteCameraSnapshot(const CameraSnapshot& snapshot, HyperFile* hf);
// Values read before a failure stay; the rest, and cameraObject, keep their contents.
Int32 ReadCameraSnapshot(CameraSnapshot& snapshot, HyperFile* hf);
