// SPDX-License-Identifier: MIT
#pragma once
// Plug-in bases the host calls into, their registration, and the module's resources.
// The host creates node plug-ins through the registered allocator and destroys them with
// delete; BaseData routes that memory to the host allocator.

#include "host_access.h"
#include "nodes.h"
#include "text.h"

class BaseDraw;
class BaseDrawHelp;
class HierarchyHelp;

class BaseData {
  public:
    virtual ~BaseData();  // out of line: the vtable lives in the module only
    static void* operator new(size_t bytes);
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* p);
    static void operator delete(void*, void*) noexcept {}
};

class NodeData : public BaseData {
  public:
    virtual Bool Init(GeListNode*) { return true; }
    virtual void Free(GeListNode*) {}
    virtual Bool Read(GeListNode*, HyperFile*, Int32 /*level*/) { return true; }
    virtual Bool Write(GeListNode*, HyperFile*) { return true; }
    virtual Bool Message(GeListNode*, Int32 /*type*/, void* /*data*/) { return true; }
    virtual Bool CopyTo(NodeData* /*dest*/, GeListNode* /*src*/, GeListNode* /*dst*/,
                        Int32 /*flags*/, void* /*aliasTable*/) {
        return true;
    }
    virtual Bool GetDDescription(GeListNode*, Description*, Int32& /*flags*/) { return true; }
};

// A handle of an object: its position and how the editor constrains it.
struct HandleInfo {
    Vector position;
    Vector direction;
    Float radius = 0.0;
    Int32 type = 0;
};

enum : Int32 { DRAWRESULT_ERROR = 0, DRAWRESULT_OK = 1, DRAWRESULT_SKIP = 2 };
enum : Int32 { DRAWPASS_OBJECT = 0, DRAWPASS_BOX = 1, DRAWPASS_HANDLES = 2 };

class ObjectData : public NodeData {
  public:
    virtual void GetDimension(BaseObject*, Vector* centre, Vector* half) {
        if (centre) *centre = Vector();
        if (half) *half = Vector();
    }
    virtual Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp*) {
        if (pass == DRAWPASS_HANDLES) DrawHandles(op, bd);
        return DRAWRESULT_OK;
    }
    virtual BaseObject* GetVirtualObjects(BaseObject*, HierarchyHelp*) { return nullptr; }
    virtual Int32 GetHandleCount(BaseObject*) { return 0; }
    virtual void GetHandle(BaseObject*, Int32 /*index*/, HandleInfo&) {}
    virtual void SetHandle(BaseObject*, Int32 /*index*/, Vector /*position*/, const HandleInfo&) {}
    virtual void DrawHandles(BaseObject*, BaseDraw*) {}
};

class MessageData : public BaseData {
  public:
    // Milliseconds until the host should send this plug-in a timer message; 0 for none.
    virtual Int32 GetTimer() { return 0; }
    virtual Bool CoreMessage(Int32 /*id*/, const BaseContainer& /*msg*/) { return true; }
};

// The description (attribute layout) of a node, filled by GetDDescription.
class Description {
  public:
    Description() = delete;
    // Loads the description registered for a node type (name empty) or the named one.
    Bool LoadDescription(Int32 nodeType) {
        return Host().plugin.loadDescription(this, nodeType, nullptr);
    }
    Bool LoadDescription(const String& name) {
        return Host().plugin.loadDescription(this, 0, name.c_str());
    }
    // The settings container of one parameter (DESC_HIDE and others), or null.
    BaseContainer* GetParameterI(const DescID& id) {
        return Host().plugin.descriptionParameter(this, &id);
    }
};

class BaseBitmap {
  public:
    BaseBitmap() = delete;
    static BaseBitmap* Alloc() { return Host().plugin.bitmapAlloc(); }
    static void Free(BaseBitmap*& bmp) {
        if (bmp) Host().plugin.bitmapFree(bmp);
        bmp = nullptr;
    }
    Bool Init(const Filename& file) {
        return Host().plugin.bitmapLoad(this, file.GetString().c_str());
    }
};

// Registration. Each answers whether the host accepted the plug-in.
Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                          const String& description, BaseBitmap* icon, Int32 diskLevel);
Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* instance);

// Resources of the module's folder: strings by id (empty when absent).
String GeLoadString(Int32 id);
Filename GeGetPluginPath();
Bool InitModuleResource();  // loads the strings and descriptions of <module folder>/res

// The host's world preferences; plug-ins keep their settings in a sub-container under
// their plug-in id.
inline BaseContainer* GetWorldContainerInstance() {
    return Host().plugin.worldPreferences();
}

inline void CallCommand(Int32 id, Int32 subId = 0) {
    Host().plugin.callCommand(id, subId);
}
inline void EventAdd() {
    Host().plugin.eventAdd();
}

// The host's colour-space conversion: mode 1 linear to sRGB, mode 2 sRGB to linear.
inline Vector TransformColor(const Vector& colour, Int32 mode) {
    Vector out;
    Host().render.transformColor(&colour, mode, &out);
    return out;
}
