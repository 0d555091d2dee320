// SPDX-License-Identifier: MIT
#pragma once
// The point-cloud object's points: a store of groups, each a host array of blocks of
// compact per-point arrays (32 bytes a point). Blocks are appended from a PointBatch,
// copied deeply, mapped into the display box and written to or read from a scene file.
// Operations answer 1 on success and 0 on failure; nothing prints or throws.

#include "point_records.h"
#include "sdk/memory.h"

// A plain record moved bit for bit by its array; it owns its four host arrays.
struct PointBlock {
    GeoFrame frame;
    Float reserved[4] = {0.0, 0.0, 0.0, 0.0};  // carried along, never interpreted
    CameraSnapshot camera;
    BoundingBox box;
    Int32 count = 0;
    Float32* positions = nullptr;  // 3 per point: file x, height, file y
    Float32* normals = nullptr;    // 3 per point
    UInt16* colours = nullptr;     // 3 per point, 0 to 65535
    UInt16* flags = nullptr;       // 1 per point (bit 0: LAS scan direction)
};

// Owns its blocks: destroying a group clears every block, then releases the array.
class PointGroup {
  public:
    PointGroup() : blocks(32) {}
    ~PointGroup();
    PointGroup(const PointGroup&) = delete;
    PointGroup& operator=(const PointGroup&) = delete;

    GeDynamicArray<PointBlock> blocks;
};

class PointStore {
  public:
    PointStore() : groups(4) {}

    // Appends the batch (its arrays copied) as a new last block of the last group.
    // Always marks the store changed. A batch without points is refused, and a block
    // whose fill fails is removed again, so a failed append leaves no empty block.
    Int32 AppendBlock(const PointBatch& batch);
    // Releases every block's arrays and every group; changed stays as it was.
    void ClearStore();
    // Sum of all block counts (32-bit, wrapping).
    Int32 TotalPointCount() const;
    // Block index of the first group that has more than index blocks; null otherwise.
    PointBlock* BlockAt(Int32 index);
    // Makes dest's groups and blocks deep copies of this store's; dest.changed stays.
    Int32 CopyStore(PointStore& dest) const;

    // Writes up to max vectors into out, in store order: positions mapped into the
    // display box of edge size (what 0; box reset and extended), or colours in 0 to 1
    // (what 1; box untouched). Derives every visited block's display fields.
    void ExportPoints(Vector* out, Int32 max, BoundingBox& box, Float size, Int32 what);
    // The box of the first max positions as the export maps them, without writing them out.
    BoundingBox MappedBox(Int32 max, Float size);

    // The scene-file form (glpoint_scene.cpp). Reading treats the stream as outside
    // input: counts larger than the remaining bytes could hold are refused.
    Int32 WriteStore(HyperFile* hf) const;
    Int32 ReadStore(HyperFile* hf);

    // Makes block a copy of the batch (arrays, count, box, camera, whole frame).
    static Int32 FillBlock(PointBlock& block, const PointBatch& batch);
    // Releases the arrays, resets the box, count 0; frame, reserved and camera stay.
    static void ClearBlock(PointBlock& block);
    // dst gets src's blocks, each copied. A block whose copy fails is left out and the
    // answer is 0 (the other blocks are still copied).
    static Int32 CopyGroup(const PointGroup& src, PointGroup& dst);
    // Copies arrays, count, box, camera, reserved and the frame's stored fields.
    static Int32 CopyBlock(const PointBlock& src, PointBlock& dst);

    static Int32 WriteBlock(const PointBlock& block, HyperFile* hf);
    static Int32 WriteGeoFrame(const GeoFrame& frame, HyperFile* hf);
    static Int32 ReadGroup(PointGroup& group, HyperFile* hf);
    static Int32 ReadBlock(PointBlock& block, HyperFile* hf);
    static Int32 ReadGeoFrame(GeoFrame& frame, HyperFile* hf);

    Int32 changed = 1;  // 1: the viewport must refill its vertex buffer
    GeDynamicArray<PointGroup> groups;
};
