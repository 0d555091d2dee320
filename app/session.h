// SPDX-License-Identifier: MIT
#pragma once
// A brumovis run: a headless host with the module loaded, console lines on standard error
// (standard output carries only the command's results) and the status bar as a progress line
// on the terminal.

#include <memory>
#include <string>
#include <vector>

#include "headless/host.h"

namespace app {

class Session {
  public:
    // Loads the module from path (empty: the one beside this program). Without a preferences
    // file the geo lookup is off until SetGeoService names a service: nothing leaves this
    // machine by default. Console and status lines show control characters escaped.
    // echoConsole false keeps the console lines in host().Log().console only.
    bool Start(const std::string& modulePath, std::string* error, bool echoConsole = true);
    // Before Start: the world preferences live in this file (see Host::UsePreferencesFile),
    // and the services are the ones it names.
    void UsePreferences(const std::string& path, bool readOnly);
    headless::Host& host() { return *host_; }
    ~Session();

    bool SetGeoService(const std::string& address, std::string* error);
    const std::string& GeoService() const { return geoService_; }
    // Clears the progress line, so that what follows starts on a line of its own.
    void EndProgress();

  private:
    void ShowStatus(const headless::StatusEvent& e);
    std::unique_ptr<headless::Host> host_;
    bool progressShown_ = false;
    std::string geoService_;
    std::string prefsPath_;
    bool prefsReadOnly_ = false;
};

// The module built beside this program: <exe dir>/../plugins/brumovis/brumovis.so.
std::string DefaultModulePath();

// A scene opened for a command that writes a file from it, with its point-cloud objects.
struct SceneOpening {
    BaseDocument* doc = nullptr;
    std::vector<BaseObject*> clouds;  // depth first
};

// The opening that export, record, view and render share: the output checked against the
// scene, the module started in session and the scene opened; with needsCloud a scene without
// a point-cloud object is refused. False once the reason is on standard error.
bool OpenSceneFor(Session& session, const std::string& modulePath, const std::string& scene,
                  const std::string& output, bool needsCloud, SceneOpening* opened);

}  // namespace app
