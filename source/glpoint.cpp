// SPDX-License-Identifier: MIT
// The point store in memory: appending batches, clearing, counting, finding and deep
// copying blocks. Arrays move as whole-array copies, never point by point.

#include "glpoint.h"

#include <cstring>

#include "point_block_arrays.h"

namespace {

// A null source gives a zeroed array, so a batch without normals gets all-zero normals. A byte
// count of zero or less touches nothing.
template <class T>
void CopyOrZero(T* dst, const T* src, Int64 bytes) {
    if (bytes <= 0) return;
    if (src)
        std::memcpy(dst, src, static_cast<size_t>(bytes));
    else
        std::memset(dst, 0, static_cast<size_t>(bytes));
}

// Copies only the nine fields the scene file stores; dst's display fields keep their values until
// an export derives them again.
void CopyStoredFrame(const GeoFrame& src, GeoFrame& dst) {
    dst.sourceTop = src.sourceTop;
    dst.sourceLeft = src.sourceLeft;
    dst.sourceBottom = src.sourceBottom;
    dst.sourceRight = src.sourceRight;
    dst.sourceMinZ = src.sourceMinZ;
    dst.sourceMaxZ = src.sourceMaxZ;
    dst.scale = src.scale;
    dst.aspect = src.aspect;
    dst.code = src.code;
}

}  // namespace

// All four arrays must be allocated. If any allocation fails, ClearBlock releases the ones that
// were made and sets count to 0, so a block is never left half allocated.
bool AllocateBlockArrays(PointBlock& block, Int64 n, Int32 firstLine) {
    block.positions = static_cast<Float32*>(HostAlloc(TripleBytes(n, 4), "glpoint", firstLine));
    block.normals = static_cast<Float32*>(HostAlloc(TripleBytes(n, 4), "glpoint", firstLine + 1));
    block.colours = static_cast<UInt16*>(HostAlloc(TripleBytes(n, 2), "glpoint", firstLine + 2));
    block.flags = static_cast<UInt16*>(HostAlloc(2 * n, "glpoint", firstLine + 3));
    if (block.positions && block.normals && block.colours && block.flags) return true;
    PointStore::ClearBlock(block);
    return false;
}

bool CopyIntoBlock(PointBlock& block, const Float32* positions, const Float32* normals,
                   const UInt16* colours, const UInt16* flags, Int32 n, Int32 firstLine) {
    // Clearing first releases arrays the block still held. After a failed allocation the block is
    // left empty with count 0.
    PointStore::ClearBlock(block);
    if (!AllocateBlockArrays(block, n, firstLine)) return false;
    CopyOrZero(block.positions, positions, TripleBytes(n, 4));
    CopyOrZero(block.normals, normals, TripleBytes(n, 4));
    CopyOrZero(block.colours, colours, TripleBytes(n, 2));
    CopyOrZero(block.flags, flags, 2 * Int64{n});
    // The count is set only after every array is filled.
    block.count = n;
    return true;
}

// Blocks are plain records that own raw host arrays, so they must be cleared one by one before the
// array holding them is freed.
PointGroup::~PointGroup() {
    for (Int32 i = 0; i < blocks.GetCount(); ++i) PointStore::ClearBlock(blocks[i]);
    blocks.FreeArray();
}

Int32 PointStore::AppendBlock(const PointBatch& batch) {
    // Set even for a refused batch.
    changed = 1;
    // A block without points could never be written to a scene file.
    if (batch.count < 1) return 0;
    // The first append to an empty store creates the one group; every append adds to the last
    // group.
    if (groups.GetCount() == 0 && !groups.Append()) return 0;
    GeDynamicArray<PointBlock>& blocks = groups[groups.GetCount() - 1].blocks;
    PointBlock* block = blocks.Append();
    if (!block) return 0;
    if (FillBlock(*block, batch)) return 1;
    // Drop the emptied block again so that the store stays writable.
    blocks.SetCount(blocks.GetCount() - 1);
    return 0;
}

Int32 PointStore::FillBlock(PointBlock& block, const PointBatch& batch) {
    if (!CopyIntoBlock(block, batch.positions, batch.normals, batch.colours, batch.flags,
                       batch.count, kFillBlockLine))
        return 0;
    // The frame is copied whole, derived fields included, unlike in CopyBlock.
    block.box = batch.box;
    block.camera = batch.camera;
    block.frame = batch.frame;
    return 1;
}

void PointStore::ClearBlock(PointBlock& block) {
    HostFree(block.positions);
    HostFree(block.normals);
    HostFree(block.colours);
    HostFree(block.flags);
    block.box.Reset();
    block.count = 0;
}

void PointStore::ClearStore() {
    groups.FreeArray();
}

Int32 PointStore::TotalPointCount() const {
    // The sum is kept unsigned so that overflow wraps: 0x7FFFFFFF plus 1 gives 0x80000000, which
    // comes back as a negative Int32.
    UInt32 total = 0;
    for (Int32 g = 0; g < groups.GetCount(); ++g) {
        const GeDynamicArray<PointBlock>& blocks = groups[g].blocks;
        for (Int32 b = 0; b < blocks.GetCount(); ++b) total += static_cast<UInt32>(blocks[b].count);
    }
    return static_cast<Int32>(total);
}

// The index counts within one group and does not run across groups. With groups of 2 and 5 blocks,
// index 1 gives group 0 block 1, and index 3 gives group 1 block 3.
PointBlock* PointStore::BlockAt(Int32 index) {
    if (index < 0) return nullptr;
    for (Int32 g = 0; g < groups.GetCount(); ++g)
        if (groups[g].blocks.GetCount() > index) return &groups[g].blocks[index];
    return nullptr;
}

Int32 PointStore::CopyStore(PointStore& dest) const {
    // Without this check, freeing dest would destroy the very source being copied.
    if (&dest == this) return 1;
    // After a failure, dest keeps the groups copied so far.
    dest.groups.FreeArray();
    if (!dest.groups.SetCount(groups.GetCount())) return 0;
    for (Int32 g = 0; g < groups.GetCount(); ++g)
        if (!CopyGroup(groups[g], dest.groups[g])) return 0;
    return 1;
}

Int32 PointStore::CopyGroup(const PointGroup& src, PointGroup& dst) {
    if (&src == &dst) return 1;
    for (Int32 i = 0; i < dst.blocks.GetCount(); ++i) ClearBlock(dst.blocks[i]);
    dst.blocks.FreeArray();
    if (!dst.blocks.SetCount(src.blocks.GetCount())) return 0;
    // The rest still come across when a block cannot be copied, but that block is dropped
    // (an empty block would make the store unwritable) and the copy reports the failure.
    Int32 kept = 0;
    for (Int32 i = 0; i < src.blocks.GetCount(); ++i)
        if (CopyBlock(src.blocks[i], dst.blocks[kept])) ++kept;
    bool complete = kept == src.blocks.GetCount();
    // Trims the unused slots at the end, so no empty block remains.
    dst.blocks.SetCount(kept);
    return complete ? 1 : 0;
}

Int32 PointStore::CopyBlock(const PointBlock& src, PointBlock& dst) {
    if (&src == &dst) return 1;
    // Clears dst first: a destination that still held arrays would leak them.
    if (!CopyIntoBlock(dst, src.positions, src.normals, src.colours, src.flags, src.count,
                       kCopyBlockLine))
        return 0;
    dst.box = src.box;
    dst.camera = src.camera;
    for (int i = 0; i < 4; ++i) dst.reserved[i] = src.reserved[i];
    CopyStoredFrame(src.frame, dst.frame);
    return 1;
}
