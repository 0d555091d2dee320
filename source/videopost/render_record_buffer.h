// SPDX-License-Identifier: MIT
#pragma once
// The module-wide buffer of samples a recording render collects: hit points, normals and
// colours, one element of each per sample, and the box of the hit points. Appends come
// from the render threads at once; a lock that its holder may re-enter serialises them.

#include <atomic>

#include "point_records.h"
#include "sdk/memory.h"

struct RecordedVector {
    Float32 x, y, z;
};
struct RecordedColour {
    UInt16 r, g, b;  // 0 to 65535
};

class RenderRecordBuffer {
  public:
    RenderRecordBuffer();   // InitRenderRecordBuffer: empty, blocks 4, box reset
    ~RenderRecordBuffer();  // DestroyRenderRecordBuffer, at unload

    Int32 lockWord = 0;            // the host lock's word
    std::atomic<Int32> owner{-1};  // thread id of the holder, -1 when free; read unlocked
    GeDynamicArray<RecordedVector> hitPoints{4};
    GeDynamicArray<RecordedVector> normals{4};
    GeDynamicArray<RecordedColour> colours{4};
    BoundingBox box;

    // Sets the growth block of all three arrays (read and set only between renders' pixels).
    void SetBlocks(Int32 block);
};

// The module's single buffer.
extern RenderRecordBuffer g_recordBuffer;

// Appends one sample under the lock rule. The three arrays grow first and then take the
// sample all together, or none of them does; the box widens with the point either way.
void AppendRecordedSample(RenderRecordBuffer& buffer, const UInt16 colour[3],
                          const Float32 point[3], const Float32 normal[3]);
// The same work without the lock rule, for a caller that keeps appends apart itself.
void AppendRecordedSampleUnlocked(RenderRecordBuffer& buffer, const UInt16 colour[3],
                                  const Float32 point[3], const Float32 normal[3]);
// Releases the three arrays (blocks kept) and resets the box, under the lock rule.
void ClearRenderRecordBuffer(RenderRecordBuffer& buffer);
// Releases the arrays' storage without the lock; the box and blocks stay.
void DestroyRenderRecordBuffer(RenderRecordBuffer& buffer);
// Clears the module's buffer; the module end calls it while the host still runs.
void FreeRenderRecordBuffer();
