// SPDX-License-Identifier: MIT
#pragma once
// The module's page in the host's preferences window, as a person finds it there: by its
// registered name, its values read and set by their description symbols.

#include <string>

#include "headless/host.h"
#include "parameters.h"

namespace app {

// The page's name in the host's list of preference pages.
inline constexpr char kPrefsPageName[] = "Brumovis";

// The module's preferences page, opened; null when the module offers none. Close it with
// host.ClosePrefsPage.
GeListNode* OpenModulePrefsPage(headless::Host& host);

// Whether every name is one the page lets a person set; false with the reason for the first
// that is not.
bool CheckPreferences(headless::Host& host, GeListNode* page, const Settings& settings,
                      std::string* error);
// Sets the page's values by name, all or none: every name is checked before any is set
// (each set is a preference write, which the host saves).
bool SetPreferences(headless::Host& host, GeListNode* page, const Settings& settings,
                    std::string* error);

// The preference that says where the geo lookup asks; empty turns it off.
bool SetGeoService(headless::Host& host, const std::string& address, std::string* error);

}  // namespace app
