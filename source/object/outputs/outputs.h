// SPDX-License-Identifier: MIT
#pragma once
// outputs/: the geometry the point-cloud object generates from its points for rendering.
// A polygon object with colour vertex maps, hair guides, a segmented spline, a group of the
// host's particle system, or the outside plug-in's emitter. Each builder takes the first k
// points in store order and answers a new host object, or null.

#include "glpoint.h"
#include "sdk/generator.h"
#include "sdk/geometry.h"

class HostLibrary;
class XpParticle;

// What every builder is handed.
struct OutputArgs {
    PointStore& store;
    BaseObject* node;  // the generator
    HierarchyHelp* hh;
    Int32 k;
    Float pointSize;    // PCLOUD_POINT_SIZE
    Float displaySize;  // PCLOUD_SIZE
    BoundingBox& box;   // the object's box, rebuilt from the positions written
};

// Output modes of PCLOUD_OUTPUT_MODE.
enum : Int32 {
    kOutputPolygon = 1,
    kOutputHair = 3,
    kOutputParticles = 4,
    kOutputEmitter = 5,
    kOutputSpline = 6,
};

// Builds the output of mode, or answers null for modes without one of their own.
BaseObject* BuildOutput(Int32 mode, const OutputArgs& args);

BaseObject* BuildPolygonOutput(const OutputArgs& args);
// Adds the vertex maps "Red", "Green" and "Blue" from the object's points, which hold
// colours at that moment. 1 when all three tags were made.
Int32 AddColorVertexMaps(PolygonObject* op);
BaseObject* BuildHairOutput(const OutputArgs& args);

BaseObject* BuildSplineOutput(const OutputArgs& args);
// Writes up to k points of the store (each through its own block's frame) and appends one
// segment per run of points: a change of flag bit 0 opens a new one, and so does, from the
// third point written on, a gap longer than segmentLength.
void FillSplinePoints(PointStore& store, Vector* points, Int32 k, GeDynamicArray<Segment>& segments,
                      BoundingBox& box, Float segmentLength, Float size);

// Output mode 4: refills the linked particle group (made and linked when absent). Always 1.
Int32 FillParticleGroup(const OutputArgs& args);
// The document's particle system, or null.
BaseSceneHook* FindParticleSystem(BaseDocument* doc);
// Output mode 5: places the outside emitter under the object and fills its particles.
// Answers a new null object.
BaseObject* BuildEmitterOutput(const OutputArgs& args);
void FillEmitterParticles(PointStore& store, Int32 k, BoundingBox& box, Float pointSize, Float size,
                          XpParticle* first, const HostLibrary& library);
