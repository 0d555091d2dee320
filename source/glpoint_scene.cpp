// SPDX-License-Identifier: MIT
// The store's scene-file form: typed values in a fixed order with no magic number or
// version. Store: G, then G groups. Group: B, then B blocks. Block: n, the four arrays,
// the box corners, the reserved reals (1st, 3rd, 2nd, 4th), the frame and the snapshot.
//
// A scene file is outside input: every count is checked against the bytes the stream can
// still hold before anything is allocated for it, so a forged count cannot make the
// reader ask for more memory than a small multiple of the file's own size.

#include <cstring>

#include "camera_snapshot.h"
#include "glpoint.h"
#include "point_block_arrays.h"
#include "sdk/nodes.h"

namespace {

// The least payload a readable group or block form can take: a group its block count;
// a block its count, one point's arrays, two box corners, four reserved and eight frame
// reals and the code word (the snapshot may be missing).
constexpr Int64 kMinGroupBytes = 4;
constexpr Int64 kMinBlockBytes = 4 + kPointPayloadBytes + 2 * 24 + 4 * 8 + 8 * 8 + 2;

bool Fits(Int64 count, Int64 bytesEach, const HyperFile* hf) {
    return count <= hf->GetRemainingBytes() / bytesEach;
}

constexpr int kReservedOrder[4] = {0, 2, 1, 3};

bool WriteArrays(const PointBlock& block, HyperFile* hf) {
    Int64 n = block.count;
    return hf->WriteArray(block.positions, HYPERFILEARRAY_FLOAT32, 4, 3 * n) &&
           hf->WriteArray(block.normals, HYPERFILEARRAY_FLOAT32, 4, 3 * n) &&
           hf->WriteArray(block.colours, HYPERFILEARRAY_WORD, 2, 3 * n) &&
           hf->WriteArray(block.flags, HYPERFILEARRAY_WORD, 2, n);
}

bool ReadArrays(PointBlock& block, HyperFile* hf) {
    Int64 n = block.count;
    return hf->ReadArray(block.positions, HYPERFILEARRAY_FLOAT32, 4, 3 * n) &&
           hf->ReadArray(block.normals, HYPERFILEARRAY_FLOAT32, 4, 3 * n) &&
           hf->ReadArray(block.colours, HYPERFILEARRAY_WORD, 2, 3 * n) &&
           hf->ReadArray(block.flags, HYPERFILEARRAY_WORD, 2, n);
}

bool WriteBox(const BoundingBox& box, HyperFile* hf) {
    Vector zero;
    return hf->WriteVector(box.valid ? box.min : zero) &&
           hf->WriteVector(box.valid ? box.max : zero);
}

// The corners may come in either order; the box spans them.
bool ReadBox(BoundingBox& box, HyperFile* hf) {
    Vector a, b;
    if (!hf->ReadVector(&a)) return false;
    box.min = box.max = a;
    box.valid = 1;
    if (!hf->ReadVector(&b)) return false;
    box.Extend(b);
    return true;
}

bool WriteReserved(const Float (&reserved)[4], HyperFile* hf) {
    for (int i : kReservedOrder)
        if (!hf->WriteFloat64(reserved[i])) return false;
    return true;
}

bool ReadReserved(Float (&reserved)[4], HyperFile* hf) {
    for (int i : kReservedOrder)
        if (!hf->ReadFloat64(&reserved[i])) return false;
    return true;
}

// Destroys the group's blocks (their arrays released), leaving it empty.
void EmptyGroup(PointGroup& group) {
    for (Int32 i = 0; i < group.blocks.GetCount(); ++i) PointStore::ClearBlock(group.blocks[i]);
    group.blocks.FreeArray();
}

}  // namespace

Int32 PointStore::WriteStore(HyperFile* hf) const {
    if (!hf || !hf->WriteInt32(groups.GetCount())) return 0;
    for (Int32 g = 0; g < groups.GetCount(); ++g) {
        const GeDynamicArray<PointBlock>& blocks = groups[g].blocks;
        if (!hf->WriteInt32(blocks.GetCount())) return 0;
        for (Int32 b = 0; b < blocks.GetCount(); ++b)
            if (!WriteBlock(blocks[b], hf)) return 0;
    }
    return 1;
}

Int32 PointStore::WriteBlock(const PointBlock& block, HyperFile* hf) {
    if (!hf->WriteInt32(block.count)) return 0;
    if (block.count < 1) return 0;  // a block without points has no valid form
    if (!WriteArrays(block, hf) || !WriteBox(block.box, hf) || !WriteReserved(block.reserved, hf))
        return 0;
    if (!WriteGeoFrame(block.frame, hf)) return 0;
    return WriteCameraSnapshot(block.camera, hf);
}

Int32 PointStore::WriteGeoFrame(const GeoFrame& frame, HyperFile* hf) {
    const Float values[] = {frame.sourceTop,   frame.sourceLeft, frame.sourceBottom,
                            frame.sourceRight, frame.sourceMinZ, frame.sourceMaxZ,
                            frame.scale,       frame.aspect};
    for (Float v : values)
        if (!hf->WriteFloat(v)) return 0;
    return hf->WriteUInt16(frame.code) ? 1 : 0;
}

Int32 PointStore::ReadStore(HyperFile* hf) {
    Int32 count = 0;
    if (!hf || !hf->ReadInt32(&count)) return 0;
    if (count == 0) return 1;  // leaves the store as it was
    groups.FreeArray();
    if (count < 0) return 1;
    if (!Fits(count, kMinGroupBytes, hf) || !groups.SetCount(count)) return 0;
    for (Int32 g = 0; g < count; ++g)
        if (!ReadGroup(groups[g], hf)) return 0;
    return 1;
}

Int32 PointStore::ReadGroup(PointGroup& group, HyperFile* hf) {
    Int32 count = 0;
    if (!hf->ReadInt32(&count)) return 0;
    if (count == 0) return 1;
    EmptyGroup(group);
    if (count < 0) return 1;
    if (!Fits(count, kMinBlockBytes, hf) || !group.blocks.SetCount(count)) return 0;
    for (Int32 b = 0; b < count; ++b)
        if (!ReadBlock(group.blocks[b], hf)) return 0;
    return 1;
}

Int32 PointStore::ReadBlock(PointBlock& block, HyperFile* hf) {
    ClearBlock(block);  // the form replaces whatever arrays the block held
    Int32 n = 0;
    if (!hf->ReadInt32(&n)) return 0;
    if (n < 1) return 0;
    block.count = n;
    if (!Fits(n, kPointPayloadBytes, hf)) {
        ClearBlock(block);
        return 0;
    }
    if (!AllocateBlockArrays(block, n, kReadBlockLine)) return 0;
    if (!ReadArrays(block, hf) || !ReadBox(block.box, hf) || !ReadReserved(block.reserved, hf))
        return 0;
    if (!ReadGeoFrame(block.frame, hf)) return 0;
    ReadCameraSnapshot(block.camera, hf);  // a missing or short snapshot still reads the block
    return 1;
}

Int32 PointStore::ReadGeoFrame(GeoFrame& frame, HyperFile* hf) {
    Float* values[] = {&frame.sourceTop,   &frame.sourceLeft, &frame.sourceBottom,
                       &frame.sourceRight, &frame.sourceMinZ, &frame.sourceMaxZ,
                       &frame.scale,       &frame.aspect};
    for (Float* v : values)
        if (!hf->ReadFloat(v)) return 0;
    return hf->ReadUInt16(&frame.code) ? 1 : 0;
}
