// SPDX-License-Identifier: MIT
// The particle outputs: a group of the host's particle system refilled with one particle per
// point, or the outside plug-in's emitter under the object with its particles written
// through that plug-in's library.

#include "display_mapping.h"
#include "object/outputs/mapped_points.h"
#include "object/outputs/outputs.h"
#include "object/point_object_ids.h"
#include "sdk/feedback.h"
#include "sdk/libraries.h"
#include "sdk/plugins.h"

namespace {

// The particles of mode 4 live as long as the host's time allows.
constexpr Float32 kParticleLife = 9e18f;

// Emitter container values.
enum : Int32 { kEmitterMode = 10080, kEmitterCount = 10020, kEmitterFlag = 10175 };
// Passed unchanged to the library's Prepare entry before the first particle is fetched.
constexpr Int32 kEmitterPrepare = 16;
// Life given to each emitter particle. Its age starts at 0.
constexpr Float kEmitterLife = 99999.0;
// Particle radius as a share of the point size. The Init default of 1.0 gives 0.2.
constexpr Float kRadiusFactor = 0.2;

// A group of the system named like the object; the list's first entry never counts.
GeListNode* FindGroupByName(const HostLibrary& lib, BaseSceneHook* system, const String& name) {
    using namespace particlelib;
    // The list lives only for this search and is released at the end whether or not a group
    // matched.
    ParticleGroupList* list =
        lib.Call<AllocList>(kAllocList, static_cast<ParticleGroupList*>(nullptr));
    GeListNode* found = nullptr;
    Int32 n =
        lib.Call<ListGroups>(kListGroups, 0, system, static_cast<GeListNode*>(nullptr), list, 0, 1);
    // Stops at the first group whose name equals the object's. Later groups with the same name are
    // never looked at.
    for (Int32 i = 1; i < n && !found; ++i) {
        GeListNode* group = lib.Call<ListAt>(kListAt, static_cast<GeListNode*>(nullptr), list, i);
        const char* groupName =
            group ? lib.Call<GroupName>(kGroupName, static_cast<const char*>(nullptr), group)
                  : nullptr;
        if (groupName && String(groupName) == name) found = group;
    }
    lib.Run<FreeList>(kFreeList, list);
    return found;
}

// A new group named like the object, inserted into the system and linked from the object.
GeListNode* MakeGroup(const HostLibrary& lib, BaseSceneHook* system, const String& name,
                      BaseContainer* bc) {
    using namespace particlelib;
    // The new group is named, inserted into the system, and then linked from
    // PCLOUD_PARTICLE_GROUP. Later calls find it through the link and skip the name search.
    GeListNode* group = lib.Call<NewGroup>(kNewGroup, static_cast<GeListNode*>(nullptr), system);
    if (!group) return nullptr;
    lib.Run<SetGroupName>(kSetGroupName, group, name.c_str());
    lib.Run<InsertGroup>(kInsertGroup, system, static_cast<GeListNode*>(nullptr), group, 2);
    bc->SetLink(PCLOUD_PARTICLE_GROUP, group);
    return group;
}

// The next node is fetched before the current particle is freed, so the walk never advances from a
// node whose particle is already gone.
void FreeGroupParticles(const HostLibrary& lib, BaseSceneHook* system, GeListNode* group) {
    using namespace particlelib;
    ParticleNode* node =
        lib.Call<FirstNode>(kFirstNode, static_cast<ParticleNode*>(nullptr), group);
    while (node) {
        Int32 id = lib.Call<NodeId>(kNodeId, -1, node);
        node = lib.Call<NextNode>(kNextNode, static_cast<ParticleNode*>(nullptr), node);
        lib.Run<FreeParticle>(kFreeParticle, system, id);
    }
}

// The entries are looked up once per fill. Only NewParticle is required; a missing setter just
// leaves that property unset on every particle.
void AddGroupParticles(const HostLibrary& lib, BaseSceneHook* system, GeListNode* group,
                       const Vector* points, Int32 k) {
    using namespace particlelib;
    auto newParticle = lib.Entry<NewParticle>(kNewParticle);
    auto setGroup = lib.Entry<SetGroup>(kSetGroup);
    auto setPosition = lib.Entry<SetPosition>(kSetPosition);
    auto setLife = lib.Entry<SetLife>(kSetLife);
    if (!newParticle || !points) return;
    for (Int32 i = 0; i < k; ++i) {
        Int32 id = newParticle(system);
        // An id of -1 means no particle was made. That point is skipped, so the group can end up
        // with fewer than k particles.
        if (id == -1) continue;
        if (setGroup) setGroup(system, id, group);
        if (setPosition) setPosition(system, id, &points[i]);
        if (setLife) setLife(system, id, static_cast<Float>(kParticleLife));
    }
}

// The emitter: the object's first child when it is one, else the new one inserted there.
BaseObject* PlaceEmitter(BaseObject* node, BaseObject* made) {
    BaseObject* child = node->GetDown();
    if (child && child->GetType() == made->GetType()) {
        BaseObject::Free(made);
        return child;
    }
    made->InsertUnder(node);
    return made;
}

}  // namespace

BaseSceneHook* FindParticleSystem(BaseDocument* doc) {
    BaseSceneHook* hook = doc ? doc->FindSceneHook(ID_PARTICLE_SYSTEM) : nullptr;
    // A hook found by the id is accepted only when its own type matches as well.
    return hook && hook->GetType() == ID_PARTICLE_SYSTEM ? hook : nullptr;
}

// Finds the group in three steps: the linked group, then a group named like the object, then a new
// one. The answer is 1 on every path, including those that change nothing.
Int32 FillParticleGroup(const OutputArgs& a) {
    BaseDocument* doc = a.hh ? a.hh->GetDocument() : nullptr;
    BaseContainer* bc = a.node ? a.node->GetDataInstance() : nullptr;
    if (!bc) return 1;
    GeListNode* group = bc->GetLink(PCLOUD_PARTICLE_GROUP, doc);
    HostLibrary lib(LIBRARY_PARTICLES);
    if (!lib.Present()) return 1;
    BaseSceneHook* system = FindParticleSystem(doc);
    if (!system) return 1;
    String name = a.node->GetName();
    if (!group) group = FindGroupByName(lib, system, name);
    if (!group) group = MakeGroup(lib, system, name, bc);
    if (!group) return 1;
    // Old particles are removed first, so the group holds only the current k points.
    FreeGroupParticles(lib, system, group);
    // The positions come from a temporary polygon output. It also rebuilds a.box and is freed once
    // the particles are written.
    BaseObject* temp = BuildPolygonOutput(a);
    if (!temp) return 1;
    AddGroupParticles(lib, system, group, static_cast<PolygonObject*>(temp)->GetPointW(), a.k);
    BaseObject::Free(temp);
    return 1;
}

BaseObject* BuildEmitterOutput(const OutputArgs& a) {
    BaseObject* made = BaseObject::Alloc(Oxpemitter);
    // Without the emitter or the generator there is nothing to place, and a bare null object is
    // answered.
    if (!made || !a.node) {
        BaseObject::Free(made);
        return BaseObject::Alloc(Onull);
    }
    BaseObject* emitter = PlaceEmitter(a.node, made);
    if (BaseContainer* ec = emitter->GetDataInstance()) {
        // The mode, the count k and the flag are written into the emitter's container before the
        // library is asked to size it.
        ec->SetInt32(kEmitterMode, 0);
        ec->SetInt32(kEmitterCount, a.k);
        ec->SetBool(kEmitterFlag, false);
    }
    HostLibrary lib(LIBRARY_OUTSIDE_PARTICLES);
    // The second count is set only when the first succeeds. Either failure skips the fill and only
    // prints a notice.
    bool counted = lib.Call<xplib::SetCount>(xplib::kSetCountFirst, false, emitter, a.k) &&
                   lib.Call<xplib::SetCount>(xplib::kSetCountSecond, false, emitter, a.k);
    if (counted) {
        lib.Run<xplib::Prepare>(xplib::kPrepare, emitter, kEmitterPrepare);
        XpParticle* first = lib.Call<xplib::FirstParticle>(
            xplib::kFirstParticle, static_cast<XpParticle*>(nullptr), emitter);
        FillEmitterParticles(a.store, a.k, a.box, a.pointSize, a.displaySize, first, lib);
        emitter->Message(MSG_UPDATE);
    } else {
        GePrint("cant set xp count");
    }
    // The emitter stays under the generator as its child. The generator's own output is always a
    // new null object.
    return BaseObject::Alloc(Onull);
}

void FillEmitterParticles(PointStore& store, Int32 k, BoundingBox& box, Float pointSize, Float size,
                          XpParticle* first, const HostLibrary& lib) {
    using namespace xplib;
    // The box follows the positions handed over, in the object's space.
    box.Reset();
    // The reset comes before this check, so a fill with no points or no first particle leaves the
    // box empty.
    if (k <= 0 || !first) return;
    // Entries the library lacks are left out; the others still reach every particle.
    auto next = lib.Entry<NextParticle>(kNextParticle);
    auto position = lib.Entry<SetVector>(kSetPosition);
    auto colour = lib.Entry<SetVector>(kSetColour);
    auto velocity = lib.Entry<SetVector>(kSetVelocity);
    auto life = lib.Entry<SetReal>(kSetLife);
    auto age = lib.Entry<SetReal>(kSetAge);
    auto radius = lib.Entry<SetReal>(kSetRadius);
    const Vector still;
    XpParticle* p = first;
    Int32 filled = 0;
    // Stops after k points or when no next particle is available, whichever comes first. With k =
    // 2: the first particle is filled and p advances; the second is filled, filled reaches 2, and
    // next is not called again.
    WalkMappedPoints(store, size, [&](const PointBlock& block, Int32 i, const Vector& at) {
        // A block without colours gives a zero colour for each of its points.
        Vector unit = block.colours ? ColourToUnit(block.colours + 3 * Int64{i}) : Vector();
        Vector c = TransformColor(unit, 1);
        box.Extend(at);
        if (position) position(p, &at);
        if (colour) colour(p, &c);
        if (velocity) velocity(p, &still);
        if (life) life(p, kEmitterLife);
        if (age) age(p, 0.0);
        if (radius) radius(p, pointSize * kRadiusFactor);
        if (++filled == k) return false;
        p = next ? next(p) : nullptr;
        return p != nullptr;
    });
}
