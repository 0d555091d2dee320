// SPDX-License-Identifier: MIT
#pragma once
// HostBlock: one block of host memory, released when the holder goes. A refusal of the
// module's global new throws, and a block held in a plain pointer across it would be lost.

#include "sdk/memory.h"

template <class T>
class HostBlock {
  public:
    explicit HostBlock(T* block = nullptr) : block_(block) {}
    ~HostBlock() { HostFree(block_); }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    T* Get() const { return block_; }
    // Hands the block to the caller, who releases it with HostFree.
    T* Release() {
        T* block = block_;
        block_ = nullptr;
        return block;
    }

  private:
    T* block_;
};
