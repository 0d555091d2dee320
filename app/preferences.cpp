// SPDX-License-Identifier: MIT
#include "preferences.h"

#include "point_cloud.h"

namespace app {
namespace {

// Passed as the node's name in error messages, e.g. "the preferences page has no parameter X".
constexpr char kPageName[] = "the preferences page";

}  // namespace

GeListNode* OpenModulePrefsPage(headless::Host& host) {
    const Int32 id = RegisteredType(host, PluginKind::Preferences, kPrefsPageName);
    return id == 0 ? nullptr : host.OpenPrefsPage(id);
}

bool CheckPreferences(headless::Host& host, GeListNode* page, const Settings& settings,
                      std::string* error) {
    const std::vector<headless::ParameterInfo> described = host.Describe(page);
    // Only the names are checked here; each value is parsed only when it is set.
    for (const auto& [name, value] : settings)
        if (!FindSettable(described, name, error, kPageName)) return false;
    return true;
}

bool SetPreferences(headless::Host& host, GeListNode* page, const Settings& settings,
                    std::string* error) {
    if (!CheckPreferences(host, page, settings, error)) return false;
    // Stops at the first failure, leaving the values already set before it in place.
    for (const auto& [name, value] : settings)
        if (!SetParameterByName(host, page, name, value, error, kPageName)) return false;
    // The host may report a problem with the preference write after the individual sets succeeded;
    // that turns the whole call into a failure.
    if (!host.PreferencesError().empty()) return *error = host.PreferencesError(), false;
    return true;
}

bool SetGeoService(headless::Host& host, const std::string& address, std::string* error) {
    GeListNode* page = OpenModulePrefsPage(host);
    if (!page) return *error = "the module offers no preferences page", false;
    const bool set = SetPreferences(host, page, {{"PREFS_GEO_SERVICE", address}}, error);
    // The page is closed whether or not the value was set.
    host.ClosePrefsPage(page);
    return set;
}

}  // namespace app
