// SPDX-License-Identifier: MIT
#pragma once
// Host libraries by id: their function tables, which tests can remove, and the clone data
// of clone tags.

#include <cstdint>
#include <map>
#include <set>

#include "api/draw_api.h"
#include "headless/libraries.h"

namespace headless {

class Node;

struct LibraryState {
    std::set<Int32> missing;
    std::map<std::uint64_t, CloneSetup> clones;  // by tag serial
    std::int64_t liveClones = 0;
};

void FillLibraryTable(HostLibraryApi* t);
// A clone tag's answer to MSG_GET_CLONE_DATA; false for every other node or message.
bool AnswerCloneTag(Node* n, Int32 id, void* data);

}  // namespace headless
