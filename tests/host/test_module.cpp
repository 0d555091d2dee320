// SPDX-License-Identifier: MIT
#include "test_module.h"

#include "sdk/draw.h"
#include "sdk/feedback.h"
#include "sdk/memory.h"
#include "sdk/module_entry.h"
#include "sdk/render.h"

TestModuleSwitches& Switches() {
    static TestModuleSwitches s;
    return s;
}

NodeData* TestObject::Alloc() {
    return new TestObject;
}

Bool TestObject::Init(GeListNode* node) {
    node->GetDataInstance()->SetInt32(1000, 7);
    return !Switches().failInit;
}

bool TakesHostMemory() {
    void* scratch = HostAlloc(16, kTestObjectMemoryTag, 1);
    const bool got = scratch != nullptr;
    HostFree(scratch);
    return got;
}

Bool TestObject::Write(GeListNode*, HyperFile* hf) {
    if (Switches().failWrite || !TakesHostMemory()) return false;
    return hf->WriteInt32(payload) && hf->WriteInt32(static_cast<Int32>(values.size())) &&
           hf->WriteArray(values.data(), HYPERFILEARRAY_FLOAT32, 4,
                          static_cast<Int64>(values.size()));
}

Bool TestObject::Read(GeListNode*, HyperFile* hf, Int32) {
    Int32 n = 0;
    if (Switches().failRead || !TakesHostMemory() || !hf->ReadInt32(&payload) ||
        !hf->ReadInt32(&n) || n < 0)
        return false;
    if (static_cast<Int64>(n) * 4 > hf->GetRemainingBytes()) return false;
    values.resize(static_cast<size_t>(n));
    return hf->ReadArray(values.data(), HYPERFILEARRAY_FLOAT32, 4, n);
}

Bool TestObject::Message(GeListNode*, Int32 type, void*) {
    Switches().messages.push_back(type);
    return true;
}

Bool TestObject::CopyTo(NodeData* dest, GeListNode*, GeListNode*, Int32, void*) {
    auto* d = static_cast<TestObject*>(dest);
    d->payload = payload;
    d->values = values;
    return true;
}

void TestObject::DrawHandles(BaseObject* op, BaseDraw* bd) {
    for (Int32 i = 0; i < GetHandleCount(op); ++i) {
        HandleInfo info;
        GetHandle(op, i, info);
        bd->DrawHandle(info.position, 3, 0);
    }
}

namespace {
class TestMessage : public MessageData {
  public:
    Int32 GetTimer() override { return Switches().timerInterval; }
    Bool CoreMessage(Int32 id, const BaseContainer&) override {
        Switches().coreMessages.push_back(id);
        if (id == 112008) CallCommand(12163, 0);
        return true;
    }
};
class TestVideoPost : public VideoPostData {
  public:
    static NodeData* Alloc() { return new TestVideoPost; }
    Int32 GetRenderInfo(BaseVideoPost*) override {
        return Switches().volumetric ? VIDEOPOSTINFO_VOLUMETRIC : 0;
    }
    void VolumetricCall(BaseVideoPost*, VolumeData*) override { Switches().volumetric(); }
};
}  // namespace

Bool ModuleStart() {
    if (Switches().registerObject)
        RegisterObjectPlugin(kTestObjectId, GeLoadString(900001), 0, TestObject::Alloc, "Otest",
                             nullptr, 0);
    RegisterMessagePlugin(kTestMessageId, "", 0, new TestMessage);
    if (Switches().registerVideoPost)
        RegisterVideoPostPlugin(kTestVideoPostId, "Test Post", 0, TestVideoPost::Alloc, "", 0, 0);
    GePrint("test module started");
    return true;
}

Bool ModuleMessage(Int32 id, void*) {
    return id == 1 ? InitModuleResource() : id == 0;
}

void ModuleEnd() {}
