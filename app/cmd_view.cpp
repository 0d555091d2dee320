// SPDX-License-Identifier: MIT
// brumovis view: draws the point-cloud objects of a scene in a headless GL view, from the
// scene's camera or from one that frames the objects, and writes the view as a PNG.

#include <iostream>

#include "commands.h"
#include "parameters.h"
#include "point_cloud.h"
#include "session.h"
#include "terminal_text.h"
#include "view_image.h"

namespace app {
namespace {

// "NAME: S of T points shown", from the texts the object wrote in its draw; an object that
// wrote none draws no points, and its line says why.
std::string ShownLine(headless::Host& host, BaseObject* op) {
    const std::string name = Escaped(host.NodeName(op));
    const std::string shown = TextParameterByName(host, op, "PCLOUD_INFO_SHOWN");
    const std::string total = TextParameterByName(host, op, "PCLOUD_INFO_TOTAL");
    if (!shown.empty() && !total.empty())
        return name + ": " + Escaped(shown) + " of " + Escaped(total) + " points shown";
    std::string why;
    return name + ": no points shown: " + (ShownTotals(host, op, &why) ? "it holds none" : why);
}

}  // namespace

int RunView(const Options& options, const Arguments& args) {
    const std::string& scene = args.positional[0];
    const std::string image = args.Value("-o");
    int width = 640, height = 480;
    if (args.Has("--size")) ParseImageSize(args.Value("--size"), &width, &height);
    Session session;
    SceneOpening opened;
    if (!OpenSceneFor(session, options.modulePath, scene, image, false, &opened))
        return kExitFailed;
    headless::Host& host = session.host();
    std::string error;
    const Settings settings = SplitSettings(args.Values("--set"));
    for (BaseObject* op : opened.clouds)
        for (const auto& [name, value] : settings)
            if (!SetParameterByName(host, op, name, value, &error))
                return Complain("--set " + name + "=" + value + ": " + error), kExitFailed;

    ViewImage drawn;
    if (!WriteViewImage(host, opened.doc, image, width, height, &drawn, &error))
        return Complain(error), kExitFailed;
    std::cout << "wrote " << Escaped(image) << " (" << width << " x " << height << ")\n";
    for (BaseObject* op : opened.clouds) std::cout << ShownLine(host, op) << '\n';
    if (drawn.boxOnScreen)
        std::cout << "objects' box on screen: x " << drawn.x0 << " to " << drawn.x1 << ", y "
                  << drawn.y0 << " to " << drawn.y1 << '\n';
    return kExitOk;
}

}  // namespace app
