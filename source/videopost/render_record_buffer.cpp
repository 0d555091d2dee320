// SPDX-License-Identifier: MIT
#include "videopost/render_record_buffer.h"

#include "sdk/threads.h"

RenderRecordBuffer g_recordBuffer;

namespace {

// The lock rule: a thread that already holds the lock neither takes nor releases it, so a
// buffer operation nested in another on the same thread runs at once.
class BufferLock {
  public:
    explicit BufferLock(RenderRecordBuffer& buffer) : buffer_(buffer) {
        Int32 self = GeGetCurrentThreadId();
        // Only this thread ever writes its own id, so an unlocked read cannot mistake
        // another holder for this one.
        if (buffer_.owner.load(std::memory_order_relaxed) == self) return;
        GeLockWord(&buffer_.lockWord);
        buffer_.owner.store(self, std::memory_order_relaxed);
        took_ = true;
    }
    ~BufferLock() {
        if (!took_) return;
        buffer_.owner.store(-1, std::memory_order_relaxed);
        GeUnlockWord(&buffer_.lockWord);
    }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

  private:
    RenderRecordBuffer& buffer_;
    bool took_ = false;
};

template <class T>
void ReleaseStorage(GeDynamicArray<T>& array) {
    if (array.GetArray()) array.FreeArray();
}

}  // namespace

RenderRecordBuffer::RenderRecordBuffer() = default;

RenderRecordBuffer::~RenderRecordBuffer() {
    DestroyRenderRecordBuffer(*this);
}

void RenderRecordBuffer::SetBlocks(Int32 block) {
    hitPoints.SetBlock(block);
    normals.SetBlock(block);
    colours.SetBlock(block);
}

void AppendRecordedSampleUnlocked(RenderRecordBuffer& buffer, const UInt16 colour[3],
                                  const Float32 point[3], const Float32 normal[3]) {
    // Growing all three before writing any keeps their counts equal: the frame's batch
    // hands on one count for all of them.
    Int32 n = buffer.colours.GetCount() + 1;
    if (buffer.hitPoints.Reserve(n) && buffer.normals.Reserve(n) && buffer.colours.Reserve(n)) {
        buffer.hitPoints.Push({point[0], point[1], point[2]});
        buffer.normals.Push({normal[0], normal[1], normal[2]});
        buffer.colours.Push({colour[0], colour[1], colour[2]});
    }
    buffer.box.Extend(Vector(point[0], point[1], point[2]));
}

void AppendRecordedSample(RenderRecordBuffer& buffer, const UInt16 colour[3],
                          const Float32 point[3], const Float32 normal[3]) {
    BufferLock hold(buffer);
    AppendRecordedSampleUnlocked(buffer, colour, point, normal);
}

void ClearRenderRecordBuffer(RenderRecordBuffer& buffer) {
    BufferLock hold(buffer);
    ReleaseStorage(buffer.colours);
    ReleaseStorage(buffer.hitPoints);
    ReleaseStorage(buffer.normals);
    buffer.box.Reset();
}

void DestroyRenderRecordBuffer(RenderRecordBuffer& buffer) {
    ReleaseStorage(buffer.colours);
    ReleaseStorage(buffer.normals);
    ReleaseStorage(buffer.hitPoints);
}

void FreeRenderRecordBuffer() {
    ClearRenderRecordBuffer(g_recordBuffer);
}
