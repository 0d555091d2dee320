// SPDX-License-Identifier: MIT
#pragma once
// The viewport's GLSL point program, written line by line into the host's program factory:
// thinning by vertex index, colour modes and inversion, the transform, and a spherical or
// planar falloff that hides points or scales their size.

#include "sdk/gl.h"

// Slots of the program identifiers the factory hands back: the 20 uniforms in declaration
// order, then the further identifier. The last two of the object's 23 slots stay empty.
enum ProgramSlot : Int32 {
    kPointSize,
    kMinHeight,
    kMaxHeight,
    kFColorMode,
    kVColorMode,
    kVColorInvert,
    kFalloffType,
    kFalloffAction,
    kFalloffPos,
    kFalloffRad,
    kFalloffNormal,
    kFalloffFunc,
    kMoTime,
    kMoMin,
    kMoMax,
    kMoDelta,
    kMoNScale,
    kIndexStop,
    kIndexCount,
    kIndexNth,
    kFurtherIdentifier,
    kProgramSlots = 23,
};

// Program kinds of the factory.
enum : Int32 { kVertexProgram = 1, kFragmentProgram = 2, kAnyProgram = 3 };

// Declares the uniforms (storing their identifiers in ids), adds every line of both
// programs and compiles. Called with the factory locked and bound to the view. True when
// the factory compiled the program; on failure the identifiers stay.
Bool BuildPointProgram(GlProgramFactory* factory, String (&ids)[kProgramSlots]);

// The factory's error handler: prints "glerror" followed by the message on the console.
Bool ReportProgramError(void* unused, const char* message);
