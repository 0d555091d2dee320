// SPDX-License-Identifier: MIT
#include "object/geo_service.h"

#include "prefs_ids.h"
#include "sdk/container.h"
#include "sdk/plugins.h"

String GeoServiceAddress() {
    // Read only: the preferences page creates its sub-container when it first needs it.
    BaseContainer* world = GetWorldContainerInstance();
    BaseContainer* prefs = world ? world->GetContainerInstance(ID_PREFS_PAGE) : nullptr;
    if (!prefs) return String(kDefaultGeoService);
    return prefs->GetString(PREFS_GEO_SERVICE, String(kDefaultGeoService));
}
