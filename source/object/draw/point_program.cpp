// SPDX-License-Identifier: MIT
// The point program's uniform declarations and its 36 lines, each exactly as the factory
// must receive it: tabs, doubled blanks and leading blanks belong to the lines.

#include "object/draw/point_program.h"

#include "sdk/feedback.h"

namespace {

// Handed unchanged to AddParameters before any uniform is declared.
constexpr UInt64 kParameterRequest = 19402816;  // bits 6, 12, 19, 21 and 24

// Type codes as AddUniformParameter takes them, one per kUniforms entry.
enum : Int32 { kFloatUniform = 0, kVectorUniform = 2, kIntUniform = 4 };

// One uniform declaration; kind says which program sees it, and only fcolor_mode goes to the
// fragment program.
struct UniformDeclaration {
    const char* name;
    Int32 kind;
    Int32 type;
};

// In slot order.
constexpr UniformDeclaration kUniforms[] = {
    {"point_size", kVertexProgram, kFloatUniform},
    {"min_height", kVertexProgram, kFloatUniform},
    {"max_height", kVertexProgram, kFloatUniform},
    {"fcolor_mode", kFragmentProgram, kIntUniform},
    {"vcolor_mode", kVertexProgram, kIntUniform},
    {"vcolor_invert", kVertexProgram, kIntUniform},
    {"falloff_type", kVertexProgram, kIntUniform},
    {"falloff_action", kVertexProgram, kIntUniform},
    {"falloff_pos", kVertexProgram, kVectorUniform},
    {"falloff_rad", kVertexProgram, kFloatUniform},
    {"falloff_normal", kVertexProgram, kVectorUniform},
    {"falloff_func", kVertexProgram, kFloatUniform},
    {"mo_time", kVertexProgram, kFloatUniform},
    {"mo_min", kVertexProgram, kFloatUniform},
    {"mo_max", kVertexProgram, kFloatUniform},
    {"mo_delta", kVertexProgram, kFloatUniform},
    {"mo_nscale", kVertexProgram, kFloatUniform},
    {"index_stop", kVertexProgram, kIntUniform},
    {"index_count", kVertexProgram, kIntUniform},
    {"index_nth", kVertexProgram, kIntUniform},
};
// Ties the table to the enum: ids[i] from the declaring loop lands in the ProgramSlot of the same
// position, so a new uniform also needs a new slot before kFurtherIdentifier.
static_assert(sizeof(kUniforms) / sizeof(kUniforms[0]) == kFurtherIdentifier);

// The lines name each uniform only through the identifier string the factory handed back for it,
// so ids must be filled before this runs.
void AddVertexLines(GlProgramFactory* f, const String (&id)[kProgramSlots]) {
    const String& stop = id[kIndexStop];
    const String& nth = id[kIndexNth];
    const String& size = id[kPointSize];
    const String& mode = id[kVColorMode];
    const String& lo = id[kMinHeight];
    const String& hi = id[kMaxHeight];
    const String& invert = id[kVColorInvert];
    const String& action = id[kFalloffAction];
    const String& type = id[kFalloffType];
    const String& pos = id[kFalloffPos];
    const String& normal = id[kFalloffNormal];
    const String& rad = id[kFalloffRad];
    const String& func = id[kFalloffFunc];
    // Height ramp for colour modes 5 and 6: with min 0, max 10 and y 2.5 it gives 0.25. It ends in
    // ", " because each case continues with the colour assignment as one comma expression.
    const String ramp = String("(iposition.y-") + lo + ")/(" + hi + "-" + lo + "), ";
    // A vertex past index_stop or whose index is no multiple of index_nth gets size 0: with nth 4,
    // vertices 0, 4 and 8 are drawn. Falloff type 0 measures the distance to falloff_pos, type 1
    // the signed distance along falloff_normal; action 1 hides points whose weighted falloff is
    // not above 0, action 2 scales their size by it.
    const String lines[] = {
        String("if (gl_VertexID>") + stop + ")\t{gl_PointSize = 0;return;}",
        String("if (mod(gl_VertexID,") + nth + ")>0)\t\t\t\t{gl_PointSize = 0;return;}",
        String("float size = ") + size + ";",
        "vec4 col = vec4(icolor.rgb, 1.0);",
        "float col_val = 1.0;",
        String("switch (") + mode + ") {",
        "case 1: col_val = icolor.r, col = vec4(col_val,col_val,col_val, 1.0);break;",
        "case 2: col_val = icolor.g, col = vec4(col_val,col_val,col_val, 1.0);break;",
        "case 3: col_val = icolor.b, col = vec4(col_val,col_val,col_val, 1.0);break;",
        "case 4: col_val = (icolor.r+icolor.g+icolor.b)*(1.0/3.0), col = "
        "vec4(col_val,col_val,col_val, 1.0);break;",
        String("case 5: col_val = ") + ramp + "col = vec4(col_val,col_val,col_val, 1.0);break;",
        String("case 6: col_val = ") + ramp +
            "col = vec4(col_val*icolor.r,col_val*icolor.g,col_val*icolor.b, 1.0);break;",
        "}",
        String("if (") + invert + ">0) col = vec4(1.0-col.r,1.0-col.g,1.0-col.b, 1.0);",
        "ocolor = col;",
        "col_val = (col.r+col.g+col.b)*(1.0/3.0);",
        "vec3  p = iposition;",
        "oposition = (transmatrix * vec4(p.xyz, 1.0));",
        String("if (") + action + ">0)",
        "{",
        " float dist,falloff,ifalloff;",
        String("switch (") + type + ") {",
        "case 0:",
        String(" dist = distance( p, ") + pos + " );",
        "break;",
        "case 1:",
        String(" dist = dot( ") + normal + ", p -" + pos + " );",
        "break;",
        "}",
        String(" falloff = smoothstep( ") + rad + ",0.0, dist );",
        String(" ifalloff = pow(falloff,") + func + ");",
        String(" if (") + action + "==1 )  if (ifalloff<=0.0) size = 0.0; else size = " + size +
            ";",
        String(" if (") + action + "==2)   size = " + size + "*ifalloff;",
        "}",
        "gl_PointSize = size;",
    };
    // One AddLine per entry, in array order, each text passed as it stands.
    for (const String& line : lines) f->AddLine(kVertexProgram, line);
}

}  // namespace

Bool BuildPointProgram(GlProgramFactory* factory, String (&ids)[kProgramSlots]) {
    // Without a factory, false at once and ids untouched.
    if (!factory) return false;
    factory->Init();
    factory->AddParameters(kParameterRequest, 0);
    factory->AddFurtherParameters(0, 0, 0, -1);
    factory->AddErrorHandler(ReportProgramError);
    String held = factory->GetText();  // kept, unused, until the build ends
    for (Int32 i = 0; i < kFurtherIdentifier; ++i)
        ids[i] =
            factory->AddUniformParameter(kUniforms[i].kind, kUniforms[i].type, kUniforms[i].name);
    factory->AddLine(kVertexProgram, "vec3 ranv;");
    // The slot after the 20 uniforms; the last two slots are never written here.
    ids[kFurtherIdentifier] = factory->GetIdentifier(1, -3, 0);
    factory->HeaderFinished();
    AddVertexLines(factory, ids);
    // The fragment program's one line passes the vertex colour through.
    factory->AddLine(kFragmentProgram, "ocolor = icolor;");
    // The compile's answer is returned as it is; nothing declared before is undone when it fails.
    return factory->CompilePrograms();
}

// Always false, after printing the message directly behind "glerror" with no separator.
Bool ReportProgramError(void*, const char* message) {
    GePrint(String("glerror") + String(message));
    return false;
}
