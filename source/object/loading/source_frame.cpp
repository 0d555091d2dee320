// SPDX-License-Identifier: MIT
#include "object/loading/source_frame.h"

void FillSourceFrame(const SourceBounds& bounds, Float displaySize, UInt16 code, GeoFrame& frame) {
    frame.code = code;
    frame.sourceLeft = bounds.minX;
    frame.sourceRight = bounds.maxX;
    frame.sourceBottom = bounds.minY;
    frame.sourceTop = bounds.maxY;
    frame.sourceMinZ = bounds.minZ;
    frame.sourceMaxZ = bounds.maxZ;
    // Worked example: x from 10 to 30 with displaySize 4 gives width 20, so scale = 1 / (20 / 4) =
    // 0.2.
    frame.scale = 1.0 / ((bounds.maxX - bounds.minX) / displaySize);
    // With y from 0 to 10 over that width of 20, aspect is 0.5.
    frame.aspect = (bounds.maxY - bounds.minY) / (bounds.maxX - bounds.minX);
}
