// SPDX-License-Identifier: MIT
// brumovis export: the point-cloud object's export button, its save dialog answered by the
// name given.

#include <iostream>

#include "commands.h"
#include "saving.h"
#include "session.h"
#include "terminal_text.h"

namespace app {

int RunExport(const Options& options, const Arguments& args) {
    const std::string& scene = args.positional[0];
    const std::string& asked = args.positional[1];
    Session session;
    SceneOpening opened;
    if (!OpenSceneFor(session, options.modulePath, scene, asked, true, &opened)) return kExitFailed;
    std::string written, error;
    bool saved =
        ExportAscTo(session.host(), opened.clouds.front(), asked, {scene}, &written, &error);
    session.EndProgress();
    if (!saved) return Complain(error), kExitFailed;
    if (written != asked)
        Complain("note: the export forces the suffix ASC, so " + asked + " became " + written);
    std::cout << "saved " << Escaped(written) << '\n';
    return kExitOk;
}

}  // namespace app
