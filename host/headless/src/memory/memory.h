// SPDX-License-Identifier: MIT
#pragma once
// The host allocator behind the table's memory calls.

#include <cstdint>

#include "api/host_table.h"

namespace headless::memory {

void* Alloc(std::int64_t bytes, bool clear, const char* file, int line);
void* Realloc(void* p, std::int64_t bytes, const char* file, int line);
void Release(void* p);

// Whether the process runs under an address-space limit (ulimit -v).
bool UnderAddressLimit();
// Every thread that allocates gets a malloc arena of its own, which reserves 64 MB of address
// space up front; the module's decode workers alone would then take a gigabyte. Under an
// address-space limit every thread shares the main one, so the limit is spent on data: a
// second arena's reservation may not fit where the data would.
void ShareArenasUnderAddressLimit();

}  // namespace headless::memory

namespace headless {

// The table's memory calls: the allocator above.
HostMemoryApi MemoryApi();

}  // namespace headless
