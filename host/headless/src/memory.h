// SPDX-License-Identifier: MIT
#pragma once
// The host allocator behind the table's memory calls.

#include <cstdint>

namespace headless::memory {

void* Alloc(std::int64_t bytes, bool clear, const char* file, int line);
void* Realloc(void* p, std::int64_t bytes, const char* file, int line);
void Release(void* p);

}  // namespace headless::memory
