// SPDX-License-Identifier: MIT
#include "object/recorded_batches.h"

#include <mutex>
#include <vector>

#include "glpoint.h"
#include "object/rerenderobject.h"
#include "sdk/threads.h"

namespace {

// Its copy owns its arrays. ClearBlock releases them when the batch is applied, when it is
// dropped, or when queuing fails.
struct QueuedBatch {
    BrumovisObject* object;
    GeListNode* node;
    PointBlock copy;
    Int32 kind;
};

std::mutex g_queueMutex;
std::vector<QueuedBatch> g_queue;

// Depth-first over op, its children and its following siblings.
bool Contains(BaseObject* first, const BaseObject* wanted) {
    for (BaseObject* op = first; op; op = op->GetNext())
        if (op == wanted || Contains(op->GetDown(), wanted)) return true;
    return false;
}

// The batch's view of a queued copy. A camera object that left the document since the
// render (the pointer may dangle) gives no clone.
PointBatch ViewOf(QueuedBatch& q) {
    PointBatch batch;
    batch.positions = q.copy.positions;
    batch.normals = q.copy.normals;
    batch.colours = q.copy.colours;
    batch.flags = q.copy.flags;
    batch.count = q.copy.count;
    batch.kind = q.kind;
    batch.frame = q.copy.frame;
    batch.box = q.copy.box;
    batch.camera = q.copy.camera;
    BaseDocument* doc = q.node->GetDocument();
    if (batch.camera.cameraObject &&
        !(doc && Contains(doc->GetFirstObject(), batch.camera.cameraObject)))
        batch.camera.cameraObject = nullptr;
    return batch;
}

}  // namespace

void QueueRecordedBatch(BrumovisObject* object, GeListNode* node, const PointBatch& batch) {
    QueuedBatch q{object, node, PointBlock(), batch.kind};
    // The arrays are copied before the lock is taken, so the queue is held only for the push.
    if (batch.count > 0) PointStore::FillBlock(q.copy, batch);
    q.copy.camera = batch.camera;
    q.copy.box = batch.box;
    q.copy.frame = batch.frame;
    {
        std::lock_guard<std::mutex> hold(g_queueMutex);
        try {
            g_queue.push_back(q);
        } catch (...) {
            // A push that throws releases the copy, and no event is posted for it.
            PointStore::ClearBlock(q.copy);
            return;
        }
    }
    // Posted after the lock is released. One event can cover several batches, because each apply
    // empties the whole queue.
    SpecialEventAdd(MSG_POINTS_RECORDED);
}

void ApplyRecordedBatches() {
    std::vector<QueuedBatch> taken;
    {
        std::lock_guard<std::mutex> hold(g_queueMutex);
        // Swapping under the lock lets the objects run without it. Batches queued meanwhile wait
        // for the next event.
        taken.swap(g_queue);
    }
    for (QueuedBatch& q : taken) {
        q.object->ApplyRecordedPoints(q.node, ViewOf(q));
        PointStore::ClearBlock(q.copy);
    }
}

void DropRecordedBatches(const BrumovisObject* object) {
    std::lock_guard<std::mutex> hold(g_queueMutex);
    std::erase_if(g_queue, [&](QueuedBatch& q) {
        // A null object matches every entry, so every queued batch is dropped.
        if (object && q.object != object) return false;
        PointStore::ClearBlock(q.copy);
        return true;
    });
}
