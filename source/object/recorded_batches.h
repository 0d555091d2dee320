// SPDX-License-Identifier: MIT
#pragma once
// Recorded batches on their way from a render's frame stage to the host's main thread.
// A point-cloud object that wants a batch copies it here while the message runs on the
// stage thread; the main thread then appends it (with its undo step and camera clone), so
// no edit of a store or of the document runs beside the main thread.

#include "point_records.h"

class BrumovisObject;
class GeListNode;

// Copies batch for the object of node and asks the host for a main-thread event. A batch
// whose arrays cannot be copied is queued without points, so its mode still runs.
void QueueRecordedBatch(BrumovisObject* object, GeListNode* node, const PointBatch& batch);
// Main thread: hands every queued batch to its object, oldest first.
void ApplyRecordedBatches();
// Drops the batches queued for object, or all of them for null, releasing their copies.
void DropRecordedBatches(const BrumovisObject* object);
