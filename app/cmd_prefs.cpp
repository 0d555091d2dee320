// SPDX-License-Identifier: MIT
// brumovis prefs and brumovis check-update: the module's page in the preferences window,
// its values read and set by their description symbols, and its update-check button.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "output_file.h"
#include "parameters.h"
#include "preferences.h"
#include "session.h"
#include "terminal_text.h"
#include "update_verdict.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr char kCheckButton[] = "PREFS_CHECK_UPDATE";
constexpr char kReferenceSetting[] = "PREFS_ORDER_REFERENCE";
constexpr char kUpdateServiceSetting[] = "PREFS_UPDATE_SERVICE";

// <config folder>/brumovis/preferences; the folder is made (private) only for a run that
// writes the file.
bool DefaultPrefsFile(bool writing, std::string* path, std::string* error) {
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
    *path = (folder / "preferences").string();
    if (!writing) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return *error = folder.string() + ": cannot be made (" + ec.message() + ")", false;
    ::chmod(folder.c_str(), 0700);
    return true;
}

const headless::ParameterInfo* FindParameter(const std::vector<headless::ParameterInfo>& described,
                                             const std::string& symbol) {
    for (const headless::ParameterInfo& p : described)
        if (p.ident == symbol) return &p;
    return nullptr;
}

// The text the page shows in a field, or empty.
std::string PageText(headless::Host& host, GeListNode* page, const std::string& symbol) {
    const auto described = host.Describe(page);
    const headless::ParameterInfo* p = FindParameter(described, symbol);
    headless::ParameterValue value;
    return p && host.ReadParameter(page, p->id, &value) ? value.text : std::string();
}

// The page's values by symbol; a secret shows only whether it is set.
void PrintPage(headless::Host& host, GeListNode* page) {
    for (const headless::ParameterInfo& p : host.Describe(page)) {
        headless::ParameterValue value;
        if (p.type == "BUTTON" || !host.ReadParameter(page, p.id, &value)) continue;
        if (p.secret)
            std::cout << "  " << Escaped(p.ident) << ": "
                      << (value.text.empty() ? "not set" : "set") << '\n';
        else
            std::cout << "  " << Escaped(p.ident) << " = \"" << Escaped(value.text) << "\"\n";
    }
}

// Loads the module with the preferences file (kept as it was unless writing), opens the
// module's page and applies the settings; null after a complaint.
GeListNode* OpenPage(Session& session, const Options& options, const std::string& file,
                     bool writing, const Settings& settings) {
    std::string error;
    session.UsePreferences(file, !writing);
    if (!session.Start(options.modulePath, &error)) return Complain(error), nullptr;
    GeListNode* page = OpenModulePrefsPage(session.host());
    if (!page) return Complain("the module offers no preferences page"), nullptr;
    if (SetPreferences(session.host(), page, settings, &error)) return page;
    session.host().ClosePrefsPage(page);
    Complain(error);
    return nullptr;
}

}  // namespace

int RunPrefs(const Options& options, const Arguments& args) {
    const Settings settings = SplitSettings(args.Values("--set"));
    const bool writing = !settings.empty();
    const bool defaultFile = args.Value("--prefs").empty();
    std::string file = args.Value("--prefs"), error;
    if (defaultFile && !DefaultPrefsFile(false, &file, &error)) return Complain(error), kExitFailed;
    // Refused before the module loads, unless it is the configuration folder that is missing:
    // that is made only once the settings are known to be good.
    std::error_code ec;
    const bool folderMissing = defaultFile && !fs::exists(fs::path(file).parent_path(), ec);
    if (writing && !folderMissing && !OutputFile::Check(file, &error))
        return Complain(error), kExitFailed;
    // The host saves the file through a scratch file of its own, which a signal must not
    // leave behind, and a change once saved is reported, not lost to a signal's exit: a
    // signal during the run has no effect.
    std::optional<SignalsIgnored> uninterrupted;
    if (writing) uninterrupted.emplace();
    Session session;
    GeListNode* page = OpenPage(session, options, file, writing, {});
    if (!page) return kExitFailed;
    headless::Host& host = session.host();
    if (writing &&
        (!CheckPreferences(host, page, settings, &error) ||
         (defaultFile && !DefaultPrefsFile(true, &file, &error)) ||
         !OutputFile::Check(file, &error) || !SetPreferences(host, page, settings, &error))) {
        host.ClosePrefsPage(page);
        return Complain(error), kExitFailed;
    }
    std::cout << "preferences " << Escaped(file) << '\n';
    PrintPage(host, page);
    host.ClosePrefsPage(page);
    if (!host.PreferencesError().empty()) return Complain(host.PreferencesError()), kExitFailed;
    return kExitOk;
}

int RunCheckUpdate(const Options& options, const Arguments& args) {
    std::string file = args.Value("--prefs"), error;
    if (file.empty() && !DefaultPrefsFile(false, &file, &error))
        return Complain(error), kExitFailed;
    // --address and --reference hold for this run only: the file is not written.
    Settings settings;
    for (const auto& [name, value] : args.given) {
        if (name == "--address") settings.emplace_back(kUpdateServiceSetting, value);
        if (name == "--reference") settings.emplace_back(kReferenceSetting, value);
    }
    Session session;
    GeListNode* page = OpenPage(session, options, file, false, settings);
    if (!page) return kExitFailed;
    headless::Host& host = session.host();
    const auto described = host.Describe(page);
    const headless::ParameterInfo* button = FindParameter(described, kCheckButton);
    if (!button) return Complain("the preferences page has no update check"), kExitFailed;
    CheckPress press;
    press.address = PageText(host, page, kUpdateServiceSetting);
    press.referenceSet = !PageText(host, page, kReferenceSetting).empty();

    CheckDialogs dialogs;
    host.Log().questionAnswers.push_back(args.Has("--yes"));
    host.Log().onDialog = [&dialogs](const std::string& text, std::optional<bool> answer) {
        dialogs.Add(text, answer);
    };
    const auto pressed = std::chrono::steady_clock::now();
    host.PressButton(page, button->id);
    press.spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pressed);
    host.ClosePrefsPage(page);
    const std::string failure = WhyCheckFailed(press, dialogs);
    // A check that failed puts nothing on standard output: its dialogs go beside the reason.
    std::ostream& shown = failure.empty() ? std::cout : std::cerr;
    for (const std::string& line : dialogs.Lines(!failure.empty())) shown << line << '\n';
    if (!failure.empty()) return Complain(failure), kExitFailed;
    return kExitOk;
}

}  // namespace app
