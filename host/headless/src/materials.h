// SPDX-License-Identifier: MIT
#pragma once
// The render preparation of the shaders in a document's materials.

#include "api/host_table.h"

namespace headless {

// A shader's render preparation and its end (the table's clone part hands them out); a
// shader without plug-in data is ready at once.
Int32 ShaderInitRender(BaseShader* sh, const InitRenderRecord* rec);
void ShaderFreeRender(BaseShader* sh);
// Every shader's render init with rec; the first failure number, or 0.
Int32 PrepareShaders(BaseDocument* doc, const InitRenderRecord& rec);
void FreeShaders(BaseDocument* doc);

}  // namespace headless
