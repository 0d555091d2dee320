// SPDX-License-Identifier: MIT
#pragma once
// Libraries reached by id through the host's library lookup. A library is a table of
// function pointers; each entry is named by its byte offset in the table, and a caller
// checks the table's size before it reads an entry (a shorter table lacks that entry).

#include "host_types.h"

class BaseObject;
class BaseDocument;
class BaseSceneHook;
class BaseThread;
class GeListNode;

using LibraryFunction = void (*)();

// ---- hair (host library 1018173; hair objects are of type 1017305)
inline constexpr Int32 LIBRARY_HAIR = 1018173;
inline constexpr Int32 Ohair = 1017305;
class HairGuides;
namespace hairlib {
using BeginEdit = Bool (*)(BaseObject* hair, BaseDocument* doc, BaseThread* bt, Int32, Int32);
using NewGuides = HairGuides* (*)(Int32 count, Int32 segments);  // segments + 1 points each
using SetGuides = Bool (*)(BaseObject* hair, HairGuides* guides, Int32 clone);  // hair owns them
using GuidePoints = Vector* (*)(HairGuides* guides);  // count x (segments + 1) points
using EndEdit = void (*)(BaseObject* hair);
using Guides = HairGuides* (*)(BaseObject* hair);  // the hair object's guides, or null
using GuideCount = Int32 (*)(HairGuides* guides);
using GuidePointCount = Int32 (*)(HairGuides* guides);  // points of one guide
using FreeGuides = void (*)(HairGuides* guides);        // guides never handed over
enum : Int32 {
    kBeginEdit = 0,
    kNewGuides = 8,
    kSetGuides = 16,
    kGuidePoints = 24,
    kEndEdit = 32,
    kGuides = 40,
    kGuideCount = 48,
    kGuidePointCount = 56,
    kFreeGuides = 64,
    kTableBytes = 72,
};
}  // namespace hairlib

// ---- particle system (host library 1001428; the system is the scene hook 1001428)
inline constexpr Int32 LIBRARY_PARTICLES = 1001428;
inline constexpr Int32 ID_PARTICLE_SYSTEM = 1001428;
inline constexpr Int32 Oparticlegroup = 1001381;
class ParticleGroupList;
class ParticleNode;
namespace particlelib {
using AllocList = ParticleGroupList* (*)();
using FreeList = void (*)(ParticleGroupList* list);
using ListCount = Int32 (*)(ParticleGroupList* list);
using ListAt = GeListNode* (*)(ParticleGroupList* list, Int32 index);  // null outside
// Fills list with the system's groups below root (all for null); the number of groups.
using ListGroups = Int32 (*)(BaseSceneHook* system, GeListNode* root, ParticleGroupList* list,
                             Int32, Int32);
using GroupName = const char* (*)(GeListNode* group);
using NewGroup = GeListNode* (*)(BaseSceneHook* system);
using SetGroupName = void (*)(GeListNode* group, const char* name);
using InsertGroup = void (*)(BaseSceneHook* system, GeListNode* parent, GeListNode* group,
                             Int32 mode);
using FirstNode = ParticleNode* (*)(GeListNode* group);
using NodeId = Int32 (*)(ParticleNode* node);
using NextNode = ParticleNode* (*)(ParticleNode* node);
using FreeParticle = void (*)(BaseSceneHook* system, Int32 id);
using NewParticle = Int32 (*)(BaseSceneHook* system);  // -1 when none can be made
using SetGroup = void (*)(BaseSceneHook* system, Int32 id, GeListNode* group);
using SetPosition = void (*)(BaseSceneHook* system, Int32 id, const Vector* position);
using SetLife = void (*)(BaseSceneHook* system, Int32 id, Float seconds);  // clamped to 1e15
using GroupCount = Int32 (*)(GeListNode* group);                           // particles in the group
using Position = Vector (*)(BaseSceneHook* system, Int32 id);
enum : Int32 {
    kAllocList = 0,
    kFreeList = 8,
    kListCount = 16,
    kListAt = 24,
    kListGroups = 32,
    kGroupName = 40,
    kNewGroup = 48,
    kSetGroupName = 56,
    kInsertGroup = 64,
    kFirstNode = 72,
    kNodeId = 80,
    kNextNode = 88,
    kFreeParticle = 96,
    kNewParticle = 104,
    kSetGroup = 112,
    kSetPosition = 120,
    kSetLife = 128,
    kGroupCount = 136,
    kPosition = 144,
    kTableBytes = 152,
};
}  // namespace particlelib

// ---- the outside particle plug-in (library 1029633, emitter objects of type 1027133)
inline constexpr Int32 LIBRARY_OUTSIDE_PARTICLES = 1029633;
inline constexpr Int32 Oxpemitter = 1027133;
class XpParticle;
namespace xplib {
using SetCount = Bool (*)(BaseObject* emitter, Int32 count);
using Prepare = void (*)(BaseObject* emitter, Int32 flags);
using FirstParticle = XpParticle* (*)(BaseObject* emitter);
using NextParticle = XpParticle* (*)(XpParticle* particle);
using SetVector = void (*)(XpParticle* particle, const Vector* value);
using SetReal = void (*)(XpParticle* particle, Float value);
enum : Int32 {
    kSetCountFirst = 872,
    kSetCountSecond = 48,
    kPrepare = 64,
    kFirstParticle = 400,
    kNextParticle = 416,
    kSetPosition = 168,
    kSetVelocity = 176,
    kSetLife = 192,
    kSetColour = 200,
    kSetRadius = 208,
    kSetAge = 224,
    kTableBytes = 880,
};
}  // namespace xplib
