// SPDX-License-Identifier: MIT
#include "libraries.h"

#include <map>
#include <set>

#include "api/clone_library.h"
#include "api/library_tables.h"
#include "headless/libraries.h"

namespace headless {
namespace {

// The table getter and the byte size reported to callers.
struct Library {
    const LibraryFunction* (*table)();
    Int64 bytes;
};

// The fixed set of installed libraries, built once on first use.
const std::map<Int32, Library>& Installed() {
    static const std::map<Int32, Library> libraries{
        {LIBRARY_HAIR, {HairTable, hairlib::kTableBytes}},
        {LIBRARY_PARTICLES, {ParticleTable, particlelib::kTableBytes}},
        {LIBRARY_OUTSIDE_PARTICLES, {OutsideParticleTable, xplib::kTableBytes}},
        {LIBRARY_GRADIENT, {GradientTable, sizeof(GradientLibrary)}},
        {LIBRARY_SPLINE_CURVE, {SplineCurveTable, sizeof(SplineCurveLibrary)}},
        {ID_CLONE_LIBRARY, {CloneTable, sizeof(CloneLibrary)}},
    };
    return libraries;
}

// Test switches, all cleared by Reset.
struct Controls {
    std::set<Int32> removed;
    std::map<Int32, Int64> shortened;
    bool failEmitterCount = false;
    std::set<Int32> refusedTypes;
};

Controls& State() {
    // One static instance shared by every host in the process, with no locking.
    static Controls controls;
    return controls;
}

}  // namespace

void LibraryControl::Remove(Int32 id) {
    State().removed.insert(id);
}
// FindLibrary then reports this size instead of the real one; the table itself is unchanged.
void LibraryControl::Shorten(Int32 id, Int64 bytes) {
    State().shortened[id] = bytes;
}
void LibraryControl::FailEmitterCount(bool fail) {
    State().failEmitterCount = fail;
}
void LibraryControl::RefuseObjects(Int32 type) {
    State().refusedTypes.insert(type);
}
bool ObjectRefused(Int32 type) {
    return State().refusedTypes.count(type) != 0;
}
void LibraryControl::Reset() {
    State() = Controls{};
    // The gradient render failure is stored in gradient.cpp, so Reset clears it there too.
    FailGradientRender(false);
}
bool EmitterCountFails() {
    return State().failEmitterCount;
}

bool LibraryPresent(Int32 id) {
    // A library is present when it is installed and has not been removed.
    return Installed().count(id) && !State().removed.count(id);
}

const void* FindLibrary(Int32 id, Int64* bytes) {
    // bytes is zeroed first, so a missing library reports 0. Otherwise a shortened size overrides
    // the real one.
    if (bytes) *bytes = 0;
    if (!LibraryPresent(id)) return nullptr;
    const Library& lib = Installed().at(id);
    auto shortened = State().shortened.find(id);
    if (bytes) *bytes = shortened != State().shortened.end() ? shortened->second : lib.bytes;
    return lib.table();
}

HostLibraryApi LibraryApi() {
    return {.find = FindLibrary};
}

Node* NewLibraryObject(Int32 type) {
    // Only hair and emitter objects come from libraries. Each needs its library present, and every
    // other type gives null.
    if (type == Ohair) return LibraryPresent(LIBRARY_HAIR) ? NewHairObject() : nullptr;
    if (type == Oxpemitter)
        return LibraryPresent(LIBRARY_OUTSIDE_PARTICLES) ? NewEmitterObject() : nullptr;
    return nullptr;
}

GeListNode* LinkTarget(GeListNode* node, Int32 id) {
    const ContainerValue* v = node ? AsNode(node)->data.Find(id) : nullptr;
    // Null for a null node, a missing value or a value that is not a link.
    return v && v->type == ValueType::Link ? AsHandle(FindNode(v->link)) : nullptr;
}

void AddHostHooks(Document* doc) {
    // Each document gets a new particle system appended to its hooks, with doc set as its
    // document.
    Node* system = NewParticleSystem();
    system->doc = doc;
    doc->hooks.push_back(system);
}

}  // namespace headless
