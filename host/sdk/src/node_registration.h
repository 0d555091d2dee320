// SPDX-License-Identifier: MIT
#pragma once
// The registration every node plug-in kind shares: one record handed to the host.

#include "sdk/host_access.h"
#include "sdk/text.h"

// description: the resource name, or null for none; value1 and value2 as the kind reads them.
inline Bool RegisterNodePlugin(PluginKind kind, Int32 id, const String& name, Int32 info,
                               NodeAllocator allocator, const char* description, Int32 value1,
                               Int32 value2 = 0, BaseBitmap* icon = nullptr) {
    PluginRegistration r;
    r.kind = kind;
    r.id = id;
    r.name = name.c_str();
    r.info = info;
    r.allocator = allocator;
    r.description = description;
    r.icon = icon;
    r.value1 = value1;
    r.value2 = value2;
    return Host().plugin.registerPlugin(&r);
}
