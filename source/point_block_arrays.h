// SPDX-License-Identifier: MIT
#pragma once
// The four per-point arrays of a block: their byte sizes (64-bit: a count may reach
// 2^31 - 1) and their allocation under the "glpoint" tag of the operation that makes them.

#include "glpoint.h"

// Source lines that tag the allocations (positions; normals, colours and flags follow).
enum : Int32 {
    kFillBlockLine = 241,
    kReadBlockLine = 283,
    kCopyBlockLine = 312,
};

constexpr Int64 kPointPayloadBytes = 32;  // 12 + 12 + 6 + 2 per point

inline Int64 TripleBytes(Int64 n, Int64 element) {
    return 3 * n * element;
}

// Allocates positions, normals, colours and flags (not cleared) for n points, tagged with
// firstLine .. firstLine + 3. On a refusal the block is cleared and false comes back.
bool AllocateBlockArrays(PointBlock& block, Int64 n, Int32 firstLine);

// Clears the block and gives it copies of n points' arrays, allocated as above, and count
// n. An absent source array leaves zeros (rather than whatever the allocation held).
bool CopyIntoBlock(PointBlock& block, const Float32* positions, const Float32* normals,
                   const UInt16* colours, const UInt16* flags, Int32 n, Int32 firstLine);
