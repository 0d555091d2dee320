// SPDX-License-Identifier: MIT
#pragma once
// draw/: the viewport drawing's pieces: point program and tables, vertex fill, clone passes.
// Here: the uniform values and the GL state that every pass of the point program sets. The
// object's Draw and DrawPoints (object_draw.cpp) put the pieces together.

#include "sdk/container.h"
#include "sdk/gl.h"

// Sets a uniform by the identifier the factory gave it: Int32 values as integers, reals
// as 32-bit floats, vectors as three floats; any other value type sets nothing.
void SetUniformValue(GlProgramFactory* factory, const String& identifier, const GeData& value,
                     Int32 kind);

// Program point size on the current GL context: on lets the point program size its points.
void SetProgramPointSize(Bool on);

// The thinning step of the viewport: 2 for 1, 4 for 2, 1 for every other value.
Int32 DrawThinningStep(Int32 thinning);
