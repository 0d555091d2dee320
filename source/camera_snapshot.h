// SPDX-License-Identifier: MIT
#pragma once
// The scene-file form of a CameraSnapshot: its matrix, then each corner ray's origin and
// direction, all double precision. The camera object is never written. Each operation
// answers 1 when every value passed, 0 at the first value the stream refused.

#include "point_records.h"

Int32 WriteCornerRay(const CornerRay& ray, HyperFile* hf);
Int32 ReadCornerRay(CornerRay& ray, HyperFile* hf);

Int32 WriteCameraSnapshot(const CameraSnapshot& snapshot, HyperFile* hf);
// Values read before a failure stay; the rest, and cameraObject, keep their contents.
Int32 ReadCameraSnapshot(CameraSnapshot& snapshot, HyperFile* hf);
