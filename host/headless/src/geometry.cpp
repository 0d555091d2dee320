// SPDX-License-Identifier: MIT
#include "geometry.h"

#include <cstring>

#include "headless/libraries.h"
#include "libraries/libraries.h"
#include "memory/memory.h"
#include "sdk/nodes.h"

namespace headless {
namespace {

// Holds a variable tag's entries: count_ entries of entrySize_ bytes each in one block of host
// memory, which is released when the content is destroyed. Copying is deleted so that two owners
// never release the same block.
class VariableTagContent : public NodeContent {
  public:
    VariableTagContent(Int32 type, Int32 entrySize) : type_(type), entrySize_(entrySize) {}
    ~VariableTagContent() override { memory::Release(data_); }
    VariableTagContent(const VariableTagContent&) = delete;
    VariableTagContent& operator=(const VariableTagContent&) = delete;

    // A negative count is refused. A count of 0 allocates nothing and leaves data_ null with
    // count_ 0.
    bool Allocate(Int32 count, const void* source) {
        if (count < 0) return false;
        // The size is computed in 64 bits, so even the largest Int32 count times an entry size
        // cannot overflow: 3 points of 24 bytes need 72 bytes.
        Int64 bytes = static_cast<Int64>(count) * entrySize_;
        if (bytes > 0) {
            // Cleared memory is requested only for a fresh tag; a copy skips the clearing because
            // memcpy overwrites every byte.
            data_ = memory::Alloc(bytes, source == nullptr, "vartag", type_);
            if (!data_) return false;
            if (source) std::memcpy(data_, source, static_cast<size_t>(bytes));
        }
        count_ = count;
        return true;
    }

    // The copy has the same type, entry size and bytes; null comes back when its allocation is
    // refused.
    std::unique_ptr<NodeContent> Copy() const override {
        auto copy = std::make_unique<VariableTagContent>(type_, entrySize_);
        if (!copy->Allocate(count_, data_)) return nullptr;
        return copy;
    }

    void* Data() { return data_; }
    Int32 Count() const { return count_; }

  private:
    Int32 type_;
    Int32 entrySize_;
    Int32 count_ = 0;
    void* data_ = nullptr;
};

// Returns null for non-tags and for tags whose content is not variable-tag content, so the data
// and count queries give null and 0 for them.
VariableTagContent* ContentOf(Node* tag) {
    return tag && tag->kind == NodeKind::Tag ? dynamic_cast<VariableTagContent*>(tag->content.get())
                                             : nullptr;
}

// A point object of type with a point tag of pointCount entries; null when refused.
Node* NewPointObject(Int32 type, const char* name, Int32 pointCount) {
    // The refusal check and the point tag come before the node, so a refusal leaves nothing behind
    // to free.
    if (ObjectRefused(type)) return nullptr;
    Node* points = NewVariableTag(Tpoint, pointCount);
    if (!points) return nullptr;
    auto* op = new Node(NodeKind::Object, type);
    op->name = name;
    Link(points, &op->tags, op, nullptr, true);
    return op;
}

Node* AsObject(BaseObject* op) {
    Node* n = op ? AsNode(op) : nullptr;
    return n && n->kind == NodeKind::Object ? n : nullptr;
}

BaseTag* MakeVariableTag(BaseObject* op, Int32 type, Int32 count, BaseTag* pred) {
    Node* owner = AsObject(op);
    Node* after = pred ? AsNode(pred) : nullptr;
    // A predecessor tag must belong to op; a tag from another object makes the call return null
    // without creating anything.
    if (!owner || (after && after->owner != owner)) return nullptr;
    Node* tag = NewVariableTag(type, count);
    if (!tag) return nullptr;
    if (after)
        LinkAfter(tag, after);
    else
        Link(tag, &owner->tags, owner, owner->doc, false);
    return AsHandle<BaseTag>(tag);
}

}  // namespace

// Returns the bytes per entry; 0 marks a type that cannot be a variable tag, which is how
// NewVariableTag refuses it.
Int32 VariableEntrySize(Int32 type) {
    switch (type) {
        case Tpoint:
            return 24;
        case kTpolygon:
            return 16;
        case Tsegment:
            return 8;
        case Tvertexmap:
            return 4;
        default:
            return 0;
    }
}

Node* NewVariableTag(Int32 type, Int32 count) {
    Int32 size = VariableEntrySize(type);
    // An unknown type is refused before any memory is taken.
    if (size == 0) return nullptr;
    auto content = std::make_unique<VariableTagContent>(type, size);
    // When the allocation fails, the unique_ptr frees the content and no node is created.
    if (!content->Allocate(count, nullptr)) return nullptr;
    auto* tag = new Node(NodeKind::Tag, type);
    tag->content = std::move(content);
    return tag;
}

// Only the first tag of the type counts, so a second tag of the same type is never seen by
// PointCount.
Node* FindTag(Node* n, Int32 type) {
    for (Node* t = n ? n->tags.first : nullptr; t; t = t->next)
        if (t->type == type) return t;
    return nullptr;
}

void* VariableData(Node* tag) {
    VariableTagContent* c = ContentOf(tag);
    return c ? c->Data() : nullptr;
}

Int32 VariableCount(const Node* tag) {
    VariableTagContent* c = ContentOf(const_cast<Node*>(tag));
    return c ? c->Count() : 0;
}

Node* NewPolygonObject(Int32 pointCount, Int32 polygonCount) {
    if (ObjectRefused(Opolygon)) return nullptr;
    // The polygon tag is made before the point object. If the object is then refused, this tag is
    // destroyed so that it does not leak.
    Node* polygons = NewVariableTag(kTpolygon, polygonCount);
    if (!polygons) return nullptr;
    Node* op = NewPointObject(Opolygon, "Polygon", pointCount);
    if (!op) {
        Destroy(polygons);
        return nullptr;
    }
    Link(polygons, &op->tags, op, nullptr, true);
    return op;
}

Node* NewSplineObject(Int32 pointCount, Int32 splineType) {
    Node* op = NewPointObject(Ospline, "Spline", pointCount);
    if (op) {
        ContainerValue type;
        type.type = ValueType::Int32;
        type.i = splineType;
        // The spline type is stored as an Int32 entry in the object's data. splineType reads it
        // back and returns 0 for non-splines and for splines without the entry.
        op->data.Set(kSplineTypeId, std::move(type));
    }
    return op;
}

// A node with no point tag gives 0, because FindTag's null turns into a count of 0.
Int32 PointCount(Node* n) {
    return VariableCount(FindTag(n, Tpoint));
}

Int32 ObjectPointCount(BaseObject* op) {
    return op ? PointCount(AsNode(op)) : 0;
}

HostGeometryApi GeometryApi() {
    return {
        .allocPolygon =
            [](Int32 points, Int32 polygons) {
                return AsHandle<BaseObject>(NewPolygonObject(points, polygons));
            },
        .allocSpline =
            [](Int32 points, Int32 type) {
                return AsHandle<BaseObject>(NewSplineObject(points, type));
            },
        .splineType =
            [](BaseObject* op) {
                Node* n = AsObject(op);
                const ContainerValue* v =
                    n && n->type == Ospline ? n->data.Find(kSplineTypeId) : nullptr;
                return v ? v->i : 0;
            },
        .makeVariableTag = MakeVariableTag,
        .tagData = [](BaseTag* tag) { return tag ? VariableData(AsNode(tag)) : nullptr; },
        .tagCount = [](BaseTag* tag) { return tag ? VariableCount(AsNode(tag)) : 0; },
    };
}

}  // namespace headless
