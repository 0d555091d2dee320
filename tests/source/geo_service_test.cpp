// SPDX-License-Identifier: MIT
// The geometry service's address in the world preferences.

#include "object/loading/geo_service.h"

#include <gtest/gtest.h>

#include "module_host.h"
#include "prefs_ids.h"
#include "sdk/container.h"

namespace {

using GeoServiceTest = ModuleHostTest;

// With nothing stored, the public https address is given. A page with other entries, or with an
// Int32 under PREFS_GEO_SERVICE, still gives kDefaultGeoService: only a string stored there
// replaces it.
TEST_F(GeoServiceTest, PublicHttpsServiceUnlessOneIsStored) {
    EXPECT_STREQ(GeoServiceAddress().c_str(), "https://utility.arcgisonline.com");
    AutoContainer prefs;
    prefs->SetString(1002, "1.44");  // the page's own entries leave the default in place
    host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
    EXPECT_STREQ(GeoServiceAddress().c_str(), kDefaultGeoService);
    host->WorldPreferences()->GetContainerInstance(ID_PREFS_PAGE)->SetInt32(PREFS_GEO_SERVICE, 7);
    EXPECT_STREQ(GeoServiceAddress().c_str(), kDefaultGeoService);
}

// A stored string is given exactly, the empty one included.
TEST_F(GeoServiceTest, StoredAddressWinsAndEmptyTurnsTheLookupOff) {
    for (const char* stored : {"http://127.0.0.1:8080", ""}) {
        AutoContainer prefs;
        prefs->SetString(PREFS_GEO_SERVICE, stored);
        host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
        EXPECT_STREQ(GeoServiceAddress().c_str(), stored);
    }
}

// Reading the address leaves the page's sub-container absent rather than creating it.
TEST_F(GeoServiceTest, LookingDoesNotCreateTheSubContainer) {
    GeoServiceAddress();
    EXPECT_EQ(host->WorldPreferences()->GetContainerInstance(ID_PREFS_PAGE), nullptr);
}

}  // namespace
