// SPDX-License-Identifier: MIT
#pragma once
// Host libraries reached by id: their function tables, or null when the host lacks one.

#include "host_access.h"

template <class Table>
const Table* FindLibrary(Int32 id) {
    return static_cast<const Table*>(Host().library.find(id, static_cast<Int64>(sizeof(Table))));
}
