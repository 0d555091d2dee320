// SPDX-License-Identifier: MIT
#pragma once
// The host's GL facilities for drawing in a view: the vertex-buffer cache and the GLSL
// program factory, both kept per view and per object key. Handles are host objects.

#include <algorithm>

#include "host_access.h"
#include "text.h"

// Only pointers to these two appear in this header, so forward declarations are enough.
class BaseDraw;
class GeListNode;

// One vertex input of a vertex layout.
struct GlVertexBufferAttributeInfo {
    // Both texts reach the host as C strings borrowed from these members, so an info must stay
    // alive for the GetFactory call that reads it.
    String glslType;
    String name;
    Int32 dataType = 0;  // OpenGL type constant
    Int32 components = 0;
    Int64 offset = 0;  // bytes within one vertex
    // For example, interleaved Float32 position and normal give the position an offset of 0, the
    // normal an offset of 12, and both a stride of 24.
    Int64 stride = 0;  // bytes between two vertices
    // These three defaults reach the host unchanged unless the caller sets them, since GetFactory
    // copies every field as it is.
    Int32 flag = 1;
    Int32 index = -1;
    Int32 reserved = -1;
};

// A value the vertex program derives from the inputs.
struct GlVertexBufferVectorInfo {
    String declaration;  // GLSL line defining the varying from an attribute
    String name;
    Int32 fields[4] = {0, 0, 0, 0};
};

class GlVertexBuffer {
  public:
    GlVertexBuffer() = delete;
    // The view, node, id, flags and the keyLength bytes at key all go to the host in one call; the
    // handle comes back as the host returns it.
    static GlVertexBuffer* GetVertexBuffer(BaseDraw* bd, GeListNode* node, Int32 id,
                                           const void* key, Int32 keyLength, UInt32 flags) {
        return Host().glBuffer.get(bd, node, id, key, keyLength, flags);
    }
    // The host has copied bytes from source when this returns; null on refusal.
    GlSubBuffer* AllocSubBuffer(BaseDraw* bd, Int32 kind, Int64 bytes, const void* source) {
        return Host().glBuffer.allocSubBuffer(this, bd, kind, bytes, source);
    }
    void SetFlag(Int32 flag) { Host().glBuffer.setFlag(this, flag); }
    // Static, because the sub-buffer names what to draw; record and the attributeCount entries of
    // attributes are forwarded as given.
    static void DrawSubBuffer(BaseDraw* bd, const GlSubBuffer* sub, Int32 a, Int32 b,
                              const Int32* record, Int32 attributeCount,
                              const GlAttributeBinding* const* attributes, Int32 c, Int32 d) {
        Host().glBuffer.drawSubBuffer(bd, sub, a, b, record, attributeCount, attributes, c, d);
    }
    // Drops the host's buffers kept for node; GlProgramFactory::RemoveObject does the same for
    // programs through its own table.
    static void RemoveObject(GeListNode* node, Int32 flags) { Host().glBuffer.free(node, flags); }
};

class GlProgramFactory {
  public:
    GlProgramFactory() = delete;
    static GlProgramFactory* GetFactory(BaseDraw* bd, GeListNode* node, Int32 a, Int32 b,
                                        const void* key, Int32 keyLength, Int32 c, Int32 d, Int32 e,
                                        const GlVertexBufferVectorInfo* const* varyings,
                                        Int32 varyingCount,
                                        const GlVertexBufferAttributeInfo* const* attributes,
                                        Int32 attributeCount, Int32 f);
    static void RemoveObject(GeListNode* node, Int32 flags) { Host().glProgram.free(node, flags); }

    // Lock and unlock are separate host calls, and nothing here pairs them or unlocks on an early
    // return.
    void LockFactory() { Host().glProgram.lock(this); }
    void UnlockFactory() { Host().glProgram.unlock(this); }
    void BindToView(BaseDraw* bd) { Host().glProgram.bindToView(this, bd); }
    Int64 IsProgram(Int32 what) { return Host().glProgram.ready(this, what); }
    void BindPrograms() { Host().glProgram.bindPrograms(this); }
    void UnbindPrograms() { Host().glProgram.unbindPrograms(this); }
    Int64 GetParameterHandle(Int32 kind, const char* name) {
        return Host().glProgram.parameterHandle(this, kind, name);
    }
    // Makes no host call and has no effect.
    void InitSetParameters() {}
    void SetParameterMatrixTransform(Int64 handle) { Host().glProgram.setTransform(this, handle); }
    void SetParameterInt(Int64 handle, Int32 v) { Host().glProgram.setInt(this, handle, v); }
    void SetParameterReal(Int64 handle, Float32 v) { Host().glProgram.setFloat(this, handle, v); }
    // xyz must point to three consecutive Float32 values, sent as one vector.
    void SetParameterVector(Int64 handle, const Float32* xyz) {
        Host().glProgram.setFloat3(this, handle, xyz);
    }
    // Both arguments are out-parameters that the host writes through their addresses.
    void GetVertexAttributes(Int32& count, const GlAttributeBinding* const*& list) {
        Host().glProgram.attributes(this, &count, &list);
    }

    void Init() { Host().glProgram.init(this); }
    void AddParameters(UInt64 bits, UInt64 more) {
        Host().glProgram.requestParameters(this, bits, more);
    }
    void AddFurtherParameters(Int32 a, Int32 b, Int32 c, Int32 d) {
        Host().glProgram.furtherRequest(this, a, b, c, d);
    }
    void AddErrorHandler(GlErrorHandler handler) {
        Host().glProgram.setErrorHandler(this, handler);
    }
    // Each call that returns text goes through TakeText, so the caller gets a module String and
    // the host block is already released.
    String GetText() { return TakeText(Host().glProgram.text(this)); }
    String AddUniformParameter(Int32 kind, Int32 typeCode, const char* name) {
        return TakeText(Host().glProgram.declareUniform(this, kind, typeCode, name));
    }
    void AddLine(Int32 kind, const String& line) {
        Host().glProgram.addLine(this, kind, line.c_str());
    }
    String GetIdentifier(Int32 a, Int32 b, Int32 c) {
        return TakeText(Host().glProgram.identifier(this, a, b, c));
    }
    void HeaderFinished() { Host().glProgram.headerFinished(this); }
    Bool CompilePrograms() { return Host().glProgram.compile(this); }

  private:
    // Host texts are host memory the caller releases.
    static String TakeText(char* text) {
        // The copy comes first and the release second; the reverse order would read a freed block.
        String s(text);
        Host().memory.release(text);
        return s;
    }
};

inline GlProgramFactory* GlProgramFactory::GetFactory(
    BaseDraw* bd, GeListNode* node, Int32 a, Int32 b, const void* key, Int32 keyLength, Int32 c,
    Int32 d, Int32 e, const GlVertexBufferVectorInfo* const* varyings, Int32 varyingCount,
    const GlVertexBufferAttributeInfo* const* attributes, Int32 attributeCount, Int32 f) {
    // At most kMost varyings and kMost attributes fit the fixed stack records. A larger count is
    // cut to 8 and the rest are left out without notice, and a negative count or a null array
    // gives 0. For example, varyingCount 11 sends 8 and varyingCount -3 sends 0.
    constexpr Int32 kMost = 8;
    GlVaryingRecord v[kMost];
    GlAttributeRecord at[kMost];
    Int32 nv = varyings ? std::clamp(varyingCount, 0, kMost) : 0;
    Int32 na = attributes ? std::clamp(attributeCount, 0, kMost) : 0;
    for (Int32 i = 0; i < nv; ++i) {
        // The first nv pointers must be non-null, because each one is dereferenced without a
        // check.
        const GlVertexBufferVectorInfo& s = *varyings[i];
        // The records borrow c_str pointers from the caller's Strings, which stay alive until the
        // host call below returns.
        v[i] = {s.declaration.c_str(),
                s.name.c_str(),
                {s.fields[0], s.fields[1], s.fields[2], s.fields[3]}};
    }
    for (Int32 i = 0; i < na; ++i) {
        const GlVertexBufferAttributeInfo& s = *attributes[i];
        at[i] = {s.glslType.c_str(), s.name.c_str(), s.dataType, s.components, s.offset,
                 s.stride,           s.flag,         s.index,    s.reserved};
    }
    // The host sees the clamped nv and na, never the caller's counts.
    return Host().glProgram.get(bd, node, a, b, key, keyLength, c, d, e, v, nv, at, na, f);
}
