// SPDX-License-Identifier: MIT
#pragma once
// LAS and LAZ files into point records, with the file's GeoKey code in the block's frame
// and classification colours for points without RGB.

#include "point_records.h"

// Reads every step-th point, at most maximum + 1 of them, into host memory the caller
// releases; fills frame's stored fields from the header. Null without a path, for anything
// but a regular file, for a file that cannot be opened or holds no points, or when the
// records cannot be reserved.
LoadedPoint* LoadLasFile(const char* path, Int32& count, Float displaySize, GeoFrame& frame,
                         Int32 maximum, Int32 step);

// The place of v between lo and hi, clamped to [0, 1].
Float Normalise01(Float lo, Float hi, Float v);

// Host memory for the records (not cleared), or null.
void* AllocPointRecords(Int64 bytes);
