// SPDX-License-Identifier: MIT
#pragma once
// The host's libraries by id (hair, particle system, the outside particle plug-in, gradient,
// spline curve, clone data), their test controls, and what the brumovis command and tests
// read back from their objects.

#include <cstdint>
#include <vector>

#include "api/host_table.h"
#include "api/library_tables.h"

namespace headless {

class Host;

// What a clone tag (type 1018625) answers to message 1019522.
struct CloneSetup {
    std::vector<Matrix> matrices;  // one per clone
    Int32 arrayType = 25;          // the type the library reports for array 0
    bool hasFlags = true;
    std::vector<Int32> flags;  // may be shorter than the clone count
    Int32 defaultFlag = 1;
    bool owned = true;    // the data goes to the asker, who releases it
    bool noData = false;  // the tag answers without clone data
};

void SetCloneData(Host& host, BaseTag* tag, const CloneSetup& setup);
// Clone data handed out as owned and not yet released.
std::int64_t LiveCloneData(Host& host);

class LibraryControl {
  public:
    // The library is not installed: its lookup gives null, and its object types (hair,
    // emitter) cannot be made.
    static void Remove(Int32 id);
    // The library's table reports only this many bytes, so later entries are missing.
    static void Shorten(Int32 id, Int64 bytes);
    // The host cannot make objects of this type (any type, built-in ones included).
    static void RefuseObjects(Int32 type);
    // The outside emitter's count calls fail.
    static void FailEmitterCount(bool fail);
    static void Reset();  // every library installed with its whole table
};

// Points of a polygon object or spline (0 for other objects).
Int32 ObjectPointCount(BaseObject* op);
// The node a link parameter of node refers to, or null.
GeListNode* LinkTarget(GeListNode* node, Int32 id);

// A hair object's guides: every guide's points, guide after guide.
struct HairGuideView {
    Int32 guideCount = 0;
    Int32 pointsPerGuide = 0;
    std::vector<Vector> points;
};
HairGuideView HairGuidesOf(BaseObject* hair);
Int32 HairExecutions(BaseObject* hair);  // times its execution operation ran

// The particle system of a document: its groups and their particles.
BaseSceneHook* ParticleSystemOf(BaseDocument* doc);
std::vector<GeListNode*> ParticleGroups(BaseDocument* doc);
struct ParticleView {
    Vector position;
    Float life = 0.0;
};
std::vector<ParticleView> GroupParticles(BaseDocument* doc, GeListNode* group);

// The outside emitter's state.
struct XpParticleView {
    Vector position, colour, velocity;
    Float life = 0.0, age = 0.0, radius = 0.0;
    bool written = false;  // a value was handed to it since the last count call
};
struct EmitterView {
    Int32 countFirst = -1;   // the last value of the first count call, -1 for none
    Int32 countSecond = -1;  // the same for the second
    Int32 prepared = 0;      // the last flags of the preparation call
    Int32 updates = 0;       // update messages received
    std::vector<XpParticleView> particles;
};
bool IsEmitter(GeListNode* node);
EmitterView EmitterOf(BaseObject* emitter);

// The gradient library's render preparations fail (LibraryControl::Reset ends it).
void FailGradientRender(bool fail);
// Render preparations of a gradient (a container's value) not yet ended.
Int32 GradientPreparations(const void* gradient);

}  // namespace headless
