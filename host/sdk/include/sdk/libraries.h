// SPDX-License-Identifier: MIT
#pragma once
// A library looked up by id: its entries are read by byte offset, each only when the
// table is long enough to hold it. A missing library or entry reads as null.

#include <cstring>

#include "api/library_tables.h"
#include "host_access.h"

class HostLibrary {
  public:
    explicit HostLibrary(Int32 id) : table_(Host().generator.library(id, &bytes_)) {}
    Bool Present() const { return table_ != nullptr; }

    // The entry at offset as a function of type Fn, or null.
    template <class Fn>
    Fn Entry(Int32 offset) const {
        if (!table_ || offset < 0 || offset % static_cast<Int32>(sizeof(Fn)) != 0 ||
            static_cast<Int64>(offset) + static_cast<Int64>(sizeof(Fn)) > bytes_)
            return nullptr;
        Fn fn;
        std::memcpy(&fn, static_cast<const char*>(table_) + offset, sizeof fn);
        return fn;
    }

    // Calls the entry at offset when it exists; otherwise answers fallback.
    template <class Fn, class R, class... Args>
    R Call(Int32 offset, R fallback, Args... args) const {
        Fn fn = Entry<Fn>(offset);
        return fn ? fn(args...) : fallback;
    }
    template <class Fn, class... Args>
    void Run(Int32 offset, Args... args) const {
        if (Fn fn = Entry<Fn>(offset)) fn(args...);
    }

  private:
    Int64 bytes_ = 0;
    const void* table_;
};
