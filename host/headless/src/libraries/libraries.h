// SPDX-License-Identifier: MIT
#pragma once
// The libraries the host offers by id, the object kinds that belong to them, and the
// clone data of clone tags.

#include <cstdint>
#include <map>

#include "../node.h"
#include "api/library_tables.h"
#include "headless/libraries.h"

namespace headless {

// Clone data of one host: what each clone tag hands out, and what is handed out and not
// yet released.
struct LibraryState {
    std::map<std::uint64_t, CloneSetup> clones;  // by tag serial
    std::int64_t liveClones = 0;
};

// The table's lookup of libraries by id.
HostLibraryApi LibraryApi();
// A clone tag's answer to MSG_GET_CLONE_DATA; false for every other node or message.
bool AnswerCloneTag(Node* n, Int32 id, void* data);

// The table of a library and its size; null when the library is missing.
const void* FindLibrary(Int32 id, Int64* bytes);
bool LibraryPresent(Int32 id);
// An object of a library's type (hair 1017305, emitter 1027133); null for other types or
// when its library is missing.
Node* NewLibraryObject(Int32 type);
// Gives a new document the host's own scene hooks (the particle system).
void AddHostHooks(Document* doc);

// Each library's table (hair.cpp, particles.cpp, outside_particles.cpp).
const LibraryFunction* HairTable();
const LibraryFunction* ParticleTable();
const LibraryFunction* OutsideParticleTable();
const LibraryFunction* GradientTable();     // gradient.cpp
const LibraryFunction* SplineCurveTable();  // spline_curve.cpp
const LibraryFunction* CloneTable();        // clone_library.cpp
Node* NewHairObject();
Node* NewEmitterObject();
Node* NewParticleSystem();
bool EmitterCountFails();
bool ObjectRefused(Int32 type);

// Builds a table of bytes / 8 entries from (byte offset, function) pairs.
template <size_t Bytes>
struct LibraryTableOf {
    LibraryFunction entries[Bytes / sizeof(LibraryFunction)] = {};
    template <class Fn>
    void Set(Int32 offset, Fn fn) {
        entries[offset / sizeof(LibraryFunction)] = reinterpret_cast<LibraryFunction>(fn);
    }
};

}  // namespace headless
