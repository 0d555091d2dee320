// SPDX-License-Identifier: MIT
// The hair library (1018173) and the hair object (1017305): the object owns a set of
// guides, each a fixed number of points, handed over between a begin and an end of edit.

#include "../memory/memory.h"
#include "../node.h"
#include "headless/libraries.h"
#include "libraries.h"
#include "sdk/nodes.h"

// Owns count * pointsPer Vectors in host memory and releases them on destruction. Copying is
// deleted so that the block is never released twice.
class HairGuides {
  public:
    HairGuides(Int32 count, Int32 pointsPer, Vector* points)
        : count_(count), pointsPer_(pointsPer), points_(points) {}
    ~HairGuides() { headless::memory::Release(points_); }
    HairGuides(const HairGuides&) = delete;
    HairGuides& operator=(const HairGuides&) = delete;

    // Guide points live in host memory tagged ("hair", 1), so tests can refuse them.
    static HairGuides* Make(Int32 count, Int32 segments) {
        if (count <= 0 || segments < 1) return nullptr;
        // Each guide has segments + 1 points, so 3 guides of 4 segments make 15 points. The
        // product and the byte size are computed in Int64.
        Int64 points = static_cast<Int64>(count) * (segments + 1);
        void* memory =
            headless::memory::Alloc(points * static_cast<Int64>(sizeof(Vector)), true, "hair", 1);
        // A refused allocation makes Make return null instead of a guide set.
        return memory ? new HairGuides(count, segments + 1, static_cast<Vector*>(memory)) : nullptr;
    }
    HairGuides* Copy() const {
        // Passing pointsPer_ - 1 as the segment count gives the copy the same shape; the copy is
        // null if memory is refused.
        HairGuides* copy = Make(count_, pointsPer_ - 1);
        if (copy)
            std::copy(points_, points_ + static_cast<Int64>(count_) * pointsPer_, copy->points_);
        return copy;
    }

    Int32 Count() const { return count_; }
    Int32 PointsPer() const { return pointsPer_; }
    Vector* Points() { return points_; }

  private:
    Int32 count_;
    Int32 pointsPer_;
    Vector* points_;
};

namespace headless {
namespace {

// Content of a hair object. It owns its guides, and editing is true between BeginEdit and EndEdit.
class HairContent : public NodeContent {
  public:
    ~HairContent() override { delete guides; }
    std::unique_ptr<NodeContent> Copy() const override {
        auto copy = std::make_unique<HairContent>();
        // If the guides cannot be copied, the whole copy fails with null rather than becoming a
        // hair without guides.
        if (guides && !(copy->guides = guides->Copy())) return nullptr;
        // The execution count is carried over, but editing is not, so a copy starts outside an
        // edit.
        copy->executions = executions;
        return copy;
    }
    void Execute(Node*, Int32) override { ++executions; }

    HairGuides* guides = nullptr;
    Int32 executions = 0;
    bool editing = false;
};

HairContent* HairOf(BaseObject* op) {
    Node* n = op ? AsNode(op) : nullptr;
    // Only a node of type Ohair whose content is HairContent qualifies. Every entry below
    // therefore fails quietly on other objects.
    return n && n->type == Ohair ? dynamic_cast<HairContent*>(n->content.get()) : nullptr;
}

Bool BeginEdit(BaseObject* hair, BaseDocument*, BaseThread*, Int32, Int32) {
    HairContent* h = HairOf(hair);
    if (!h) return false;
    h->editing = true;
    return true;
}

Bool SetGuides(BaseObject* hair, HairGuides* guides, Int32) {
    HairContent* h = HairOf(hair);
    if (!h || !guides) return false;
    // The object takes ownership of the guides. The old set is deleted unless it is the same
    // pointer, so setting the same guides twice keeps them alive. No check is made on editing.
    if (h->guides != guides) delete h->guides;
    h->guides = guides;
    return true;
}

void EndEdit(BaseObject* hair) {
    if (HairContent* h = HairOf(hair)) h->editing = false;
}

}  // namespace

const LibraryFunction* HairTable() {
    // The table is built once, on the first call, by placing each entry at its index within
    // kTableBytes.
    static const auto table = [] {
        LibraryTableOf<hairlib::kTableBytes> t;
        t.Set(hairlib::kBeginEdit, BeginEdit);
        t.Set(hairlib::kNewGuides, &HairGuides::Make);
        t.Set(hairlib::kSetGuides, SetGuides);
        t.Set(
            hairlib::kGuidePoints, +[](HairGuides* g) { return g ? g->Points() : nullptr; });
        t.Set(hairlib::kEndEdit, EndEdit);
        t.Set(
            hairlib::kGuides, +[](BaseObject* hair) {
                HairContent* h = HairOf(hair);
                return h ? h->guides : nullptr;
            });
        t.Set(
            hairlib::kGuideCount, +[](HairGuides* g) { return g ? g->Count() : 0; });
        t.Set(
            hairlib::kGuidePointCount, +[](HairGuides* g) { return g ? g->PointsPer() : 0; });
        t.Set(
            hairlib::kFreeGuides, +[](HairGuides* g) { delete g; });
        return t;
    }();
    return table.entries;
}

// The new object has no guides until SetGuides gives it some.
Node* NewHairObject() {
    auto* n = new Node(NodeKind::Object, Ohair);
    n->name = "Hair";
    n->content = std::make_unique<HairContent>();
    return n;
}

// Copies the points out, so the view stays valid after the guides change. It is empty when there
// are no guides.
HairGuideView HairGuidesOf(BaseObject* hair) {
    HairGuideView view;
    HairContent* h = HairOf(hair);
    if (!h || !h->guides) return view;
    view.guideCount = h->guides->Count();
    view.pointsPerGuide = h->guides->PointsPer();
    Vector* p = h->guides->Points();
    view.points.assign(p, p + static_cast<Int64>(view.guideCount) * view.pointsPerGuide);
    return view;
}

Int32 HairExecutions(BaseObject* hair) {
    HairContent* h = HairOf(hair);
    return h ? h->executions : 0;
}

}  // namespace headless
