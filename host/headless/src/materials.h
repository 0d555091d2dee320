// SPDX-License-Identifier: MIT
#pragma once
// The render preparation of the shaders in a document's materials.

#include "api/host_table.h"

namespace headless {

// Every shader's render init with rec; the first failure number, or 0.
Int32 PrepareShaders(BaseDocument* doc, const InitRenderRecord& rec);
void FreeShaders(BaseDocument* doc);

}  // namespace headless
