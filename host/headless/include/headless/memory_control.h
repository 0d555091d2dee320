// SPDX-License-Identifier: MIT
#pragma once
// The host allocator's test controls: refuse chosen allocations, and list the live ones
// with their tags (source file name and line). RefusalWatch tells a step that failed whether
// memory was what it lacked.

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

struct LiveAllocation {
    std::string file;
    int line = 0;
    std::int64_t bytes = 0;
};

class MemoryControl {
  public:
    // Refuse the n-th tagged allocation or reallocation from now on (1 = the next one).
    // The module's global new (tag "global") is counted only with countGlobal.
    void FailNth(std::int64_t n, bool countGlobal = false);
    // Refuse every allocation and reallocation that names this source and line.
    void FailTag(const std::string& file, int line);
    // Refuse every request above this many bytes (0: no limit).
    void SetLimit(std::int64_t bytes);
    // Refuse requests of 0 bytes, as some hosts do.
    void RefuseZeroBytes(bool refuse);
    void Reset();  // clears every refusal rule

    std::vector<LiveAllocation> Live() const;
    // Live allocations with this tag.
    std::vector<LiveAllocation> Live(const std::string& file, int line) const;
    // Requests refused since the last Reset: by a rule above, or for want of memory.
    std::int64_t RefusedCount() const;
    std::int64_t LiveBytes() const;
};

// Whether the host allocator refused a request, on any thread, while it lived.
class RefusalWatch {
  public:
    RefusalWatch() : before_(MemoryControl().RefusedCount()) {}
    bool Refused() const { return MemoryControl().RefusedCount() != before_; }

  private:
    std::int64_t before_;
};

}  // namespace headless
