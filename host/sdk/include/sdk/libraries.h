// SPDX-License-Identifier: MIT
#pragma once
// A library looked up by id: its entries are read by byte offset, each only when the
// table is long enough to hold it. A missing library or entry reads as null.

#include <cstring>
#include <type_traits>

#include "api/libraries.h"
#include "api/library_tables.h"
#include "host_access.h"

class HostLibrary {
  public:
    explicit HostLibrary(Int32 id) : table_(Host().library.find(id, &bytes_)) {}
    Bool Present() const { return table_ != nullptr; }

    // The entry at offset as a function of type Fn, or null.
    template <class Fn>
    Fn Entry(Int32 offset) const {
        if (!table_ || offset < 0 || offset % static_cast<Int32>(sizeof(Fn)) != 0 ||
            static_cast<Int64>(offset) + static_cast<Int64>(sizeof(Fn)) > bytes_)
            return nullptr;
        Fn fn;
        std::memcpy(&fn, static_cast<const char*>(table_) + offset, sizeof fn);
        return fn;
    }

    // Calls the entry at offset when it exists; otherwise answers fallback.
    template <class Fn, class R, class... Args>
    R Call(Int32 offset, R fallback, Args... args) const {
        Fn fn = Entry<Fn>(offset);
        return fn ? fn(args...) : fallback;
    }
    template <class Fn, class... Args>
    void Run(Int32 offset, Args... args) const {
        if (Fn fn = Entry<Fn>(offset)) fn(args...);
    }

  private:
    Int64 bytes_ = 0;
    const void* table_;
};

// A library whose table is a record of functions, whole; null when the host has none of
// that id or its table is shorter than the record.
template <class Table>
const Table* FindLibrary(Int32 id) {
    Int64 bytes = 0;
    const void* table = Host().library.find(id, &bytes);
    return table && bytes >= static_cast<Int64>(sizeof(Table)) ? static_cast<const Table*>(table)
                                                               : nullptr;
}

// The entry of a library whose table is a record of functions, or null.
template <class Lib, class F>
F LibraryEntry(Int32 id, F Lib::*member) {
    static_assert(std::is_standard_layout_v<Lib>);
    alignas(Lib) static const char probe[sizeof(Lib)] = {};
    const auto* lib = reinterpret_cast<const Lib*>(probe);
    auto offset = reinterpret_cast<const char*>(&(lib->*member)) - probe;
    return HostLibrary(id).Entry<F>(static_cast<Int32>(offset));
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
    explicit CustomDataValue(Int32 type) : type_(type), data_(Host().customData.alloc(type)) {}
    ~CustomDataValue() {
        if (data_) Host().customData.free(type_, data_);
    }
    CustomDataValue(const CustomDataValue&) = delete;
    CustomDataValue& operator=(const CustomDataValue&) = delete;
    Int32 Type() const { return type_; }
    void* Data() const { return data_; }  // null when the host could not make one

  private:
    Int32 type_;
    void* data_;
};
