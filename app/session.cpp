// SPDX-License-Identifier: MIT
#include "session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "output_file.h"
#include "point_cloud.h"
#include "preferences.h"
#include "saving.h"
#include "terminal_text.h"

namespace app {

// The executable's path comes from /proc/self/exe, and the module is looked for two folders up
// from it: /opt/b/bin/brumovis gives /opt/b/plugins/brumovis/brumovis.so. When that link cannot be
// read, the relative path is used, which resolves against the working directory.
std::string DefaultModulePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "plugins/brumovis/brumovis.so";
    return (exe.parent_path().parent_path() / "plugins" / "brumovis" / "brumovis.so").string();
}

bool Session::Start(const std::string& modulePath, std::string* error, bool echoConsole) {
    host_ = std::make_unique<headless::Host>();
    // Each console line first clears the progress line, so the line does not land in the middle of
    // the status text.
    if (echoConsole)
        host_->Log().onPrint = [this](const std::string& line) {
            EndProgress();
            std::cerr << Escaped(line) << '\n' << std::flush;
        };
    // The status line is drawn only when standard error is a terminal, because it rewrites itself
    // with a carriage return and an erase-line escape.
    if (isatty(STDERR_FILENO))
        host_->Log().onStatus = [this](const headless::StatusEvent& e) { ShowStatus(e); };
    // The host reads its preferences before any module starts.
    if (!prefsPath_.empty() && !host_->UsePreferencesFile(prefsPath_, prefsReadOnly_, error))
        return false;
    if (!host_->LoadModule(modulePath.empty() ? DefaultModulePath() : modulePath, error))
        return false;
    // Without a preferences file, SetGeoService("") turns the lookup off and records an empty
    // service. With a file, the services it names stay as they are.
    return !prefsPath_.empty() || SetGeoService("", error);
}

void Session::UsePreferences(const std::string& path, bool readOnly) {
    prefsPath_ = path;
    prefsReadOnly_ = readOnly;
}

bool Session::SetGeoService(const std::string& address, std::string* error) {
    geoService_ = address;
    // geoService_ is recorded even when the host refuses the address. The host's reason is kept
    // after the prefix.
    if (app::SetGeoService(*host_, address, error)) return true;
    *error = "the geo lookup cannot be set: " + *error;
    return false;
}

void Session::EndProgress() {
    // The carriage return goes back to the start of the line, and ESC[K erases it to the end.
    if (progressShown_) std::fprintf(stderr, "\r\033[K");
    progressShown_ = false;
}

// One terminal line that the status text and percentage keep rewriting.
void Session::ShowStatus(const headless::StatusEvent& e) {
    const headless::Feedback& f = host_->Log();
    // Spin events leave the line as it was.
    if (e.kind == headless::StatusEvent::Kind::Spin) return;
    std::string line = f.statusText;
    // A percentage is appended only when it is zero or more. For example, "Loading" at 42 shows as
    // "Loading  42%".
    if (f.statusPercent >= 0) line += "  " + std::to_string(f.statusPercent) + "%";
    std::fprintf(stderr, "\r\033[K%s", Escaped(line).c_str());
    // An empty line leaves nothing to clear later.
    progressShown_ = !line.empty();
}

Session::~Session() {
    EndProgress();
}

bool OpenSceneFor(Session& session, const std::string& modulePath, const std::string& scene,
                  const std::string& output, bool needsCloud, SceneOpening* opened) {
    std::string error;
    // The output is checked against the scene before the module is loaded, so a refused output
    // starts nothing. Each step writes its reason into error, and the comma expression complains
    // and then yields false.
    if (!OutputFile::Guard(output, {scene}, &error) || !session.Start(modulePath, &error) ||
        !(opened->doc = OpenScene(session.host(), scene, &error)))
        return Complain(error), false;
    // Point-cloud objects are collected even when none are needed.
    opened->clouds = PointObjects(session.host(), opened->doc);
    if (needsCloud && opened->clouds.empty())
        return Complain(scene + " holds no point-cloud object"), false;
    return true;
}

}  // namespace app
