// SPDX-License-Identifier: MIT
// The uniform values and the GL state that every draw of the point program sets.

#include "object/draw/viewport_draw.h"

#include <GL/gl.h>

namespace {

// The OpenGL enum GL_PROGRAM_POINT_SIZE, which is passed to glEnable and glDisable below.
constexpr Int32 kProgramPointSize = 0x8642;

}  // namespace

void SetUniformValue(GlProgramFactory* factory, const String& identifier, const GeData& value,
                     Int32 kind) {
    // Every call looks up the handle again by kind and identifier; no handle is cached.
    switch (value.GetType()) {
        case ValueType::Int32:
            factory->SetParameterInt(factory->GetParameterHandle(kind, identifier.c_str()),
                                     value.GetInt32());
            break;
        case ValueType::Float:
            factory->SetParameterReal(factory->GetParameterHandle(kind, identifier.c_str()),
                                      static_cast<Float32>(value.GetFloat()));
            break;
        case ValueType::Vector: {
            Vector v = value.GetVector();
            // Each component is narrowed to Float32 in x, y, z order for the three-float uniform.
            const Float32 xyz[3] = {static_cast<Float32>(v.x), static_cast<Float32>(v.y),
                                    static_cast<Float32>(v.z)};
            factory->SetParameterVector(factory->GetParameterHandle(kind, identifier.c_str()), xyz);
            break;
        }
        default:
            break;
    }
}

void SetProgramPointSize(Bool on) {
    if (on)
        glEnable(kProgramPointSize);
    else
        glDisable(kProgramPointSize);
}

Int32 DrawThinningStep(Int32 thinning) {
    // For example, 1 gives 2 and 2 gives 4, while 0, 3 or a negative value falls through to 1.
    return thinning == 1 ? 2 : thinning == 2 ? 4 : 1;
}
