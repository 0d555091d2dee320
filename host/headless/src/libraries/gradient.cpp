// SPDX-License-Identifier: MIT
// The gradient library (1000480) and its custom data (1000481): knots of colour and
// brightness along 0 to 1, evaluated linearly between neighbours, bent by the left knot's
// bias. Evaluation needs a render preparation, and the host counts them.

#include <algorithm>
#include <atomic>
#include <sstream>
#include <vector>

#include "headless/libraries.h"
#include "libraries/custom_data.h"
#include "libraries/libraries.h"
#include "scene/stream.h"

namespace headless {

// Gradient custom data. Insert keeps the knots sorted, and prepared is the number of InitRender
// calls minus FreeRender calls.
class GradientData : public CustomData {
  public:
    std::vector<GradientKnot> knots;  // sorted by position
    std::atomic<Int32> prepared{0};   // render preparations not yet ended

    Int32 Type() const override { return CUSTOMDATATYPE_GRADIENT; }
    // Only the knots are copied, so a clone starts with no preparations and evaluates to black
    // until it is prepared.
    std::unique_ptr<CustomData> Clone() const override {
        auto c = std::make_unique<GradientData>();
        c->knots = knots;
        return c;
    }
    // Writes the count, then for each knot its colour, brightness, position, bias and index; Read
    // expects exactly this order.
    bool Write(Stream& out) const override {
        if (!out.PutInt32(static_cast<Int32>(knots.size()))) return false;
        for (const GradientKnot& k : knots)
            if (!out.PutVector(k.colour) || !out.PutReal(k.brightness) ||
                !out.PutReal(k.position) || !out.PutReal(k.bias) || !out.PutInt32(k.index))
                return false;
        return true;
    }
    bool Read(Stream& in) override {
        Int32 n = 0;
        // The count comes from outside, so it is bounded to 0..4096. A read that fails partway
        // leaves the knots partly filled.
        if (!in.GetInt32(&n) || n < 0 || n > 4096) return false;
        knots.assign(static_cast<size_t>(n), GradientKnot{});
        for (GradientKnot& k : knots)
            if (!in.GetVector(&k.colour) || !in.GetReal(&k.brightness) ||
                !in.GetReal(&k.position) || !in.GetReal(&k.bias) || !in.GetInt32(&k.index))
                return false;
        return true;
    }
    std::string Describe() const override {
        std::ostringstream s;
        s << "gradient of " << knots.size() << " knots";
        for (const GradientKnot& k : knots)
            s << " (" << k.colour.x << ", " << k.colour.y << ", " << k.colour.z << ") at "
              << k.position;
        return s.str();
    }

    void Insert(const GradientKnot& k) {
        // upper_bound places a new knot after any knot at the same position, so equal positions
        // keep their insertion order.
        auto at = std::upper_bound(knots.begin(), knots.end(), k.position,
                                   [](Float p, const GradientKnot& o) { return p < o.position; });
        knots.insert(at, k);
    }

    // Ends clamp to the first and last knot. Between two knots the bias is the fraction mapped to
    // the halfway blend. Example: knots at 0 and 1 with bias 0.25 and p = 0.125 give t = 0.125,
    // then 0.5 * 0.125 / 0.25 = 0.25.
    Vector ColourAt(Float p) const {
        if (knots.empty()) return Vector();
        if (p <= knots.front().position) return Lit(knots.front());
        if (p >= knots.back().position) return Lit(knots.back());
        // Here p lies strictly between the first and last positions. Starting at 1 and stopping at
        // the first knot whose position is not below p stays inside the vector.
        size_t i = 1;
        while (knots[i].position < p) ++i;
        const GradientKnot& a = knots[i - 1];
        const GradientKnot& b = knots[i];
        Float span = b.position - a.position;
        // Two knots at the same position have a span of 0, and then the right knot's colour is
        // taken.
        Float t = span > 0.0 ? (p - a.position) / span : 1.0;
        // Clamping keeps both divisions, by bias and by 1 - bias, away from zero.
        Float bias = std::clamp(a.bias, 1e-6, 1.0 - 1e-6);
        t = t < bias ? 0.5 * t / bias : 0.5 + 0.5 * (t - bias) / (1.0 - bias);
        return Lit(a) * (1.0 - t) + Lit(b) * t;
    }

  private:
    // Brightness scales the colour before blending.
    static Vector Lit(const GradientKnot& k) { return k.colour * k.brightness; }
};

namespace {

// Test switch that makes InitRender fail. It is atomic so it can be set and read on different
// threads without a data race.
std::atomic<bool> g_failRender{false};

GradientData* Of(Gradient* g) {
    return static_cast<GradientData*>(AsCustom(static_cast<void*>(g)));
}
const GradientData* Of(const Gradient* g) {
    return static_cast<const GradientData*>(AsCustom(static_cast<const void*>(g)));
}

// Returns null when the gradient library has been removed, since CustomAlloc checks
// LibraryPresent.
Gradient* Alloc() {
    return static_cast<Gradient*>(CustomAlloc(CUSTOMDATATYPE_GRADIENT));
}
void Free(Gradient* g) {
    CustomFree(CUSTOMDATATYPE_GRADIENT, g);
}

Bool InsertKnot(Gradient* g, const GradientKnot* k) {
    if (!g || !k) return false;
    Of(g)->Insert(*k);
    return true;
}

// Each success must be paired with one FreeRender to bring the count back down.
Bool InitRender(Gradient* g, const InitRenderRecord*) {
    if (!g || g_failRender) return false;
    ++Of(g)->prepared;
    return true;
}

void FreeRender(Gradient* g) {
    if (g) --Of(g)->prepared;
}

// An unprepared gradient evaluates to black, as the host's does.
void ColourAt(const Gradient* g, Float p, Vector* out) {
    *out = g && Of(g)->prepared > 0 ? Of(g)->ColourAt(p) : Vector();
}

// Knot count needs no preparation.
Int32 KnotCount(const Gradient* g) {
    return g ? static_cast<Int32>(Of(g)->knots.size()) : 0;
}

}  // namespace

namespace {
// The member order must match GradientLibrary's layout for the raw table cast.
constexpr GradientLibrary kGradientLibrary = {Alloc,      Free,     InsertKnot, InitRender,
                                              FreeRender, ColourAt, KnotCount};
}  // namespace

const LibraryFunction* GradientTable() {
    return reinterpret_cast<const LibraryFunction*>(&kGradientLibrary);
}

void FailGradientRender(bool fail) {
    g_failRender = fail;
}

std::unique_ptr<CustomData> MakeGradientData() {
    return std::make_unique<GradientData>();
}

// Outstanding preparations: for example, two InitRender calls and one FreeRender call give 1.
Int32 GradientPreparations(const void* gradient) {
    return gradient ? static_cast<const GradientData*>(AsCustom(gradient))->prepared.load() : 0;
}

}  // namespace headless
