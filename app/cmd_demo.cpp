// SPDX-License-Identifier: MIT
// brumovis demo: writes a synthetic survey (a LAS file with a coordinate-system code and an
// XYZ file), loads both into one point-cloud object, saves the scene, exports ASC and says
// what came out, then renders the survey through the object's voxel effect. Its geo lookup
// asks a stand-in service on 127.0.0.1.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "commands.h"
#include "geo_stand_in.h"
#include "point_cloud.h"
#include "session.h"
#include "survey.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr int kLasRows = 600, kLasColumns = 500;        // 300,000 points
constexpr int kXyzRows = 200, kXyzColumns = 200;        // 40,000 points
constexpr double kEast = 452000.0, kNorth = 5552000.0;  // near 50.1 N, 14.3 E

// A fresh folder under the system's temporary folder.
bool MakeOutputFolder(const std::vector<std::string>& args, fs::path* out, std::string* error) {
    if (!args.empty()) {
        *out = args[0];
    } else {
        std::string pattern = (fs::temp_directory_path() / "brumovis-demo-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return *error = "cannot make a folder under " + fs::temp_directory_path().string(),
                   false;
        *out = pattern;
    }
    std::error_code ec;
    fs::create_directories(*out / "survey", ec);
    if (ec) return *error = (*out / "survey").string() + ": " + ec.message(), false;
    return true;
}

bool WriteSurvey(const fs::path& folder, std::string* error) {
    std::vector<SurveyPoint> site = MakeSurvey(kLasRows, kLasColumns, kEast, kNorth);
    if (!WriteSurveyLas((folder / "site.las").string(), site))
        return *error = "cannot write site.las", false;
    std::vector<SurveyPoint> walkway =
        MakeSurvey(kXyzRows, kXyzColumns, kEast + kLasColumns + 20, kNorth);
    if (!WriteSurveyXyz((folder / "walkway.xyz").string(), walkway))
        return *error = "cannot write walkway.xyz", false;
    return true;
}

std::size_t CountLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        for (std::streamsize k = 0; k < in.gcount(); ++k) lines += buffer[k] == '\n';
    return lines;
}

void PrintSummary(headless::Host& host, BaseObject* op, const fs::path& out,
                  const GeoStandIn& geo) {
    std::optional<StoreTotals> totals = SavedTotals(host, op);
    std::cout << "points: " << (totals ? totals->points : 0) << '\n'
              << "blocks: " << (totals ? totals->blocks : 0) << '\n';
    std::string epsg = TextParameter(host, op, kEpsgParameter);
    std::cout << "EPSG: " << (epsg.empty() ? "(none)" : epsg) << '\n';
    const std::pair<const char*, Int32> geoTexts[] = {{"north", 1603},  {"south", 1604},
                                                      {"west", 1605},   {"east", 1606},
                                                      {"centre", 1607}, {"width (m)", 1608}};
    for (const auto& [label, id] : geoTexts)
        std::cout << "geo " << label << ": " << TextParameter(host, op, id) << '\n';
    std::cout << "geo lookups answered by the stand-in service on 127.0.0.1: " << geo.Requests()
              << '\n'
              << "files written:\n";
    for (const char* name :
         {"survey/site.las", "survey/walkway.xyz", "demo.scn", "demo.ASC", "demo.png"}) {
        std::error_code ec;
        std::cout << "  " << (out / name).string() << " (" << fs::file_size(out / name, ec)
                  << " bytes)\n";
    }
    std::cout << "ASC lines: " << CountLines(out / "demo.ASC") << '\n';
}

}  // namespace

int RunDemo(const Options& options, const std::vector<std::string>& args) {
    if (args.size() > 1) return Complain("usage: brumovis demo [OUTDIR]"), 1;
    fs::path out;
    std::string error;
    if (!MakeOutputFolder(args, &out, &error)) return Complain(error), 1;
    std::cout << "demo folder: " << out.string() << '\n';
    if (!WriteSurvey(out / "survey", &error)) return Complain(error), 1;
    GeoStandIn geo;
    if (!geo.Start()) return Complain("cannot serve the stand-in geometry service on 127.0.0.1"), 1;

    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), 1;
    session.SetGeoService(geo.Address());
    headless::Host& host = session.host();
    BaseDocument* doc = host.NewDocument();
    // As the menu makes it: with a voxel effect in the render settings.
    BaseObject* op = host.CreateObjectFromMenu(doc, kPointObjectId);
    if (!op) return Complain("the module offers no point-cloud object"), 1;
    host.Log().fileAnswers.push_back((out / "survey").string());
    host.PressButton(op, kLoadFolderButton);
    if (!host.SaveScene(doc, (out / "demo.scn").string(), &error)) return Complain(error), 1;
    host.Log().fileAnswers.push_back((out / "demo.ASC").string());
    host.PressButton(op, kExportAscButton);
    session.EndProgress();
    if (host.Log().statusText.rfind("Saved to : ", 0) != 0)
        return Complain("the export failed: " + host.Log().statusText), 1;
    if (!RenderToPng(host, doc, (out / "demo.png").string(), 640, 360, 0, &error))
        return Complain(error), 1;
    PrintSummary(host, op, out, geo);
    return 0;
}

}  // namespace app
