// SPDX-License-Identifier: MIT
// brumovis load and brumovis export: the point-cloud object's own buttons, pressed with the
// file dialog answered by the paths given.

#include <filesystem>
#include <iostream>

#include "commands.h"
#include "point_cloud.h"
#include "session.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct LoadArgs {
    std::vector<std::string> inputs;
    std::string scene;
    std::vector<std::pair<std::string, std::string>> settings;  // NAME, VALUE
    bool voxel = false;  // create the object as the menu does, with its voxel effect
};

constexpr char kLoadUsage[] =
    "usage: brumovis load FILE_OR_FOLDER... -o SCENE [--set NAME=VALUE ...] [--voxel]";

bool ParseLoadArgs(const std::vector<std::string>& args, LoadArgs* out, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "-o" || a == "--set") && i + 1 == args.size())
            return *error = a + " needs a value", false;
        if (a == "-o") {
            out->scene = args[++i];
        } else if (a == "--set") {
            const std::string& s = args[++i];
            size_t eq = s.find('=');
            if (eq == std::string::npos || eq == 0)
                return *error = "--set takes NAME=VALUE, not " + s, false;
            out->settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--voxel") {
            out->voxel = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return *error = "unknown option " + a, false;
        } else {
            out->inputs.push_back(a);
        }
    }
    if (out->inputs.empty() || out->scene.empty()) return *error = kLoadUsage, false;
    return true;
}

std::string SuffixOf(const fs::path& p) {
    std::string ext = p.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// Names the entries of a folder that its folder command passes over.
void ReportSkippedEntries(const fs::path& folder) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::error_code ec2;
        if (e.is_directory(ec2))
            std::cout << "skipped " << e.path().string()
                      << ": a sub-folder (folders are not entered)\n";
        else if (!LoadableSuffix(SuffixOf(e.path())))
            std::cout << "skipped " << e.path().string() << ": unknown suffix \""
                      << SuffixOf(e.path()) << "\"\n";
    }
    if (ec)
        std::cout << "skipped " << folder.string() << ": cannot be listed (" << ec.message()
                  << ")\n";
}

// Presses the button that loads path; false when the path gave no points.
bool LoadOne(headless::Host& host, BaseDocument* doc, BaseObject* op, const std::string& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        return std::cout << "skipped " << path << ": no such file or folder\n", false;
    bool folder = fs::is_directory(status);
    if (folder)
        ReportSkippedEntries(path);
    else if (!LoadableSuffix(SuffixOf(path)))
        return std::cout << "skipped " << path << ": unknown suffix \"" << SuffixOf(path) << "\"\n",
               false;
    host.Log().fileAnswers.push_back(path);
    size_t groupsBefore = host.UndoGroups(doc).size();
    host.PressButton(op, folder ? kLoadFolderButton : kLoadFileButton);
    // Each command keeps one undo group, which holds a step once a file gave points.
    auto groups = host.UndoGroups(doc);
    bool loaded = groups.size() > groupsBefore && !groups.back().steps.empty();
    if (!loaded)
        std::cout << "no points from " << path
                  << (folder ? ": no file in it could be read\n"
                             : ": the file could not be read or holds no points\n");
    return loaded;
}

}  // namespace

int RunLoad(const Options& options, const std::vector<std::string>& args) {
    LoadArgs load;
    std::string error;
    if (!ParseLoadArgs(args, &load, &error)) return Complain(error), 1;
    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), 1;
    headless::Host& host = session.host();
    BaseDocument* doc = host.NewDocument();
    BaseObject* op = load.voxel ? host.CreateObjectFromMenu(doc, kPointObjectId) : host.CreateObject(doc, kPointObjectId);
    if (!op) return Complain("the module offers no point-cloud object"), 1;
    for (const auto& [name, value] : load.settings)
        if (!SetParameterByName(host, op, name, value, &error)) return Complain(error), 1;
    int failed = 0;
    for (const std::string& input : load.inputs) failed += LoadOne(host, doc, op, input) ? 0 : 1;
    session.EndProgress();
    if (!host.SaveScene(doc, load.scene, &error)) return Complain(error), 1;
    std::optional<StoreTotals> totals = SavedTotals(host, op);
    std::cout << "saved " << load.scene << ": " << (totals ? totals->points : 0) << " points in "
              << (totals ? totals->blocks : 0) << " blocks\n";
    std::string epsg = TextParameter(host, op, kEpsgParameter);
    if (!epsg.empty() && session.GeoService().empty())
        std::cout << "EPSG " << epsg
                  << ": the geo lookup is off here (brumovis sends nothing beyond this machine)\n";
    return failed == static_cast<int>(load.inputs.size()) ? 1 : 0;
}

int RunExport(const Options& options, const std::vector<std::string>& args) {
    if (args.size() != 2) return Complain("usage: brumovis export SCENE OUT.ASC"), 1;
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error)) return Complain(error), 1;
    headless::Host& host = session.host();
    BaseDocument* doc = host.LoadScene(args[0], &error);
    if (!doc) return Complain(error), 1;
    std::vector<BaseObject*> clouds = PointObjects(host, doc);
    if (clouds.empty()) return Complain(args[0] + ": no point-cloud object"), 1;
    host.Log().fileAnswers.push_back(args[1]);
    host.PressButton(clouds.front(), kExportAscButton);
    session.EndProgress();
    const std::string& status = host.Log().statusText;
    if (status.rfind("Saved to : ", 0) != 0)
        return Complain(status.empty() ? args[1] + ": cannot be written" : status), 1;
    std::cout << status << '\n';
    return 0;
}

}  // namespace app
