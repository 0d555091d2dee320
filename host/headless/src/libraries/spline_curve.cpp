// SPDX-License-Identifier: MIT
// The spline-curve library (1009059) and its custom data (1009060): knots (x, y) joined
// by straight lines; outside the knots the curve holds the end values.

#include <algorithm>
#include <sstream>
#include <vector>

#include "libraries/custom_data.h"
#include "libraries/libraries.h"
#include "scene/stream.h"

namespace headless {

class SplineCurveData : public CustomData {
  public:
    // The knots are kept in the order the caller set them; ValueAt sorts a copy.
    std::vector<Vector> knots;

    Int32 Type() const override { return CUSTOMDATATYPE_SPLINE; }
    std::unique_ptr<CustomData> Clone() const override {
        return std::make_unique<SplineCurveData>(*this);
    }
    bool Write(Stream& out) const override {
        if (!out.PutInt32(static_cast<Int32>(knots.size()))) return false;
        for (const Vector& k : knots)
            if (!out.PutVector(k)) return false;
        return true;
    }
    bool Read(Stream& in) override {
        Int32 n = 0;
        // A count outside 0 to 4096 is refused before any knot is made, the same bound that
        // MakeKnots keeps.
        if (!in.GetInt32(&n) || n < 0 || n > 4096) return false;
        knots.assign(static_cast<size_t>(n), Vector());
        for (Vector& k : knots)
            if (!in.GetVector(&k)) return false;
        return true;
    }
    std::string Describe() const override {
        std::ostringstream s;
        s << "curve of " << knots.size() << " knots";
        // Only the x and y of each knot are written out.
        for (const Vector& k : knots) s << " (" << k.x << ", " << k.y << ")";
        return s.str();
    }

    // Without knots the curve is the identity.
    Float ValueAt(Float x) const {
        if (knots.empty()) return x;
        // Sorting a copy on each call keeps the stored knots in the order SetKnot's indexes refer
        // to; stable_sort keeps knots with equal x in the order they were set.
        std::vector<Vector> sorted = knots;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Vector& a, const Vector& b) { return a.x < b.x; });
        // Example: with knots (0, 0) and (2, 4), x = -1 gives 0 and x = 3 gives 4.
        if (x <= sorted.front().x) return sorted.front().y;
        if (x >= sorted.back().x) return sorted.back().y;
        size_t i = 1;
        while (sorted[i].x < x) ++i;
        const Vector& a = sorted[i - 1];
        const Vector& b = sorted[i];
        // Example: x = 1 between (0, 0) and (2, 4) gives t = 0.5 and the value 2; two knots with
        // the same x give t = 1, which is the later knot's y.
        Float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 1.0;
        return a.y + (b.y - a.y) * t;
    }
};

namespace {

SplineCurveData* Of(SplineData* s) {
    return static_cast<SplineCurveData*>(AsCustom(static_cast<void*>(s)));
}
const SplineCurveData* Of(const SplineData* s) {
    return static_cast<const SplineCurveData*>(AsCustom(static_cast<const void*>(s)));
}

Bool MakeKnots(SplineData* s, Int32 count) {
    if (!s || count < 0 || count > 4096) return false;
    // Every knot starts as the zero vector, and any earlier knots are replaced.
    Of(s)->knots.assign(static_cast<size_t>(count), Vector());
    return true;
}

Bool SetKnot(SplineData* s, Int32 index, const Vector* p) {
    // An index outside the current knots is refused, so MakeKnots has to come first.
    if (!s || !p || index < 0 || index >= static_cast<Int32>(Of(s)->knots.size())) return false;
    Of(s)->knots[static_cast<size_t>(index)] = *p;
    return true;
}

// Nothing is left to do once the knots are set, because ValueAt sorts them on each call.
void FinalStep(SplineData*) {}

Float ValueAt(const SplineData* s, Float x) {
    // A null curve acts as the identity, as an empty one does.
    return s ? Of(s)->ValueAt(x) : x;
}
Int32 KnotCount(const SplineData* s) {
    return s ? static_cast<Int32>(Of(s)->knots.size()) : 0;
}

}  // namespace

namespace {
// Filled in the field order of SplineCurveLibrary; SplineCurveTable hands out its address as the
// library's table.
constexpr SplineCurveLibrary kSplineCurveLibrary = {MakeKnots, SetKnot, FinalStep, ValueAt,
                                                    KnotCount};
}  // namespace

const LibraryFunction* SplineCurveTable() {
    return reinterpret_cast<const LibraryFunction*>(&kSplineCurveLibrary);
}

std::unique_ptr<CustomData> MakeSplineCurveData() {
    return std::make_unique<SplineCurveData>();
}

}  // namespace headless
