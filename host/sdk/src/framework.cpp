// SPDX-License-Identifier: MIT
// The module's single entry: keeps the host's table at set-up and forwards start,
// messages and end to the module.

#include <cstdint>

#include "sdk/module_entry.h"
#include "sdk/plugins.h"
#include "sdk/text.h"

const HostTable* g_hostTable = nullptr;

namespace {

String g_pluginPath;

Int32 Dispatch(Int32 action, void* p1, void* p2) {
    switch (action) {
        case C4DPL_INIT_SYS: {
            const auto* table = static_cast<const HostTable*>(p1);
            if (!table || table->apiVersion < kHostApiVersion) return -1;
            g_hostTable = table;
            g_pluginPath = String(static_cast<const char*>(p2));
            return 1;
        }
        case C4DPL_INIT:
            return ModuleStart() ? 1 : -1;
        case C4DPL_MESSAGE:
            return ModuleMessage(static_cast<Int32>(reinterpret_cast<std::intptr_t>(p1)), p2) ? 1
                                                                                              : -1;
        case C4DPL_END:
            ModuleEnd();
            Host().plugin.freeResource();
            g_pluginPath = String();
            return 1;
        default:
            return 0;
    }
}

}  // namespace

Filename GeGetPluginPath() {
    return Filename(g_pluginPath);
}

// Nothing thrown inside the module (a refused allocation in its global new, above all) may
// reach the host: a failed start or message answers -1, a failed end still ends.
extern "C" __attribute__((visibility("default"))) Int32 c4d_main(Int32 action, void* p1, void* p2,
                                                                 void*) {
    try {
        return Dispatch(action, p1, p2);
    } catch (...) {
        return action == C4DPL_END ? 1 : -1;
    }
}
