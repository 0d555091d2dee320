// SPDX-License-Identifier: MIT
// Libraries by id and the custom data types they serve; tests can take a library away.

#include "headless/libraries.h"
#include <set>

#include "libraries/custom_data.h"

namespace headless {
namespace {
std::set<Int32>& Missing() {
    static std::set<Int32> missing;
    return missing;
}
}  // namespace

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

const void* FindLibrary(Int32 id) {
    if (Missing().count(id)) return nullptr;
    switch (id) {
        case LIBRARY_GRADIENT:
            return &kGradientLibrary;
        case LIBRARY_SPLINE_CURVE:
            return &kSplineCurveLibrary;
        default:
            return nullptr;
    }
}

// A value of a type whose library is missing cannot be made either.
void* CustomAlloc(Int32 type) {
    Int32 library = type == CUSTOMDATATYPE_GRADIENT ? LIBRARY_GRADIENT
                    : type == CUSTOMDATATYPE_SPLINE ? LIBRARY_SPLINE_CURVE
                                                    : 0;
    if (!FindLibrary(library)) return nullptr;
    return MakeCustomData(type).release();
}

void CustomFree(Int32, void* data) {
    delete AsCustom(data);
}

void SetLibraryMissing(Int32 id, bool missing) {
    if (missing) Missing().insert(id);
    else Missing().erase(id);
}

}  // namespace headless
