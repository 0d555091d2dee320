// SPDX-License-Identifier: MIT
#pragma once
// DrawPasses: where one viewport draw puts the points, once in the object's own place or
// once per visible clone of a cloning parent.

#include "api/clone_library.h"
#include "sdk/maths.h"
#include "sdk/nodes.h"

// The draw passes: one plain pass without a parent, else one per clone matrix of the
// parent's clone data (flags deciding which show), none without usable clone data.
class DrawPasses {
  public:
    DrawPasses(BaseObject* op, const Matrix& objectMatrix);
    ~DrawPasses();
    DrawPasses(const DrawPasses&) = delete;
    DrawPasses& operator=(const DrawPasses&) = delete;

    Int32 Count() const { return count_; }
    bool Shows(Int32 i) const {
        if (!flags_) return true;
        Int32 flag = i < flags_->count && flags_->flags ? flags_->flags[i] : flags_->defaultFlag;
        return (flag & 1) != 0;
    }
    // The clone's matrix after the parent's.
    Matrix PassMatrix(Int32 i) const { return (clones_ ? clones_[i] : plain_) * parent_; }

  private:
    Matrix plain_;
    Matrix parent_;  // identity for a plain pass
    const CloneLibrary* library_ = nullptr;
    CloneDataRequest request_{nullptr, 0, 0};
    const Matrix* clones_ = nullptr;
    const CloneFlagArray* flags_ = nullptr;
    Int32 count_ = 0;
};
