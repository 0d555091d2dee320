// SPDX-License-Identifier: MIT
#pragma once
// loading/: point files (XYZ, ASC, PTS, LAS, LAZ) into point records; the geo lookup.
// LoadTextFile: reads an XYZ, ASC or PTS point file through a text loader into LoadedPoint
// records, showing its progress in the host's status bar.

#include "api/host_types.h"
#include "object/loading/text_loader.h"
#include "point_records.h"
#include "sdk/text.h"

// Takes the first line and then every step-th (every line for step <= 1), drops points whose
// z is -9999 or below, and stops once more than maximum records are kept, so at most
// maximum + 1 come back. Fills frame's stored fields from the loader's bounds (code 1, scale
// from displaySize). Returns the records in host memory, released by the caller with
// HostFree, and their number in count; null with count 0 when none were kept. The loader's
// bounds and line form describe the load afterwards. A record the buffer had no room for is
// dropped and the load goes on; a line the read buffer could not grow to hold ends it.
// refused, when given, then says that records are missing.
LoadedPoint* LoadTextFile(TextLoader& loader, const Filename& file, Int32& count, Float displaySize,
                          GeoFrame& frame, Int32 maximum, Int32 step, Bool* refused = nullptr);
