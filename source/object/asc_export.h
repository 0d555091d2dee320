// SPDX-License-Identifier: MIT
#pragma once
// The ASC export of the point-cloud object: one text line per point, "x y height r g b",
// positions mapped into the display box as the viewport maps them, colours 0 to 255.

#include "glpoint.h"
#include "sdk/nodes.h"

// Asks for a file name (suffix ASC) and writes every step-th point of the store, the step
// from PCLOUD_THINNING. The file appears under its name only once it is written whole; the
// status bar then says "Saved to : " and the path, or that the export failed and the system's
// reason ("Export failed, nothing saved : PATH (No space left on device)").
void ExportAscCommand(BaseObject* op, PointStore& store);

// PCLOUD_THINNING as the export's step: 0 gives 1, 1 gives 2, 2 gives 4, any other value
// is the step itself.
Int32 AscThinningStep(Int32 thinning);

// One point's line, as a text stream writes it by default: each coordinate with 6
// significant digits (%g style: 1.23457e+06, 0.5), the colours as integers, then "\n".
// out must hold kAscLineCapacity bytes; answers the line's length.
inline constexpr Int32 kAscLineCapacity = 128;
Int32 FormatAscLine(char* out, Float32 x, Float32 y, Float32 height, Int32 red, Int32 green,
                    Int32 blue);
