// SPDX-License-Identifier: MIT
#pragma once
// A small module the host tests attach: one object plug-in whose scene-file data is a count
// and a float array, one message plug-in and, when asked, one video post. Switches let a test
// make its parts fail.

#include <functional>
#include <vector>

#include "sdk/plugins.h"

constexpr Int32 kTestObjectId = 900001;
constexpr Int32 kTestMessageId = 900002;
// The object's read and write first take a little host memory under this tag (line 1):
// refusing it fails them.
constexpr char kTestObjectMemoryTag[] = "testobject";

struct TestModuleSwitches {
    bool registerObject = true;
    bool failWrite = false;
    bool failRead = false;
    bool failInit = false;
    std::vector<Int32> messages;      // ids the object received
    std::vector<Int32> coreMessages;  // ids the message plug-in received
    Int32 timerInterval = 0;          // what its GetTimer answers
    // What the object's GetVirtualObjects answers (null without one).
    std::function<BaseObject*(BaseObject*, HierarchyHelp*)> generate;
    bool registerVideoPost = false;
    // The video post's call on every camera ray (none: it asks for no such calls).
    std::function<void()> volumetric;
};

// The video post registered with registerVideoPost.
constexpr Int32 kTestVideoPostId = 900003;

TestModuleSwitches& Switches();

class TestObject : public ObjectData {
  public:
    Int32 payload = 0;
    std::vector<Float32> values;
    static NodeData* Alloc();
    Bool Init(GeListNode* node) override;
    Bool Read(GeListNode*, HyperFile* hf, Int32) override;
    Bool Write(GeListNode*, HyperFile* hf) override;
    Bool Message(GeListNode*, Int32 type, void*) override;
    Bool CopyTo(NodeData* dest, GeListNode*, GeListNode*, Int32, void*) override;
    Int32 GetHandleCount(BaseObject*) override { return 2; }
    void GetHandle(BaseObject*, Int32 i, HandleInfo& info) override {
        info.position = Vector(i, 0, 0);
    }
    void DrawHandles(BaseObject* op, BaseDraw* bd) override;
    BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override {
        return Switches().generate ? Switches().generate(op, hh) : nullptr;
    }
};
