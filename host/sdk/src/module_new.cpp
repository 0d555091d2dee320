// SPDX-License-Identifier: MIT
// The module's global new and delete take host memory. Linked only into the module's
// shared library, where the version script keeps them local, so they never replace the
// host's own operators.

#include <new>

#include "sdk/memory.h"

void* operator new(size_t bytes) {
    void* p = ModuleGlobalAlloc(static_cast<Int64>(bytes));
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t bytes) {
    return operator new(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return ModuleGlobalAlloc(static_cast<Int64>(bytes));
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return ModuleGlobalAlloc(static_cast<Int64>(bytes));
}
void operator delete(void* p) noexcept {
    ModuleGlobalFree(p);
}
void operator delete[](void* p) noexcept {
    ModuleGlobalFree(p);
}
void operator delete(void* p, size_t) noexcept {
    ModuleGlobalFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    ModuleGlobalFree(p);
}
