// SPDX-License-Identifier: MIT
// brumovis export: the point-cloud object's export button, its save dialog answered by the
// name given.

#include <iostream>

#include "commands.h"
#include "output_file.h"
#include "point_cloud.h"
#include "saving.h"
#include "session.h"

namespace app {

int RunExport(const Options& options, const Arguments& args) {
    const std::string& scene = args.positional[0];
    const std::string& asked = args.positional[1];
    std::string error;
    if (!OutputFile::Guard(asked, {scene}, &error)) return Complain(error), kExitFailed;
    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    headless::Host& host = session.host();
    BaseDocument* doc = OpenScene(host, scene, &error);
    if (!doc) return Complain(error), kExitFailed;
    std::vector<BaseObject*> clouds = PointObjects(host, doc);
    if (clouds.empty()) return Complain(scene + ": no point-cloud object"), kExitFailed;
    std::string written;
    bool saved = ExportAscTo(host, clouds.front(), asked, {scene}, &written, &error);
    session.EndProgress();
    if (!saved) return Complain(error), kExitFailed;
    if (written != asked)
        Complain("note: the export forces the suffix ASC, so " + asked + " became " + written);
    std::cout << "saved " << written << '\n';
    return kExitOk;
}

}  // namespace app
