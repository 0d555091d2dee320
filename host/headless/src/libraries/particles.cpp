// SPDX-License-Identifier: MIT
// The host's particle system (scene hook and library 1001428): numbered particles, and
// named groups (nodes under the hook) that chain their particles in the order they joined.

#include <vector>

#include "../host_state.h"
#include "headless/libraries.h"
#include "libraries.h"
#include "sdk/nodes.h"

// A particle's link in its group's chain: id indexes the system's particle vector, and pred and
// next are null at the chain's ends or while the particle is in no group.
class ParticleNode {
  public:
    Int32 id = -1;
    ParticleNode* pred = nullptr;
    ParticleNode* next = nullptr;
};

class ParticleGroupList {
  public:
    // ListGroups fills this with the hook's child nodes; the table's alloc, count, at and free
    // calls hand it to the caller and read it back.
    std::vector<GeListNode*> groups;
};

namespace headless {
namespace {

// kSetLife stores no life longer than this.
constexpr Float kLongestLife = 1e15;  // seconds: the host's largest time value

struct GroupContent : NodeContent {
    std::unique_ptr<NodeContent> Copy() const override { return std::make_unique<GroupContent>(); }
    // The two ends of the chain of particles in the order they joined; both are null for an empty
    // group.
    ParticleNode* first = nullptr;
    ParticleNode* last = nullptr;
};

struct Particle {
    bool alive = false;
    std::uint64_t group = 0;  // serial of its group node, 0 for none
    Vector position;
    Float life = 0.0;
    // The node lives on the heap, so the pointers in a group chain stay valid when the particles
    // vector grows and moves its elements.
    std::unique_ptr<ParticleNode> node;
};

struct SystemContent : NodeContent {
    std::unique_ptr<NodeContent> Copy() const override { return nullptr; }  // one per document
    std::vector<Particle> particles;
    // Ids of freed slots, reused last in, first out, before the vector grows.
    std::vector<Int32> freeIds;
};

SystemContent* SystemOf(BaseSceneHook* hook) {
    Node* n = hook ? AsNode(hook) : nullptr;
    return n && n->type == ID_PARTICLE_SYSTEM ? dynamic_cast<SystemContent*>(n->content.get())
                                              : nullptr;
}

GroupContent* GroupOf(GeListNode* group) {
    Node* n = group ? AsNode(group) : nullptr;
    return n && n->type == Oparticlegroup ? dynamic_cast<GroupContent*>(n->content.get()) : nullptr;
}

// Out-of-range ids and freed slots both give null, so every table call made with such an id does
// nothing.
Particle* Find(SystemContent* s, Int32 id) {
    if (!s || id < 0 || id >= static_cast<Int32>(s->particles.size())) return nullptr;
    Particle& p = s->particles[id];
    return p.alive ? &p : nullptr;
}

// Takes the particle's node out of its group's chain (the group may be gone already).
void LeaveGroup(Particle& p) {
    ParticleNode* n = p.node.get();
    // The group is looked up by serial, so once its node is gone this gives null and only the
    // neighbours' links are mended.
    GroupContent* g = p.group ? GroupOf(AsHandle(FindNode(p.group))) : nullptr;
    // With no predecessor, n was the chain's first, so the group's first moves on to n's
    // successor; the same holds for last below. Example: in the chain 1, 2, 3, removing 2 links 1
    // to 3 and leaves both ends as they were.
    if (n->pred)
        n->pred->next = n->next;
    else if (g && g->first == n)
        g->first = n->next;
    if (n->next)
        n->next->pred = n->pred;
    else if (g && g->last == n)
        g->last = n->pred;
    // Clearing the links and the serial makes a second call harmless, as SetGroup and FreeParticle
    // call this on particles that may be in no group.
    n->pred = n->next = nullptr;
    p.group = 0;
}

Int32 NewParticle(BaseSceneHook* hook) {
    SystemContent* s = SystemOf(hook);
    if (!s) return -1;
    Int32 id;
    // Example: after freeing 4 and then 7, the next two new particles get ids 7 and then 4.
    if (!s->freeIds.empty()) {
        id = s->freeIds.back();
        s->freeIds.pop_back();
    } else {
        id = static_cast<Int32>(s->particles.size());
        s->particles.emplace_back();
    }
    Particle& p = s->particles[id];
    // Every field is reset, including a group left over from an earlier use of the slot, before
    // the slot gets a fresh chain node whose id matches it.
    p = Particle{};
    p.alive = true;
    p.node = std::make_unique<ParticleNode>();
    p.node->id = id;
    return id;
}

void FreeParticle(BaseSceneHook* hook, Int32 id) {
    SystemContent* s = SystemOf(hook);
    Particle* p = Find(s, id);
    if (!p) return;
    // This must come before the reset, which destroys the node that the group chain points at.
    LeaveGroup(*p);
    *p = Particle{};
    // The freed slot keeps its place in the vector, so the ids of other particles never shift.
    s->freeIds.push_back(id);
}

void SetGroup(BaseSceneHook* hook, Int32 id, GeListNode* group) {
    Particle* p = Find(SystemOf(hook), id);
    GroupContent* g = GroupOf(group);
    // Even when the group is not valid, a valid particle is still taken out of its old group.
    if (!p) return;
    LeaveGroup(*p);
    if (!g) return;
    ParticleNode* n = p->node.get();
    // The node goes on at the end, so the chain keeps the order of joining; in an empty group it
    // also becomes first.
    n->pred = g->last;
    if (g->last)
        g->last->next = n;
    else
        g->first = n;
    g->last = n;
    // Storing the serial rather than a pointer lets LeaveGroup notice when the group node is gone.
    p->group = AsNode(group)->serial;
}

// Lists every child of the hook, not only the groups made by NewGroup, and ignores its other
// arguments; it returns the list's size, or 0 for a bad hook or list.
Int32 ListGroups(BaseSceneHook* hook, GeListNode*, ParticleGroupList* list, Int32, Int32) {
    if (!SystemOf(hook) || !list) return 0;
    list->groups.clear();
    for (Node* g = AsNode(hook)->children.first; g; g = g->next)
        list->groups.push_back(AsHandle(g));
    return static_cast<Int32>(list->groups.size());
}

GeListNode* NewGroup(BaseSceneHook* hook) {
    if (!SystemOf(hook)) return nullptr;
    // The new group is linked nowhere until InsertGroup puts it under the hook.
    auto* g = new Node(NodeKind::Object, Oparticlegroup);
    g->name = "Group";
    g->content = std::make_unique<GroupContent>();
    return AsHandle(g);
}

void InsertGroup(BaseSceneHook* hook, GeListNode*, GeListNode* group, Int32) {
    if (!SystemOf(hook) || !GroupOf(group)) return;
    Node* system = AsNode(hook);
    // Linked as a child of the system node, where ListGroups and ParticleGroups find it.
    Link(AsNode(group), &system->children, system, system->doc, true);
}

Int32 GroupCount(GeListNode* group) {
    Int32 n = 0;
    // The count comes from walking the chain, so it takes longer as the group grows; a node that
    // is not a group gives 0.
    for (ParticleNode* p = GroupOf(group) ? GroupOf(group)->first : nullptr; p; p = p->next) ++n;
    return n;
}

}  // namespace

const LibraryFunction* ParticleTable() {
    using namespace particlelib;
    // Built once, on first use; every entry that no Set call fills stays null.
    static const auto table = [] {
        LibraryTableOf<kTableBytes> t;
        t.Set(
            kAllocList, +[] { return new ParticleGroupList; });
        t.Set(
            kFreeList, +[](ParticleGroupList* l) { delete l; });
        t.Set(
            kListCount,
            +[](ParticleGroupList* l) { return l ? static_cast<Int32>(l->groups.size()) : 0; });
        t.Set(
            kListAt, +[](ParticleGroupList* l, Int32 i) -> GeListNode* {
                return l && i >= 0 && i < static_cast<Int32>(l->groups.size()) ? l->groups[i]
                                                                               : nullptr;
            });
        t.Set(kListGroups, ListGroups);
        t.Set(
            kGroupName, +[](GeListNode* g) { return g ? AsNode(g)->name.c_str() : ""; });
        t.Set(kNewGroup, NewGroup);
        t.Set(
            kSetGroupName, +[](GeListNode* g, const char* name) {
                if (GroupOf(g)) AsNode(g)->name = name ? name : "";
            });
        t.Set(kInsertGroup, InsertGroup);
        t.Set(
            kFirstNode, +[](GeListNode* g) { return GroupOf(g) ? GroupOf(g)->first : nullptr; });
        t.Set(
            kNodeId, +[](ParticleNode* n) { return n ? n->id : -1; });
        t.Set(
            kNextNode, +[](ParticleNode* n) { return n ? n->next : nullptr; });
        t.Set(kFreeParticle, FreeParticle);
        t.Set(kNewParticle, NewParticle);
        t.Set(kSetGroup, SetGroup);
        t.Set(
            kSetPosition, +[](BaseSceneHook* h, Int32 id, const Vector* v) {
                if (Particle* p = Find(SystemOf(h), id); p && v) p->position = *v;
            });
        t.Set(
            kSetLife, +[](BaseSceneHook* h, Int32 id, Float seconds) {
                if (Particle* p = Find(SystemOf(h), id))
                    p->life = seconds > kLongestLife ? kLongestLife : seconds;
            });
        t.Set(kGroupCount, GroupCount);
        t.Set(
            kPosition, +[](BaseSceneHook* h, Int32 id) {
                Particle* p = Find(SystemOf(h), id);
                // Unknown or freed ids read as a default vector.
                return p ? p->position : Vector();
            });
        return t;
    }();
    return table.entries;
}

Node* NewParticleSystem() {
    auto* hook = new Node(NodeKind::SceneHook, ID_PARTICLE_SYSTEM);
    hook->name = "Particles";
    hook->content = std::make_unique<SystemContent>();
    return hook;
}

BaseSceneHook* ParticleSystemOf(BaseDocument* doc) {
    if (!doc) return nullptr;
    // The first hook of the particle system's type is the one used; a document without one gives
    // null.
    for (Node* h : AsDocument(doc)->hooks)
        if (h->type == ID_PARTICLE_SYSTEM) return AsHandle<BaseSceneHook>(h);
    return nullptr;
}

std::vector<GeListNode*> ParticleGroups(BaseDocument* doc) {
    std::vector<GeListNode*> out;
    if (BaseSceneHook* hook = ParticleSystemOf(doc))
        for (Node* g = AsNode(hook)->children.first; g; g = g->next) out.push_back(AsHandle(g));
    return out;
}

std::vector<ParticleView> GroupParticles(BaseDocument* doc, GeListNode* group) {
    std::vector<ParticleView> out;
    SystemContent* s = SystemOf(ParticleSystemOf(doc));
    GroupContent* g = GroupOf(group);
    // The loop ends at once when the document has no particle system; each position and life comes
    // from the slot that a chain node's id indexes.
    for (ParticleNode* n = g ? g->first : nullptr; n && s; n = n->next) {
        const Particle& p = s->particles[n->id];
        out.push_back({p.position, p.life});
    }
    return out;
}

}  // namespace headless
