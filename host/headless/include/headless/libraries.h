// SPDX-License-Identifier: MIT
#pragma once
// Host libraries reached by id, and the clone data a cloning parent's tag hands out.

#include <cstdint>
#include <vector>

#include "api/host_types.h"

class BaseTag;

namespace headless {

class Host;

// What a clone tag (type 1018625) answers to message 1019522.
struct CloneSetup {
    std::vector<Matrix> matrices;  // one per clone
    Int32 arrayType = 25;          // the type the library reports for array 0
    bool hasFlags = true;
    std::vector<Int32> flags;  // may be shorter than the clone count
    Int32 defaultFlag = 1;
    bool owned = true;    // the data goes to the asker, who releases it
    bool noData = false;  // the tag answers without clone data
};

void SetCloneData(Host& host, BaseTag* tag, const CloneSetup& setup);
// Clone data handed out as owned and not yet released.
std::int64_t LiveCloneData(Host& host);
// A missing library is not found by its id.
void SetLibraryMissing(Host& host, Int32 id, bool missing);

}  // namespace headless
