// SPDX-License-Identifier: MIT
#include "object/draw/draw_passes.h"

#include "sdk/libraries.h"

// Every early return below leaves count_ at its initial 0, so nothing is drawn, except for a
// parentless object, which gets exactly one plain pass.
DrawPasses::DrawPasses(BaseObject* op, const Matrix& objectMatrix) : plain_(objectMatrix) {
    BaseObject* parent = op->GetUp();
    if (!parent) {
        count_ = 1;
        return;
    }
    BaseTag* tag = parent->GetTag(ID_CLONE_TAG);
    // A parent without a clone tag gives no pass at all.
    if (!tag) return;
    library_ = FindLibrary<CloneLibrary>(ID_CLONE_LIBRARY);
    // Without the library nothing can say where the clones are: nothing is drawn.
    if (!library_) return;
    tag->Message(MSG_GET_CLONE_DATA, &request_);
    const CloneData* cd = request_.data;
    if (!cd) return;
    Int32 count = library_->count(cd);
    if (count <= 0 || library_->arrayType(cd, 0) != CLONE_MATRIX_TYPE) return;
    clones_ = static_cast<const Matrix*>(library_->arrayById(cd, library_->arrayId(cd, 0)));
    if (!clones_) return;
    flags_ = library_->flagArray(cd, CLONE_FLAGS_ID, 0);
    parent_ = parent->GetMg();
    // Set only after every check has passed, so a partly read clone setup never yields passes.
    count_ = count;
}

DrawPasses::~DrawPasses() {
    // request_ starts with null data, so a constructor that returned before asking the tag
    // releases nothing.
    if (library_ && request_.owned && request_.data) library_->release(request_.data);
}
