// SPDX-License-Identifier: MIT
// The GL vertex-buffer cache: per view and per object key, blocks of vertices copied into
// GL buffers, drawn as points with the attribute bindings of the object's program.

#include <algorithm>
#include <string>

#include "host_state.h"

namespace headless {
namespace {

// Gives modules per-view GL vertex buffers through a function table. GetBuffer finds or creates
// the view's entry for a key, AllocSub copies a block of vertex bytes into a new GL buffer added
// to that entry, SetFlag trims the entry to its newest block, and DrawSub draws points from one
// block with the attribute layout it is given. Every block that exists is also listed in the draw
// state's liveSubBuffers set, and DrawSub accepts a handle only while its block is listed there.
// DeleteSub, FreeNode and ReleaseViewCaches take blocks out of that set before deleting their GL
// buffers.
std::string KeyOf(const void* key, Int32 length) {
    return key && length > 0
               ? std::string(static_cast<const char*>(key), static_cast<size_t>(length))
               : std::string();
}

// GetBuffer hands out entry addresses cast to the opaque type; this reverses that cast.
VertexBufferEntry* AsEntry(GlVertexBuffer* vb) {
    return reinterpret_cast<VertexBufferEntry*>(vb);
}

// The block leaves the live set first, so DrawSub stops accepting its handle. Then its GL buffer
// is freed, while the SubBuffer object itself stays owned by its entry's vector.
void DeleteSub(DrawState& d, SubBuffer* sub) {
    d.liveSubBuffers.erase(sub);
    glDeleteBuffers(1, &sub->vbo);
}

GlVertexBuffer* GetBuffer(BaseDraw* bd, GeListNode* node, Int32, const void* key, Int32 length,
                          UInt32) {
    View* v = bd ? AsView(bd) : nullptr;
    // There is no buffer when the view has no working framebuffer or is set to refuse buffers. The
    // unnamed arguments are ignored.
    if (!v || !v->gl || !node || v->refuseBuffers) return nullptr;
    // A new key creates an empty entry. A null key or a non-positive length always maps to the
    // empty-string key, so all such calls share one entry.
    VertexBufferEntry& e = v->buffers[KeyOf(key, length)];
    // The entry is tagged with the latest node that asked for it, and FreeNode matches on this
    // tag.
    e.node = AsNode(node);
    return reinterpret_cast<GlVertexBuffer*>(&e);
}

GlSubBuffer* AllocSub(GlVertexBuffer* vb, BaseDraw* bd, Int32, Int64 bytes, const void* source) {
    View* v = bd ? AsView(bd) : nullptr;
    if (!vb || !v || !v->gl || v->refuseSubBuffers || bytes <= 0 || !source) return nullptr;
    // Under an address-space limit, this checks for room for the block's bytes plus kGlStepRoom
    // before the driver allocates anything.
    if (!RoomToDraw(*v, static_cast<std::size_t>(bytes) + kGlStepRoom)) return nullptr;
    auto sub = std::make_unique<SubBuffer>();
    glGenBuffers(1, &sub->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, sub->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), source, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A failed upload leaves nothing behind: no entry in the live set, no counter change, and a
    // null result.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &sub->vbo);
        return nullptr;
    }
    sub->bytes = bytes;
    ++v->counters.subBuffers;
    DrawState& d = Drawing(Current());
    // Listing the block makes its handle acceptable to DrawSub, and the entry's vector takes
    // ownership of it.
    d.liveSubBuffers.insert(sub.get());
    AsEntry(vb)->subs.push_back(std::move(sub));
    return reinterpret_cast<GlSubBuffer*>(AsEntry(vb)->subs.back().get());
}

// Flag 1: the newest block replaces the older ones, which are released.
void SetFlag(GlVertexBuffer* vb, Int32 flag) {
    if (!vb || flag != 1) return;
    auto& subs = AsEntry(vb)->subs;
    if (subs.size() < 2) return;
    DrawState& d = Drawing(Current());
    // Every block except the last is deleted, then the vector is trimmed, so the newest block
    // stays as the only one.
    for (size_t i = 0; i + 1 < subs.size(); ++i) DeleteSub(d, subs[i].get());
    subs.erase(subs.begin(), subs.end() - 1);
}

// Draws record[1] points from record[2] on; never more than the block holds.
void DrawSub(BaseDraw* bd, const GlSubBuffer* handle, Int32, Int32, const Int32* record,
             Int32 attributeCount, const GlAttributeBinding* const* attributes, Int32, Int32) {
    View* v = bd ? AsView(bd) : nullptr;
    const auto* sub = reinterpret_cast<const SubBuffer*>(handle);
    DrawState& d = Drawing(Current());
    // Handles of freed blocks fail the liveSubBuffers lookup and draw nothing.
    if (!v || !v->gl || !sub || !record || !d.liveSubBuffers.count(sub) || attributeCount < 1 ||
        !attributes)
        return;
    // The widest stride among the attributes decides how many vertices the block holds.
    Int64 stride = 0;
    for (Int32 i = 0; i < attributeCount; ++i)
        stride = std::max(stride, reinterpret_cast<const AttributeBinding*>(attributes[i])->stride);
    if (stride <= 0) return;
    Int64 first = std::max<Int64>(record[2], 0);
    // For example, a 1200-byte block with stride 12 holds 100 vertices. With record[2] = 90 and
    // record[1] = 50, first is 90 and count is 10. A negative start is clamped to 0.
    Int64 count = std::min<Int64>(record[1], sub->bytes / stride - first);
    // A start past the end or a non-positive request draws nothing and leaves the counters as they
    // are.
    if (count <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, v->framebuffer);
    glViewport(0, 0, v->settings.width, v->settings.height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glBindVertexArray(d.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, sub->vbo);
    for (Int32 i = 0; i < attributeCount; ++i) {
        const auto* a = reinterpret_cast<const AttributeBinding*>(attributes[i]);
        glEnableVertexAttribArray(a->location);
        glVertexAttribPointer(
            a->location, a->components, a->type, GL_FALSE, static_cast<GLsizei>(a->stride),
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a->offset)));
    }
    // Objects hand over linear colours; the framebuffer holds display values, so writes go
    // through the sRGB curve. Only here: clearing and reading back take the bytes as they are.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glDrawArrays(GL_POINTS, static_cast<GLint>(first), static_cast<GLsizei>(count));
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Each attribute array enabled above is disabled again, so the next draw's attribute set does
    // not inherit this one's.
    for (Int32 i = 0; i < attributeCount; ++i)
        glDisableVertexAttribArray(
            reinterpret_cast<const AttributeBinding*>(attributes[i])->location);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    ++v->counters.drawCalls;
    v->counters.verticesDrawn += count;
}

void FreeNode(GeListNode* node, Int32) {
    HostState& s = Current();
    if (!node || !s.drawing) return;
    DrawState& d = *s.drawing;
    // In every registered view, this drops each entry last tagged with this node, along with all
    // its blocks. It does nothing if the draw state was never created.
    for (View* v : d.views)
        for (auto it = v->buffers.begin(); it != v->buffers.end();) {
            if (it->second.node != AsNode(node)) {
                ++it;
                continue;
            }
            for (auto& sub : it->second.subs) DeleteSub(d, sub.get());
            // erase returns the following element, so the walk goes on without skipping any.
            it = v->buffers.erase(it);
        }
}

}  // namespace

HostGlBufferApi GlBufferApi() {
    return {
        .get = GetBuffer,
        .allocSubBuffer = AllocSub,
        .setFlag = SetFlag,
        .drawSubBuffer = DrawSub,
        .free = FreeNode,
    };
}

// Runs when a view is destroyed. It deletes all of the view's blocks and linked programs, so any
// handle into them becomes invalid.
void ReleaseViewCaches(DrawState& d, View& view) {
    for (auto& [key, entry] : view.buffers)
        for (auto& sub : entry.subs) DeleteSub(d, sub.get());
    view.buffers.clear();
    for (auto& [key, factory] : view.programs)
        if (factory->program) glDeleteProgram(factory->program);
    view.programs.clear();
}

}  // namespace headless
