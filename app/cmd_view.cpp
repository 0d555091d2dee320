// SPDX-License-Identifier: MIT
// brumovis view: draws the point-cloud objects of a scene in a headless GL view, from the
// scene's camera or from one that frames the objects, and writes the view as a PNG.

#include <charconv>
#include <iostream>

#include "commands.h"
#include "parameters.h"
#include "point_cloud.h"
#include "session.h"
#include "view_image.h"

namespace app {
namespace {

struct ViewArgs {
    std::string scene;
    std::string image;
    int width = 640;
    int height = 480;
    std::vector<std::pair<std::string, std::string>> settings;  // NAME, VALUE
};

constexpr char kViewUsage[] =
    "usage: brumovis view SCENE -o VIEW.png [--size WxH] [--set NAME=VALUE ...]";
bool ParseViewArgs(const std::vector<std::string>& args, ViewArgs* out, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "-o" || a == "--size" || a == "--set";
        if (takesValue && i + 1 == args.size()) return *error = a + " needs a value", false;
        if (a == "-o") {
            out->image = args[++i];
        } else if (a == "--size") {
            if (!ParseImageSize(args[++i], &out->width, &out->height))
                return *error = kImageSizeRule + (", not " + args[i]), false;
        } else if (a == "--set") {
            if (!AddSetting(args[++i], &out->settings, error)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            return *error = "unknown option " + a, false;
        } else if (out->scene.empty()) {
            out->scene = a;
        } else {
            return *error = kViewUsage, false;
        }
    }
    if (out->scene.empty() || out->image.empty()) return *error = kViewUsage, false;
    return true;
}

}  // namespace

int RunView(const Options& options, const std::vector<std::string>& args) {
    ViewArgs view;
    std::string error;
    if (!ParseViewArgs(args, &view, &error)) return Complain(error), 1;
    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), 1;
    headless::Host& host = session.host();
    BaseDocument* doc = host.LoadScene(view.scene, &error);
    if (!doc) return Complain(error), 1;
    std::vector<BaseObject*> clouds = PointObjects(host, doc);
    for (BaseObject* op : clouds)
        for (const auto& [name, value] : view.settings)
            if (!SetParameterByName(host, op, name, value, &error)) return Complain(error), 1;

    ViewImage drawn;
    if (!WriteViewImage(host, doc, view.image, view.width, view.height, &drawn, &error))
        return Complain(error), 1;
    std::cout << "wrote " << view.image << " (" << view.width << " x " << view.height << ")\n";
    for (BaseObject* op : clouds)
        std::cout << host.NodeName(op) << ": " << TextParameterByName(host, op, "PCLOUD_INFO_SHOWN")
                  << " of " << TextParameterByName(host, op, "PCLOUD_INFO_TOTAL")
                  << " points shown\n";
    if (drawn.boxOnScreen)
        std::cout << "objects' box on screen: x " << drawn.x0 << " to " << drawn.x1 << ", y "
                  << drawn.y0 << " to " << drawn.y1 << '\n';
    return 0;
}

}  // namespace app
