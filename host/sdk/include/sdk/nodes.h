// SPDX-License-Identifier: MIT
#pragma once
// Host nodes: objects in a hierarchy, tags, documents with undo, render settings and
// their video posts. All are host objects reached through pointers.

#include "container.h"
#include "host_access.h"
#include "text.h"

class NodeData;

// Construction is deleted, so each method just forwards this to the host's node table.
class GeListNode {
  public:
    GeListNode() = delete;
    Int32 GetType() const { return Host().node.type(this); }
    Bool IsInstanceOf(Int32 type) const { return Host().node.isInstanceOf(this, type); }
    NodeData* GetNodeData() { return Host().node.nodeData(this); }
    BaseContainer* GetDataInstance() { return Host().node.container(this); }
    BaseDocument* GetDocument() { return Host().node.document(this); }
    GeListNode* GetUp() { return Host().node.up(this); }
    GeListNode* GetDown() { return Host().node.down(this); }
    GeListNode* GetNext() { return Host().node.next(this); }
    GeListNode* GetPred() { return Host().node.pred(this); }
    // Both inserts share one host entry and differ only in the last argument, which is true here
    // and false in InsertUnder.
    void InsertUnderLast(GeListNode* parent) { Host().node.insertUnder(this, parent, true); }
    void InsertUnder(GeListNode* parent) { Host().node.insertUnder(this, parent, false); }
    void Remove() { Host().node.remove(this); }
    Bool Message(Int32 id, void* data = nullptr) { return Host().node.message(this, id, data); }
    // Wraps the host's name text in a String; SetName sends the new name as a C string.
    String GetName() const { return String(Host().node.name(this)); }
    void SetName(const String& name) { Host().node.setName(this, name.c_str()); }
    Bool SetParameter(const DescID& id, const GeData& value, Int32 flags) {
        // The GeData is turned into a local HostValue whose address the host reads during the
        // call; flags go through unchanged.
        HostValue v = value.Value();
        return Host().node.setParameter(this, &id, &v, flags);
    }
    // A free copy of this node (not in any document), or null.
    GeListNode* GetClone(Int32 flags) { return Host().node.clone(this, flags); }
};

class BaseList2D : public GeListNode {};

class BaseTag : public BaseList2D {
  public:
    // Hides the base GetNext and casts the sibling to BaseTag with no type check, so it relies on
    // the siblings of a tag being tags.
    BaseTag* GetNext() { return static_cast<BaseTag*>(GeListNode::GetNext()); }
};

class BaseObject : public BaseList2D {
  public:
    static BaseObject* Alloc(Int32 type) { return Host().node.allocObject(type); }
    // Takes the pointer by reference and nulls it; a null pointer skips the host call.
    static void Free(BaseObject*& op) {
        if (op) Host().node.free(op);
        op = nullptr;
    }
    // The same unchecked downcasts as BaseTag::GetNext, here for the sibling, the child and the
    // parent.
    BaseObject* GetNext() { return static_cast<BaseObject*>(GeListNode::GetNext()); }
    BaseObject* GetDown() { return static_cast<BaseObject*>(GeListNode::GetDown()); }
    BaseObject* GetUp() { return static_cast<BaseObject*>(GeListNode::GetUp()); }
    BaseObject* GetClone(Int32 flags) {
        return static_cast<BaseObject*>(GeListNode::GetClone(flags));
    }
    Matrix GetMg() const {
        // The host fills this local Matrix, which is returned by value; SetMg sends one by address
        // in the same way.
        Matrix m;
        Host().node.matrix(this, &m);
        return m;
    }
    void SetMg(const Matrix& m) { Host().node.setMatrix(this, &m); }
    BaseTag* GetFirstTag() { return Host().node.firstTag(this); }
    // A null result means the object has no such tag, which is how the point and segment accessors
    // in geometry.h use it.
    BaseTag* GetTag(Int32 type) { return Host().node.tag(this, type); }
    BaseTag* MakeTag(Int32 type) { return Host().node.makeTag(this, type); }
    // The object-mode setter; kind 0 is the editor mode.
    void SetEditorMode(Int32 mode) { Host().node.setEditorMode(this, 0, mode); }
};

class BaseVideoPost : public BaseList2D {
  public:
    // Video posts are allocated through the document table, not the node table.
    static BaseVideoPost* Alloc(Int32 type) { return Host().document.allocVideoPost(type); }
    BaseVideoPost* GetNext() { return static_cast<BaseVideoPost*>(GeListNode::GetNext()); }
};

class RenderData : public BaseList2D {
  public:
    BaseVideoPost* GetFirstVideoPost() { return Host().document.firstVideoPost(this); }
    // vp goes to the host unchecked; GetFirstVideoPost and BaseVideoPost::GetNext walk the
    // resulting list.
    void InsertVideoPostLast(BaseVideoPost* vp) { Host().document.insertVideoPostLast(this, vp); }
};

class BaseSceneHook : public BaseList2D {};

class BaseDocument : public BaseList2D {
  public:
    BaseObject* GetFirstObject() { return Host().document.firstObject(this); }
    void InsertObject(BaseObject* op, BaseObject* parent) {
        Host().document.insertObject(this, op, parent);
    }
    Bool StartUndo() { return Host().document.startUndo(this); }
    Bool AddUndo(Int32 type, GeListNode* node) {
        // Every undo step sends a fixed 1 as the host's last argument; type and node go through
        // unchanged.
        return Host().document.addUndo(this, type, node, 1);
    }
    Bool EndUndo() { return Host().document.endUndo(this); }
    // Passes one message to every node of the document.
    void MultiMessage(Int32 route, Int32 id, void* data) {
        Host().document.multiMessage(this, route, id, data);
    }
    RenderData* GetActiveRenderData() { return Host().document.activeRenderData(this); }
    BaseSceneHook* FindSceneHook(Int32 id) { return Host().document.findSceneHook(this, id); }
};

inline BaseDocument* GetActiveDocument() {
    return Host().document.active();
}

// The scene-file stream. Each operation reports success; after the first failure every
// further operation fails too.
class HyperFile {
  public:
    HyperFile() = delete;
    // Each Write and Read pair sends the same StreamKind, so a value is read back with the partner
    // of the call that wrote it.
    Bool WriteInt32(Int32 v) { return Host().stream.write(this, StreamKind::Int32, &v); }
    Bool ReadInt32(Int32* v) { return Host().stream.read(this, StreamKind::Int32, v); }
    // UInt16 values travel as the Word kind.
    Bool WriteUInt16(UInt16 v) { return Host().stream.write(this, StreamKind::Word, &v); }
    Bool ReadUInt16(UInt16* v) { return Host().stream.read(this, StreamKind::Word, v); }
    // WriteFloat and WriteFloat64 both take a Float and differ only in the kind they send, Real
    // versus LReal, so the stored width is decided on the host side.
    Bool WriteFloat(Float v) { return Host().stream.write(this, StreamKind::Real, &v); }
    Bool ReadFloat(Float* v) { return Host().stream.read(this, StreamKind::Real, v); }
    Bool WriteFloat64(Float v) { return Host().stream.write(this, StreamKind::LReal, &v); }
    Bool ReadFloat64(Float* v) { return Host().stream.read(this, StreamKind::LReal, v); }
    Bool WriteVector(const Vector& v) { return Host().stream.write(this, StreamKind::Vector, &v); }
    Bool ReadVector(Vector* v) { return Host().stream.read(this, StreamKind::Vector, v); }
    Bool WriteVector64(const Vector& v) {
        return Host().stream.write(this, StreamKind::LVector, &v);
    }
    Bool ReadVector64(Vector* v) { return Host().stream.read(this, StreamKind::LVector, v); }
    Bool WriteMatrix64(const Matrix& m) {
        return Host().stream.write(this, StreamKind::LMatrix, &m);
    }
    Bool ReadMatrix64(Matrix* m) { return Host().stream.read(this, StreamKind::LMatrix, m); }
    // Whole-array transfers: (type code, element size, count) must match on reading.
    Bool WriteArray(const void* data, Int32 typeCode, Int32 elementSize, Int64 count) {
        return Host().stream.writeArray(this, data, typeCode, elementSize, count);
    }
    Bool ReadArray(void* data, Int32 typeCode, Int32 elementSize, Int64 count) {
        return Host().stream.readArray(this, data, typeCode, elementSize, count);
    }
    // Bytes a reader may still take: no value larger than this can follow.
    Int64 GetRemainingBytes() const { return Host().stream.remaining(this); }
    // Gives the document the stream belongs to, as the host reports it.
    BaseDocument* GetDocument() const { return Host().stream.document(this); }
};

// Array element type codes of the stream.
enum : Int32 {
    // These are the type codes for WriteArray and ReadArray.
    HYPERFILEARRAY_WORD = 2,
    HYPERFILEARRAY_FLOAT32 = 5,
};
