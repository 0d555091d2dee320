// SPDX-License-Identifier: MIT
#include "service_address.h"

#include "prefs_ids.h"
#include "sdk/container.h"
#include "sdk/plugins.h"

String ServiceAddress(Int32 entry, const char* fallback) {
    // Read only: the preferences page creates its sub-container when it first needs it.
    BaseContainer* world = GetWorldContainerInstance();
    BaseContainer* prefs = world ? world->GetContainerInstance(ID_PREFS_PAGE) : nullptr;
    if (!prefs) return String(fallback);
    return prefs->GetString(entry, String(fallback));
}
