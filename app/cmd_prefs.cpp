// SPDX-License-Identifier: MIT
// brumovis prefs and brumovis check-update: the module's page in the preferences window,
// its values read and set by their description symbols, and its update-check button.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "parameters.h"
#include "point_cloud.h"
#include "session.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr Int32 kPrefsPageId = 1037080;
constexpr char kPageName[] = "the preferences page";
constexpr char kCheckButton[] = "PREFS_CHECK_UPDATE";
constexpr char kReferenceSetting[] = "PREFS_ORDER_REFERENCE";
constexpr char kUpdateServiceSetting[] = "PREFS_UPDATE_SERVICE";

struct PrefsArgs {
    std::string file;
    std::vector<std::pair<std::string, std::string>> settings;  // NAME, VALUE
    std::optional<bool> answer;                                 // check-update: --yes / --no
};

// <config folder>/brumovis/preferences, the folder made (private) when missing.
bool DefaultPrefsFile(std::string* path, std::string* error) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    fs::path base;
    if (config && config[0] == '/')
        base = config;
    else if (home && home[0])
        base = fs::path(home) / ".config";
    else
        return *error =
                   "no configuration folder: set HOME or XDG_CONFIG_HOME, or give --prefs FILE",
               false;
    fs::path folder = base / "brumovis";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return *error = folder.string() + ": cannot be made (" + ec.message() + ")", false;
    ::chmod(folder.c_str(), 0700);
    *path = (folder / "preferences").string();
    return true;
}

// Options shared by both commands; check says whether the check-update ones are allowed.
bool ParsePrefsArgs(const std::vector<std::string>& args, bool check, PrefsArgs* out,
                    std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue =
            a == "--prefs" || a == "--set" || (check && (a == "--address" || a == "--reference"));
        if (takesValue && i + 1 == args.size()) return *error = a + " needs a value", false;
        if (a == "--prefs") {
            out->file = args[++i];
        } else if (a == "--set" && !check) {
            const std::string& s = args[++i];
            size_t eq = s.find('=');
            if (eq == std::string::npos || eq == 0) return *error = "--set takes NAME=VALUE", false;
            out->settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--address" && check) {
            out->settings.emplace_back(kUpdateServiceSetting, args[++i]);
        } else if (a == "--reference" && check) {
            out->settings.emplace_back(kReferenceSetting, args[++i]);
        } else if ((a == "--yes" || a == "--no") && check) {
            if (out->answer) return *error = "give --yes or --no once", false;
            out->answer = a == "--yes";
        } else {
            return *error = "unknown argument " + a, false;
        }
    }
    return out->file.empty() ? DefaultPrefsFile(&out->file, error) : true;
}

const headless::ParameterInfo* FindParameter(const std::vector<headless::ParameterInfo>& described,
                                             const std::string& symbol) {
    for (const headless::ParameterInfo& p : described)
        if (p.ident == symbol) return &p;
    return nullptr;
}

// The page's values by symbol; a secret shows only whether it is set.
void PrintPage(headless::Host& host, GeListNode* page) {
    for (const headless::ParameterInfo& p : host.Describe(page)) {
        headless::ParameterValue value;
        if (p.type == "BUTTON" || !host.ReadParameter(page, p.id, &value)) continue;
        if (p.secret)
            std::cout << "  " << p.ident << ": " << (value.text.empty() ? "not set" : "set")
                      << '\n';
        else
            std::cout << "  " << p.ident << " = \"" << value.text << "\"\n";
    }
}

// All or nothing: an unknown name changes none of the settings.
bool ApplySettings(headless::Host& host, GeListNode* page, const PrefsArgs& args) {
    std::string error;
    auto described = host.Describe(page);
    for (const auto& setting : args.settings)
        if (!FindParameter(described, setting.first))
            return Complain(std::string(kPageName) + " has no parameter " + setting.first), false;
    for (const auto& [name, value] : args.settings)
        if (!SetParameterByName(host, page, name, value, &error, kPageName))
            return Complain(error), false;
    if (!host.PreferencesError().empty()) return Complain(host.PreferencesError()), false;
    return true;
}

// Parses the arguments, loads the module with the preferences file (check-update keeps it
// as it was), opens the module's page and applies the settings given; null after a complaint.
GeListNode* OpenPage(Session& session, const Options& options, const std::vector<std::string>& args,
                     bool check, PrefsArgs* prefs) {
    std::string error;
    if (!ParsePrefsArgs(args, check, prefs, &error)) return Complain(error), nullptr;
    session.UsePreferences(prefs->file, check);
    if (!session.Start(options.modulePath, &error)) return Complain(error), nullptr;
    GeListNode* page = session.host().OpenPrefsPage(kPrefsPageId);
    if (!page) return Complain("the module offers no preferences page"), nullptr;
    return ApplySettings(session.host(), page, *prefs) ? page : nullptr;
}

}  // namespace

int RunPrefs(const Options& options, const std::vector<std::string>& args) {
    PrefsArgs prefs;
    Session session;
    GeListNode* page = OpenPage(session, options, args, false, &prefs);
    if (!page) return 1;
    headless::Host& host = session.host();
    std::cout << "preferences " << prefs.file << '\n';
    PrintPage(host, page);
    host.ClosePrefsPage(page);
    return host.PreferencesError().empty() ? 0 : (Complain(host.PreferencesError()), 1);
}

int RunCheckUpdate(const Options& options, const std::vector<std::string>& args) {
    PrefsArgs prefs;
    Session session;
    // --address and --reference hold for this run only: nothing is written back.
    GeListNode* page = OpenPage(session, options, args, true, &prefs);
    if (!page) return 1;
    headless::Host& host = session.host();
    const auto described = host.Describe(page);
    const headless::ParameterInfo* button = FindParameter(described, kCheckButton);
    if (!button) return Complain("the preferences page has no update check"), 1;
    int shown = 0;
    if (prefs.answer) host.Log().questionAnswers.push_back(*prefs.answer);
    host.Log().onDialog = [&shown](const std::string& text, std::optional<bool> answer) {
        ++shown;
        std::cout << (answer ? "question: " : "message: ") << text << '\n';
        if (answer) std::cout << "answer: " << (*answer ? "yes" : "no") << '\n';
    };
    host.PressButton(page, button->id);
    host.ClosePrefsPage(page);
    if (shown == 0)
        std::cout
            << "nothing to show: no order reference is set, or the update service gave no answer\n";
    return shown == 0 ? 1 : 0;
}

}  // namespace app
