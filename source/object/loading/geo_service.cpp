// SPDX-License-Identifier: MIT
#include "object/loading/geo_service.h"

#include "prefs_ids.h"
#include "service_address.h"

// This passes the module's preference ID and the public default to ServiceAddress.
String GeoServiceAddress() {
    return ServiceAddress(PREFS_GEO_SERVICE, kDefaultGeoService);
}
