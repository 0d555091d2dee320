// SPDX-License-Identifier: MIT
#pragma once
// The host's pseudo-random generator: a 32-bit state, the same sequence on every platform.

#include "api/host_types.h"

class Random {
  public:
    void Init(UInt32 seed) { state_ = seed; }
    // The next value in [0, 1): s <- ((s + 1) x 69069 mod 2^32) with bit 31 cleared.
    Float Get01() {
        state_ = ((state_ + 1u) * 69069u) & 0x7fffffffu;
        return static_cast<Float>(state_) / 2147483649.0;
    }

  private:
    UInt32 state_ = 0;
};
