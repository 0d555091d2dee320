// SPDX-License-Identifier: MIT
#pragma once
// Host libraries by id: the gradient and the spline curve, the custom data values that
// containers hold. Without the library, allocation gives null, evaluation gives black or
// the plain value, and preparation fails.

#include <cstddef>

#include "api/libraries.h"
#include "host_access.h"

// The entry of a library table, or null when the library is missing or its table too short.
template <class Lib, class F>
F LibraryEntry(Int32 id, F Lib::*member) {
    const auto* lib = static_cast<const Lib*>(Host().library.find(id));
    if (!lib) return nullptr;
    auto offset =
        reinterpret_cast<const char*>(&(lib->*member)) - reinterpret_cast<const char*>(lib);
    if (lib->size < static_cast<Int32>(offset + static_cast<std::ptrdiff_t>(sizeof(F))))
        return nullptr;
    return lib->*member;
}

class Gradient {
  public:
    Gradient() = delete;
    static Gradient* Alloc() {
        auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::alloc);
        return f ? f() : nullptr;
    }
    static void Free(Gradient*& g) {
        auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::free);
        if (g && f) f(g);
        g = nullptr;
    }
    Bool InsertKnot(const GradientKnot& knot) {
        auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::insertKnot);
        return f && f(this, &knot);
    }
    Bool InitRender(const InitRenderRecord& rec) {
        auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::initRender);
        return f && f(this, &rec);
    }
    void FreeRender() {
        if (auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::freeRender)) f(this);
    }
    // The colour at a position; black without the library.
    Vector CalcGradientPixel(Float position) const {
        Vector out;
        if (auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::colourAt))
            f(this, position, &out);
        return out;
    }
    Int32 GetKnotCount() const {
        auto f = LibraryEntry(LIBRARY_GRADIENT, &GradientLibrary::knotCount);
        return f ? f(this) : 0;
    }
};

class SplineData {
  public:
    SplineData() = delete;
    Bool MakeKnots(Int32 count) {
        auto f = LibraryEntry(LIBRARY_SPLINE_CURVE, &SplineCurveLibrary::makeKnots);
        return f && f(this, count);
    }
    Bool SetKnot(Int32 index, const Vector& position) {
        auto f = LibraryEntry(LIBRARY_SPLINE_CURVE, &SplineCurveLibrary::setKnot);
        return f && f(this, index, &position);
    }
    void FinalStep() {
        if (auto f = LibraryEntry(LIBRARY_SPLINE_CURVE, &SplineCurveLibrary::finalStep)) f(this);
    }
    // The curve's y at x; x itself without the library.
    Float GetValue(Float x) const {
        auto f = LibraryEntry(LIBRARY_SPLINE_CURVE, &SplineCurveLibrary::valueAt);
        return f ? f(this, x) : x;
    }
    Int32 GetKnotCount() const {
        auto f = LibraryEntry(LIBRARY_SPLINE_CURVE, &SplineCurveLibrary::knotCount);
        return f ? f(this) : 0;
    }
};

// A custom data value owned by its scope, as a parameter value is made before it is
// stored (the container keeps a copy).
class CustomDataValue {
  public:
    explicit CustomDataValue(Int32 type) : type_(type), data_(Host().library.customAlloc(type)) {}
    ~CustomDataValue() {
        if (data_) Host().library.customFree(type_, data_);
    }
    CustomDataValue(const CustomDataValue&) = delete;
    CustomDataValue& operator=(const CustomDataValue&) = delete;
    Int32 Type() const { return type_; }
    void* Data() const { return data_; }  // null when the host could not make one

  private:
    Int32 type_;
    void* data_;
};
