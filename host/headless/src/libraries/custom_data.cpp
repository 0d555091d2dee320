// SPDX-License-Identifier: MIT
// The custom data values of the host's libraries; a value of a missing library cannot be
// made.

#include "libraries/custom_data.h"

#include "libraries/libraries.h"

namespace headless {

std::unique_ptr<CustomData> MakeCustomData(Int32 type) {
    switch (type) {
        case CUSTOMDATATYPE_GRADIENT:
            return MakeGradientData();
        case CUSTOMDATATYPE_SPLINE:
            return MakeSplineCurveData();
        default:
            return nullptr;
    }
}

void* CustomAlloc(Int32 type) {
    Int32 library = type == CUSTOMDATATYPE_GRADIENT ? LIBRARY_GRADIENT
                    : type == CUSTOMDATATYPE_SPLINE ? LIBRARY_SPLINE_CURVE
                                                    : 0;
    if (!LibraryPresent(library)) return nullptr;
    return MakeCustomData(type).release();
}

void CustomFree(Int32, void* data) {
    delete AsCustom(data);
}

HostCustomDataApi CustomDataApi() {
    return {.alloc = CustomAlloc, .free = CustomFree};
}

}  // namespace headless
