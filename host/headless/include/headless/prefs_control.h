// SPDX-License-Identifier: MIT
#pragma once
// Test control of the preferences file: make the next saves stop part-way, as a crash
// while saving would, leaving the half-written scratch file beside the real one.

#include <cstdint>

namespace headless {

class PrefsFileControl {
  public:
    // Every later save writes at most this many bytes and then gives up. -1 turns it off.
    static void StopSavingAfter(std::int64_t bytes);
    static void Reset() { StopSavingAfter(-1); }
};

}  // namespace headless
