// SPDX-License-Identifier: MIT
// brumovis demo: writes a synthetic survey (a LAS file with a coordinate-system code and an
// XYZ file), loads both into one point-cloud object, saves the scene, exports ASC and says
// what came out. Its geo lookup asks a stand-in service on 127.0.0.1.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "geo_stand_in.h"
#include "output_file.h"
#include "point_cloud.h"
#include "regular_file.h"
#include "saving.h"
#include "session.h"
#include "survey.h"
#include "terminal_text.h"
#include "view_image.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder.
bool MakeOutputFolder(const std::vector<std::string>& args, fs::path* out, std::string* error) {
    // A folder given as the first argument is used as it stands and may already exist; otherwise
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder, so each run gets a
    // folder of its own.
    if (!args.empty()) {
        *out = args[0];
    } else {
        std::string pattern = (fs::temp_directory_path() / "brumovis-demo-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return *error = "cannot make a folder under " + fs::temp_directory_path().string(),
                   false;
        *out = pattern;
    }
    // create_directories also succeeds when survey already exists, so a folder reused from an
    // earlier run is not an error; only a real failure sets ec.
    std::error_code ec;
    fs::create_directories(*out / "survey", ec);
    if (ec) return *error = (*out / "survey").string() + ": " + ec.message(), false;
    return true;
}

bool WriteSurvey(const fs::path& folder, std::string* error) {
    const DemoSurvey survey = MakeDemoSurvey();
    // Each writer writes to the OutputFile's temporary path inside WriteThrough; when a writer
    // returns false, the comma expression sets the reason to the target's name and yields false.
    auto write = [error](const fs::path& target, auto writeFile) {
        return WriteThrough(target.string(), error, [&](OutputFile& out, std::string* why) {
            return writeFile(out.TempPath()) ||
                   (*why = target.string() + ": cannot be written", false);
        });
    };
    // The && stops after the LAS file if it fails, so the XYZ file is then never written.
    return write(folder / kDemoSiteFile,
                 [&](const std::string& path) { return WriteSurveyLas(path, survey.site); }) &&
           write(folder / kDemoWalkwayFile,
                 [&](const std::string& path) { return WriteSurveyXyz(path, survey.walkway); });
}

// A file that cannot be opened counts as zero lines; a read interrupted by a signal (EINTR) is
// retried, and any other read error ends the count with the lines seen so far.
std::size_t CountLines(const fs::path& path) {
    const int fd = OpenRegularFile(path.string(), O_RDONLY, nullptr);
    std::size_t lines = 0;
    char buffer[1 << 16];
    for (ssize_t n = 0;
         fd >= 0 && ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0) lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
    if (fd >= 0) close(fd);
    return lines;
}

void PrintSummary(headless::Host& host, BaseObject* op, const fs::path& out,
                  const GeoStandIn& geo) {
    // Missing totals print as 0 points and 0 blocks instead of ending the summary.
    std::optional<StoreTotals> totals = ShownTotals(host, op);
    std::cout << "points: " << (totals ? totals->points : 0) << '\n'
              << "blocks: " << (totals ? totals->blocks : 0) << '\n';
    std::string epsg = TextParameterByName(host, op, "PCLOUD_EPSG");
    std::cout << "EPSG: " << (epsg.empty() ? "(none)" : Escaped(epsg)) << '\n';
    for (const auto& [label, name] : kGeoTexts)
        std::cout << "geo " << label << ": " << Escaped(TextParameterByName(host, op, name))
                  << '\n';
    std::cout << "geo lookups answered by the stand-in service on 127.0.0.1: " << geo.Requests()
              << '\n'
              << "files written:\n";
    // The error_code form of file_size keeps a missing file from throwing, so every listed name
    // still gets a line.
    for (const char* name : {"survey/site.las", "survey/walkway.xyz", "demo.scn", "demo.png",
                             "render.png", "demo.ASC"}) {
        std::error_code ec;
        std::cout << "  " << Escaped((out / name).string()) << " (" << fs::file_size(out / name, ec)
                  << " bytes)\n";
    }
    std::cout << "ASC lines: " << CountLines(out / "demo.ASC") << '\n';
}

}  // namespace

int RunDemo(const Options& options, const Arguments& args) {
    fs::path out;
    std::string error;
    if (!MakeOutputFolder(args.positional, &out, &error)) return Complain(error), kExitFailed;
    std::cout << "demo folder: " << Escaped(out.string()) << '\n';
    // The survey is written before the session starts, so its files exist when the folder button
    // later reads them.
    if (!WriteSurvey(out / "survey", &error)) return Complain(error), kExitFailed;
    GeoStandIn geo;
    if (!geo.Start())
        return Complain("cannot serve the stand-in geometry service on 127.0.0.1"), kExitFailed;

    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    if (!session.SetGeoService(geo.Address(), &error)) return Complain(error), kExitFailed;
    headless::Host& host = session.host();
    BaseDocument* doc = host.NewDocument();
    BaseObject* op = NewPointObject(host, doc, true);
    if (!op) return Complain("the module offers no point-cloud object"), kExitFailed;
    // The queued file answer is what the folder button's dialog receives, so the press loads the
    // survey folder written above.
    host.Log().fileAnswers.push_back((out / "survey").string());
    PressButtonNamed(host, op, "PCLOUD_LOAD_FOLDER");
    if (!SaveSceneTo(host, doc, (out / "demo.scn").string(), &error))
        return Complain(error), kExitFailed;
    std::string written;
    // A failed export does not return at once: the view image and render are skipped, progress is
    // still ended, and the export's error is reported below.
    bool exported = ExportAscTo(host, op, (out / "demo.ASC").string(), {}, &written, &error);
    ViewImage drawn;
    if (exported &&
        !WriteViewImage(host, doc, (out / "demo.png").string(), 640, 480, &drawn, &error))
        return Complain(error), kExitFailed;
    // The render goes through the document's render settings, where creating the object put
    // the voxel effect.
    if (exported && !RenderToPng(host, doc, (out / "render.png").string(), 640, 360, 0, &error))
        return Complain(error), kExitFailed;
    // Reached whether or not the export worked, so the progress is ended on both paths before any
    // complaint.
    session.EndProgress();
    if (!exported) return Complain(error), kExitFailed;
    PrintSummary(host, op, out, geo);
    return kExitOk;
}

}  // namespace app
