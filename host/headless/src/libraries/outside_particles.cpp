// SPDX-License-Identifier: MIT
// A small outside particle plug-in: its emitter object (1027133) holds a chain of particles
// whose number the two count calls set, and its library (1029633) reaches them through a
// table whose entries sit at fixed byte offsets.

#include <vector>

#include "../node.h"
#include "headless/libraries.h"
#include "libraries.h"
#include "sdk/nodes.h"

// One particle of an emitter's chain: values holds what the table's setters write, and next points
// to the following particle, or is null at the chain's end.
class XpParticle {
  public:
    headless::XpParticleView values;
    XpParticle* next = nullptr;
};

namespace headless {
namespace {

struct EmitterContent : NodeContent {
    // The copy gets a fresh chain of the same length with default values; the two counts, the
    // prepared flags and the update number are not carried over.
    std::unique_ptr<NodeContent> Copy() const override {
        auto copy = std::make_unique<EmitterContent>();
        copy->Resize(static_cast<Int32>(particles.size()));
        return copy;
    }
    void Message(Node*, Int32 id, void*) override {
        // Only update messages are counted, and EmitterOf reports the number.
        if (id == MSG_UPDATE) ++updates;
    }
    // A fresh chain of count particles.
    void Resize(Int32 count) {
        // Every earlier particle is destroyed here, so a particle pointer from an earlier first or
        // next call must be fetched again after a count call.
        particles.clear();
        for (Int32 i = 0; i < count; ++i) particles.push_back(std::make_unique<XpParticle>());
        // The particles are linked only after all are made, so the last one's next stays null; for
        // count 3, particle 0 points to 1 and 1 points to 2.
        for (size_t i = 1; i < particles.size(); ++i) particles[i - 1]->next = particles[i].get();
    }

    std::vector<std::unique_ptr<XpParticle>> particles;
    Int32 countFirst = -1;
    Int32 countSecond = -1;
    Int32 prepared = 0;
    Int32 updates = 0;
};

EmitterContent* EmitterContentOf(GeListNode* node) {
    Node* n = node ? AsNode(node) : nullptr;
    return n && n->type == Oxpemitter ? dynamic_cast<EmitterContent*>(n->content.get()) : nullptr;
}

// Both count calls come through here, and each rebuilds the same chain, so the later call decides
// how many particles there are; which only picks the field that records the count. A non-emitter,
// a negative count or a true EmitterCountFails() leaves everything as it was.
Bool SetCount(BaseObject* emitter, Int32 count, Int32 EmitterContent::*which) {
    EmitterContent* e = EmitterContentOf(emitter);
    if (!e || count < 0 || EmitterCountFails()) return false;
    e->*which = count;
    e->Resize(count);
    return true;
}

template <Vector XpParticleView::*Field>
void SetVector(XpParticle* p, const Vector* v) {
    if (p && v) {
        p->values.*Field = *v;
        // written marks that a setter reached this particle; EmitterOf reports it.
        p->values.written = true;
    }
}

template <Float XpParticleView::*Field>
void SetReal(XpParticle* p, Float v) {
    if (p) {
        p->values.*Field = v;
        p->values.written = true;
    }
}

}  // namespace

const LibraryFunction* OutsideParticleTable() {
    using namespace xplib;
    // The table is built once, on first use; the unary plus turns each captureless lambda into the
    // plain function pointer that Set reinterprets.
    static const auto table = [] {
        LibraryTableOf<kTableBytes> t;
        t.Set(
            kSetCountFirst, +[](BaseObject* em, Int32 count) {
                return SetCount(em, count, &EmitterContent::countFirst);
            });
        t.Set(
            kSetCountSecond, +[](BaseObject* em, Int32 count) {
                return SetCount(em, count, &EmitterContent::countSecond);
            });
        t.Set(
            kPrepare, +[](BaseObject* em, Int32 flags) {
                if (EmitterContent* e = EmitterContentOf(em)) e->prepared = flags;
            });
        t.Set(
            kFirstParticle, +[](BaseObject* em) -> XpParticle* {
                EmitterContent* e = EmitterContentOf(em);
                return e && !e->particles.empty() ? e->particles.front().get() : nullptr;
            });
        t.Set(
            kNextParticle, +[](XpParticle* p) { return p ? p->next : nullptr; });
        t.Set(kSetPosition, SetVector<&XpParticleView::position>);
        t.Set(kSetVelocity, SetVector<&XpParticleView::velocity>);
        t.Set(kSetColour, SetVector<&XpParticleView::colour>);
        t.Set(kSetLife, SetReal<&XpParticleView::life>);
        t.Set(kSetRadius, SetReal<&XpParticleView::radius>);
        t.Set(kSetAge, SetReal<&XpParticleView::age>);
        return t;
    }();
    return table.entries;
}

Node* NewEmitterObject() {
    auto* n = new Node(NodeKind::Object, Oxpemitter);
    n->name = "xpEmitter";
    n->content = std::make_unique<EmitterContent>();
    return n;
}

bool IsEmitter(GeListNode* node) {
    return EmitterContentOf(node) != nullptr;
}

// A non-emitter gives the default view; otherwise the view is a snapshot of the values, so later
// setter calls do not change it.
EmitterView EmitterOf(BaseObject* emitter) {
    EmitterView view;
    EmitterContent* e = EmitterContentOf(emitter);
    if (!e) return view;
    view.countFirst = e->countFirst;
    view.countSecond = e->countSecond;
    view.prepared = e->prepared;
    view.updates = e->updates;
    for (const auto& p : e->particles) view.particles.push_back(p->values);
    return view;
}

}  // namespace headless
