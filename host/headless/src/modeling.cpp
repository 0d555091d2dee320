// SPDX-License-Identifier: MIT
// Object arrays and the modelling command "current state to object" (245): the polygon
// and spline objects of the source's hierarchy, each copied alone with its global matrix,
// as free objects in a new result array.

#include "modeling.h"

#include <vector>

#include "headless/modeling.h"
#include "host_state.h"
#include "spline_length.h"

namespace headless {
namespace {

// When set through ModelingControl::FailCommands, ModelingCommand returns false before copying
// anything, so a caller's failure path can be exercised.
bool g_failCommand = false;

using ObjectArray = std::vector<GeListNode*>;

// An AtomArray handle is a std::vector of node handles behind a cast, and every array call relies
// on that, so only arrays made by ArrayAlloc or ModelingCommand may be passed in.
ObjectArray* Of(AtomArray* a) {
    return reinterpret_cast<ObjectArray*>(a);
}
const ObjectArray* Of(const AtomArray* a) {
    return reinterpret_cast<const ObjectArray*>(a);
}

// Copies n alone (its tags, not its children).
Node* CopyAlone(Node* n) {
    // The table's clone copies the whole subtree with its tags, and the loop below destroys the
    // copied children so only the node and its tags remain.
    GeListNode* copy = Current().table.node.clone(AsHandle(n), 0);
    if (!copy) return nullptr;
    Node* c = AsNode(copy);
    while (c->children.first) Destroy(c->children.first);
    return c;
}

// Depth-first with each parent before its children: for a polygon holding a spline, out gets the
// polygon's copy and then the spline's. Copies pushed before a failure stay in out, and the caller
// destroys them.
bool CollectCurrentState(Node* n, ObjectArray& out) {
    if (n->type == Opolygon || n->type == Ospline) {
        Node* copy = CopyAlone(n);
        if (!copy) return false;
        out.push_back(AsHandle(copy));
    }
    for (Node* c = n->children.first; c; c = c->next)
        if (!CollectCurrentState(c, out)) return false;
    return true;
}

AtomArray* ArrayAlloc() {
    return reinterpret_cast<AtomArray*>(new ObjectArray);
}
void ArrayFree(AtomArray* a) {
    delete Of(a);
}
Bool ArrayAppend(AtomArray* a, GeListNode* n) {
    if (!a || !n) return false;
    Of(a)->push_back(n);
    return true;
}
Int32 ArrayCount(const AtomArray* a) {
    return a ? static_cast<Int32>(Of(a)->size()) : 0;
}
GeListNode* ArrayGet(const AtomArray* a, Int32 i) {
    // A null array or an index outside 0..count-1 gives null.
    return a && i >= 0 && i < ArrayCount(a) ? (*Of(a))[static_cast<size_t>(i)] : nullptr;
}

Bool ModelingCommand(Int32 id, ModelingCommandRecord* rec) {
    // Only this one command id is handled; any other id, a null record or a null operator returns
    // false and leaves rec->result untouched.
    if (!rec || !rec->op || id != MCOMMAND_CURRENTSTATETOOBJECT || g_failCommand) return false;
    auto* result = new ObjectArray;
    if (!CollectCurrentState(AsNode(rec->op), *result)) {
        for (GeListNode* n : *result) Destroy(AsNode(n));
        delete result;
        return false;
    }
    // The caller owns the array and the copies in it; ArrayFree deletes only the vector, not the
    // nodes it holds.
    rec->result = reinterpret_cast<AtomArray*>(result);
    return true;
}

// Every object reports no deform cache.
BaseObject* ObjectDeformCache(BaseObject*) {
    return nullptr;
}

}  // namespace

HostModelingApi ModelingApi() {
    return {
        .arrayAlloc = ArrayAlloc,
        .arrayFree = ArrayFree,
        .arrayAppend = ArrayAppend,
        .arrayCount = ArrayCount,
        .arrayGet = ArrayGet,
        .command = ModelingCommand,
        .deformCache = ObjectDeformCache,
        .lengthAlloc = LengthAlloc,
        .lengthFree = LengthFree,
        .lengthInit = LengthInit,
        .length = SegmentLength,
        .uniformToNatural = UniformToNatural,
        .splinePoint = SplinePoint,
    };
}

}  // namespace headless

namespace headless {
void ModelingControl::FailCommands(bool fail) {
    g_failCommand = fail;
}
}  // namespace headless
