// SPDX-License-Identifier: MIT
#pragma once
// The point-cloud object: a generator whose points live in a PointStore, saved and copied
// with the document, with one handle (the falloff centre). Its message operation runs the
// loading commands, the record buttons, the ASC export and the point queries.

#include "glpoint.h"
#include "object/draw/point_program.h"
#include "object/point_object_ids.h"
#include "point_records.h"
#include "sdk/plugins.h"

class BrumovisObject : public ObjectData {
  public:
    BrumovisObject() = default;
    ~BrumovisObject() override;
    BrumovisObject(const BrumovisObject&) = delete;
    BrumovisObject& operator=(const BrumovisObject&) = delete;

    Bool Init(GeListNode* node) override;
    void Free(GeListNode* node) override;
    Bool Read(GeListNode* node, HyperFile* hf, Int32 level) override;
    Bool Write(GeListNode* node, HyperFile* hf) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;  // object_messages.cpp
    Bool CopyTo(NodeData* dest, GeListNode* src, GeListNode* dst, Int32 flags,
                void* aliasTable) override;
    Bool GetDDescription(GeListNode* node, Description* description, Int32& flags) override;
    void GetDimension(BaseObject* op, Vector* centre, Vector* half) override;
    Int32 GetHandleCount(BaseObject* op) override;
    void GetHandle(BaseObject* op, Int32 index, HandleInfo& info) override;
    void SetHandle(BaseObject* op, Int32 index, Vector position, const HandleInfo& info) override;
    void DrawHandles(BaseObject* op, BaseDraw* bd) override;
    // object_draw.cpp: pass 0 draws the points in output modes 0, 1 and 3.
    Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) override;
    Bool DrawPoints(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh, Float fraction, Float size);
    // The box the dimension gives: the object's box, or while no draw or export has set it,
    // the box the first draw would set (so a render frames a cloud no view has drawn). That
    // one is computed, not kept: the host asks from its render-stage thread too.
    BoundingBox DimensionBox(BaseObject* op);
    // The generated output (object_output.cpp).
    BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;

    // Main thread: appends a recorded batch when its kind matches the record mode; mode 1
    // also clones the render camera under the object, in one undo group.
    void ApplyRecordedPoints(GeListNode* node, const PointBatch& batch);

    PointStore& Store() { return store_; }
    const BoundingBox& Box() const { return box_; }
    // 1 once a parameter changed that needs no new output; the output operation clears it.
    Int32 DisplayOnlyChanged() const { return displayOnlyChanged_; }

  private:
    BaseObject* Generate(BaseObject* op, HierarchyHelp* hh);
    Bool Dispatch(GeListNode* node, Int32 type, void* data);
    void OnCommand(GeListNode* node, Int32 button);
    void OnCheckUpdate(GeListNode* node, const DescID& id);
    void RunGeoLookup(GeListNode* node);
    // False when the points' array could not be allocated.
    Bool AnswerPointQuery(GeListNode* node, void* data, bool colours);
    void AddVoxelPost(GeListNode* node, BaseDocument* doc);

    struct PassValues;
    void WriteInfoTexts(BaseObject* op, const String& shown, Int32 total);
    Bool RefillVertices(GlVertexBuffer* vb, BaseDraw* bd, Int32 n, Float size);
    void DrawBuffers(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh, Float size, BaseObject* camera,
                     PassValues& values);
    void ReadFalloff(BaseObject* op, BaseObject* camera, PassValues& values);
    void SetPassUniforms(GlProgramFactory* factory, const PassValues& values);

    // The four bytes under which the host keeps this object's vertex buffer and program:
    // the low 32 bits of the node's address, set by the first draw that finds points.
    Int32 glCacheKey_ = -1;
    PointStore store_;
    String programIds_[kProgramSlots];     // identifiers the program factory hands back
    GlSubBuffer* vertexBuffer_ = nullptr;  // the viewport's vertex sub-buffer
    BoundingBox box_;                      // object-space box of the points last exported or drawn
    Int32 displayOnlyChanged_ = 0;
};

// The allocator handed to the host: a cleared host block with the object built in it, or
// null when the host refuses the memory.
NodeData* AllocPointObject();

// Builds the point program's tables and registers the object under resource string 10000.
// True without building or registering anything when that string is empty.
Bool RegisterPointObject();
