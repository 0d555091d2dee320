// SPDX-License-Identifier: MIT
#pragma once
// The drawing part of the function table: editor views and their per-object draw context,
// the GL vertex-buffer cache and the GLSL program factory (both kept by the host per view
// and per object key), and host libraries reached by id.

#include "host_types.h"

class BaseDraw;
class BaseDrawHelp;
class BaseDocument;
class BaseObject;
class GeListNode;
class GlVertexBuffer;    // the host's vertex buffer of one view and object key
class GlProgramFactory;  // the host's program of one view and object key
class GlSubBuffer;       // one block of vertices inside a vertex buffer
class GlAttributeBinding;
struct HostValue;

// How one vertex input lies in a vertex: the texts are borrowed for the call.
struct GlAttributeRecord {
    const char* glslType = "";
    const char* name = "";
    Int32 dataType = 0;  // OpenGL type constant
    Int32 components = 0;
    Int64 offset = 0;
    Int64 stride = 0;
    Int32 flag = 1;
    Int32 index = -1;  // the attribute's location
    Int32 reserved = -1;
};

// A value the vertex program derives from the attributes: "TYPE NAME = EXPRESSION".
struct GlVaryingRecord {
    const char* declaration = "";
    const char* name = "";
    Int32 fields[4] = {0, 0, 0, 0};
};

// Called once for each compiler or linker message; the answer is not used.
using GlErrorHandler = bool (*)(void* data, const char* message);

struct HostViewApi {
    Bool (*parameter)(BaseDraw* bd, Int32 id, HostValue* out);  // false when unknown
    void (*setPointSize)(BaseDraw* bd, Float size);
    BaseObject* (*sceneCamera)(BaseDraw* bd, BaseDocument* doc);  // null: none
    BaseObject* (*editorCamera)(BaseDraw* bd);
    // The object's drawing matrix; "transmatrix" then maps through it.
    void (*setMatrix)(BaseDraw* bd, BaseObject* op, const Matrix* m);
    BaseDocument* (*helpDocument)(BaseDrawHelp* bh);
    void (*helpMatrix)(BaseDrawHelp* bh, Matrix* out);
    Int32 (*objectState)(BaseObject* op, Int32 state);  // state 2: shown in the editor
    void (*documentTime)(BaseDocument* doc, Int64* numerator, Int64* denominator);
};

struct HostGlBufferApi {
    GlVertexBuffer* (*get)(BaseDraw* bd, GeListNode* node, Int32 id, const void* key,
                           Int32 keyLength, UInt32 flags);
    // The host copies bytes from source before it returns; null on refusal.
    GlSubBuffer* (*allocSubBuffer)(GlVertexBuffer* vb, BaseDraw* bd, Int32 kind, Int64 bytes,
                                   const void* source);
    void (*setFlag)(GlVertexBuffer* vb, Int32 flag);  // 1: the newest sub-buffer replaces the rest
    // record: {primitive kind, vertex count, first vertex}.
    void (*drawSubBuffer)(BaseDraw* bd, const GlSubBuffer* sub, Int32 a, Int32 b,
                          const Int32* record, Int32 attributeCount,
                          const GlAttributeBinding* const* attributes, Int32 c, Int32 d);
    void (*free)(GeListNode* node, Int32 flags);  // every view's buffers of the node
};

// Texts the factory hands out are host memory that the caller releases.
struct HostGlProgramApi {
    GlProgramFactory* (*get)(BaseDraw* bd, GeListNode* node, Int32 a, Int32 b, const void* key,
                             Int32 keyLength, Int32 c, Int32 d, Int32 e,
                             const GlVaryingRecord* varyings, Int32 varyingCount,
                             const GlAttributeRecord* attributes, Int32 attributeCount, Int32 f);
    void (*lock)(GlProgramFactory* pf);
    void (*unlock)(GlProgramFactory* pf);
    void (*bindToView)(GlProgramFactory* pf, BaseDraw* bd);  // null: no view
    Int64 (*ready)(GlProgramFactory* pf, Int32 what);        // non-zero: built
    void (*bindPrograms)(GlProgramFactory* pf);
    void (*unbindPrograms)(GlProgramFactory* pf);
    Int64 (*parameterHandle)(GlProgramFactory* pf, Int32 kind, const char* name);
    void (*setTransform)(GlProgramFactory* pf, Int64 handle);
    void (*setInt)(GlProgramFactory* pf, Int64 handle, Int32 v);
    void (*setFloat)(GlProgramFactory* pf, Int64 handle, Float32 v);
    void (*setFloat3)(GlProgramFactory* pf, Int64 handle, const Float32* xyz);
    void (*attributes)(GlProgramFactory* pf, Int32* count, const GlAttributeBinding* const** list);
    void (*free)(GeListNode* node, Int32 flags);
    // Building a program.
    void (*init)(GlProgramFactory* pf);
    void (*requestParameters)(GlProgramFactory* pf, UInt64 bits, UInt64 more);
    void (*furtherRequest)(GlProgramFactory* pf, Int32 a, Int32 b, Int32 c, Int32 d);
    void (*setErrorHandler)(GlProgramFactory* pf, GlErrorHandler handler);
    char* (*text)(GlProgramFactory* pf);
    char* (*declareUniform)(GlProgramFactory* pf, Int32 kind, Int32 typeCode, const char* name);
    void (*addLine)(GlProgramFactory* pf, Int32 kind, const char* line);
    char* (*identifier)(GlProgramFactory* pf, Int32 a, Int32 b, Int32 c);
    void (*headerFinished)(GlProgramFactory* pf);
    Bool (*compile)(GlProgramFactory* pf);
};
