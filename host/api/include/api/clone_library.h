// SPDX-License-Identifier: MIT
#pragma once
// Host library 440000059: the clone data of a cloning parent. The parent's clone tag
// (type 1018625) hands it out in answer to message 1019522.

#include "host_types.h"

class CloneData;

inline constexpr Int32 ID_CLONE_LIBRARY = 440000059;
inline constexpr Int32 ID_CLONE_TAG = 1018625;
inline constexpr Int32 MSG_GET_CLONE_DATA = 1019522;
inline constexpr Int32 CLONE_MATRIX_TYPE = 25;     // an array of host matrices
inline constexpr Int32 CLONE_FLAGS_ID = 40000004;  // the clones' flag words

// The data of MSG_GET_CLONE_DATA, zeroed by the sender.
struct CloneDataRequest {
    CloneData* data;
    Int32 unused;
    Int32 owned;  // non-zero: the sender releases data through the library
};

// One flag word per clone; indices past count take defaultFlag. Bit 0: the clone shows.
struct CloneFlagArray {
    const Int32* flags;
    Int32 defaultFlag;
    Int64 count;
};

struct CloneLibrary {
    Int32 (*count)(const CloneData* cd);
    Int32 (*arrayId)(const CloneData* cd, Int32 index);
    Int32 (*arrayType)(const CloneData* cd, Int32 index);
    const void* (*arrayById)(const CloneData* cd, Int32 id);  // null when absent
    const CloneFlagArray* (*flagArray)(const CloneData* cd, Int32 id, Int32 extra);
    void (*release)(CloneData* cd);
};
