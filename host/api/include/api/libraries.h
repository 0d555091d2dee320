// SPDX-License-Identifier: MIT
#pragma once
// The gradient and spline-curve libraries reached by id, and the custom data types they
// serve. A table is a record of functions; the host reports its size, so a caller can tell
// which entries it has. A missing library gives neutral results.

#include "host_types.h"
#include "render_records.h"

class Gradient;    // custom data 1000481
class SplineData;  // custom data 1009060

enum : Int32 {
    LIBRARY_GRADIENT = 1000480,
    CUSTOMDATATYPE_GRADIENT = 1000481,
    LIBRARY_SPLINE_CURVE = 1009059,
    CUSTOMDATATYPE_SPLINE = 1009060,
};

struct GradientKnot {
    Vector colour;
    Float brightness = 1.0;
    Float position = 0.0;  // 0 to 1
    Float bias = 0.5;      // where between this knot and the next the colours meet halfway
    Int32 index = 0;
};

struct GradientLibrary {
    Gradient* (*alloc)();
    void (*free)(Gradient* g);
    Bool (*insertKnot)(Gradient* g, const GradientKnot* knot);
    // Render preparation: evaluation needs it; every init is matched by one free.
    Bool (*initRender)(Gradient* g, const InitRenderRecord* rec);
    void (*freeRender)(Gradient* g);
    void (*colourAt)(const Gradient* g, Float position, Vector* out);  // prepared gradients
    Int32 (*knotCount)(const Gradient* g);
};

struct SplineCurveLibrary {
    Bool (*makeKnots)(SplineData* s, Int32 count);  // a curve of count knots
    Bool (*setKnot)(SplineData* s, Int32 index, const Vector* position);
    void (*finalStep)(SplineData* s);
    Float (*valueAt)(const SplineData* s, Float x);
    Int32 (*knotCount)(const SplineData* s);
};
