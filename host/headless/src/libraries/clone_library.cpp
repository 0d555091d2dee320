// SPDX-License-Identifier: MIT
// Library 440000059: clone data as a clone tag hands it out (a copy of what the test or
// scene set for that tag).

#include "api/clone_library.h"

#include <memory>
#include <vector>

#include "host_state.h"
#include "libraries/libraries.h"

// One handed-out copy of a tag's setup. flagArray points into this object's own setup.flags, and
// owned says whether the receiver must pass it to Release.
class CloneData {
  public:
    headless::CloneSetup setup;
    // Until it is filled, there is no flag data, the default flag is 1 and the count is 0.
    CloneFlagArray flagArray{nullptr, 1, 0};
    bool owned = false;
};

namespace headless {
namespace {

constexpr Int32 kMatrixArrayId = 1;

// Every entry of the library table accepts null data and then answers 0 or null.
Int32 CloneCount(const CloneData* cd) {
    return cd ? static_cast<Int32>(cd->setup.matrices.size()) : 0;
}
// Only index 0 exists, and it is the matrix array.
Int32 ArrayId(const CloneData* cd, Int32 index) {
    return cd && index == 0 ? kMatrixArrayId : 0;
}
Int32 ArrayType(const CloneData* cd, Int32 index) {
    return cd && index == 0 ? cd->setup.arrayType : 0;
}
const void* ArrayById(const CloneData* cd, Int32 id) {
    // An empty matrix list gives null rather than the data pointer of an empty vector.
    if (!cd || id != kMatrixArrayId || cd->setup.matrices.empty()) return nullptr;
    return cd->setup.matrices.data();
}
const CloneFlagArray* FlagArray(const CloneData* cd, Int32 id, Int32) {
    return cd && id == CLONE_FLAGS_ID && cd->setup.hasFlags ? &cd->flagArray : nullptr;
}
void Release(CloneData* cd) {
    // Only owned data is counted and deleted; Release on borrowed data does nothing.
    if (!cd || !cd->owned) return;
    --Current().libraries.liveClones;
    delete cd;
}

// The member order must match CloneLibrary's layout, because the struct is handed out as a raw
// function table.
const CloneLibrary kCloneLibrary = {CloneCount, ArrayId, ArrayType, ArrayById, FlagArray, Release};

}  // namespace

const LibraryFunction* CloneTable() {
    return reinterpret_cast<const LibraryFunction*>(&kCloneLibrary);
}

bool AnswerCloneTag(Node* n, Int32 id, void* data) {
    // Only the clone-data message to a clone tag is answered. With no request, no setup or noData,
    // it still returns true and leaves the request untouched.
    if (n->kind != NodeKind::Tag || n->type != ID_CLONE_TAG || id != MSG_GET_CLONE_DATA)
        return false;
    auto* request = static_cast<CloneDataRequest*>(data);
    LibraryState& libraries = Current().libraries;
    auto it = libraries.clones.find(n->serial);
    if (!request || it == libraries.clones.end() || it->second.noData) return true;
    auto cd = std::make_unique<CloneData>();
    cd->setup = it->second;
    // Built from the copied setup, so the pointer refers to cd's own flags vector and not to the
    // map entry. Empty flags give a null pointer.
    cd->flagArray = {cd->setup.flags.empty() ? nullptr : cd->setup.flags.data(),
                     cd->setup.defaultFlag, static_cast<Int64>(cd->setup.flags.size())};
    cd->owned = cd->setup.owned;
    request->owned = cd->owned ? 1 : 0;
    if (cd->owned) {
        // liveClones counts owned data not yet released, which LiveCloneData reports.
        ++libraries.liveClones;
        request->data = cd.release();
    } else {
        // Borrowed data stays with the tag until the next request.
        static thread_local std::unique_ptr<CloneData> borrowed;
        borrowed = std::move(cd);
        request->data = borrowed.get();
    }
    return true;
}

void SetCloneData(Host& host, BaseTag* tag, const CloneSetup& setup) {
    // The setup is keyed by node serial and replaces any earlier one; a null tag is ignored.
    if (tag) host.State().libraries.clones[AsNode(tag)->serial] = setup;
}

std::int64_t LiveCloneData(Host& host) {
    return host.State().libraries.liveClones;
}

}  // namespace headless
