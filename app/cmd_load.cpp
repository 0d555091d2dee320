// SPDX-License-Identifier: MIT
// brumovis load: presses the point-cloud object's file or folder button for each input, with the
// dialog answered by the path, then says what came of every file and saves the scene.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <system_error>

#include "commands.h"
#include "las_count.h"
#include "lasread/las_reader.h"
#include "output_file.h"
#include "parameters.h"
#include "point_cloud.h"
#include "regular_file.h"
#include "saving.h"
#include "session.h"
#include "terminal_text.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct LoadArgs {
    std::vector<std::string> inputs;
    std::string scene;
    Settings settings;
    bool voxel = false;  // create the object as the menu does, with its voxel effect
};

LoadArgs ReadLoadArgs(const Arguments& args) {
    return {args.positional, args.Value("-o"), SplitSettings(args.Values("--set")),
            args.Has("--voxel")};
}

std::string SuffixOf(const fs::path& p) {
    std::string ext = p.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

bool IsLas(const std::string& path) {
    std::string s = SuffixOf(path);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s == "las" || s == "laz";
}

// A folder's entries in the host's listing order (by name), as its folder command walks them.
std::vector<fs::path> ListFolder(const fs::path& folder, std::string* error) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        entries.push_back(e.path());
    if (ec) *error = ec.message();
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return entries;
}

// Why a file holds nothing to read, or empty when it holds something.
std::string WhyNoFileData(const std::string& path) {
    std::string why = WhyNotReadable(path);
    if (!why.empty()) return "cannot be read: " + why;
    if (std::string kind = NotAFileNorFolder(path); !kind.empty()) return kind;
    std::error_code ec;
    if (fs::file_size(path, ec) == 0 && !ec) return "the file is empty";
    return {};
}

// What the object's command made of one file.
struct FileResult {
    std::string path;
    std::int64_t kept = 0;
    std::string detail;  // the counts behind kept, or why there are none
    std::string damage;  // set when the file was read only in part
};

// One load: the object, the rules its parameters set, and what each file gave.
//
// A LAS/LAZ file's counts come from reading it a second time by the loading rules (the
// import reports none of its own, nor how many points it moved onto the header's box). That
// read starts once the object has loaded the input, so that it runs while the next inputs
// load and the scene is written.
class Loader {
  public:
    Loader(headless::Host& host, BaseObject* op) : host_(host), op_(op) {}

    // Checks one input, lists a folder's files, presses the button and starts counting the
    // points of its LAS/LAZ files.
    void LoadInput(const std::string& input);
    // Attributes the points of every input loaded, once their counts are in.
    void Settle();
    // Names each file with what it gave: results on stdout, failures on stderr.
    void Report() const;
    std::int64_t Kept() const { return kept_; }
    // Whether the module gave up a file for want of memory (it says so in the status bar).
    bool OutOfMemory() const { return outOfMemory_; }
    bool AllLoadedWhole() const { return failedInputs_ == 0 && !AnyFileShort(); }

  private:
    bool AnyFileShort() const;
    void Attribute(const std::vector<std::string>& files, std::size_t statusFrom,
                   const std::vector<LasCount>& lasCounts);
    void FailInput(const std::string& input, const std::string& why);

    // An input loaded, whose LAS/LAZ files are being counted.
    struct Loaded {
        std::vector<std::string> files;
        std::size_t statusFrom;
        std::future<std::vector<LasCount>> lasCounts;
    };

    headless::Host& host_;
    BaseObject* op_;
    std::vector<Loaded> loaded_;
    std::vector<FileResult> results_;
    std::int64_t kept_ = 0;
    int failedInputs_ = 0;
    bool outOfMemory_ = false;
};

void Loader::FailInput(const std::string& input, const std::string& why) {
    Complain("no points from " + input + ": " + why);
    ++failedInputs_;
}

void Loader::LoadInput(const std::string& input) {
    std::error_code ec;
    fs::file_status status = fs::status(input, ec);
    bool folder = fs::is_directory(status);
    std::string why = folder ? std::string() : WhyNotReadable(input);
    if (!why.empty()) return FailInput(input, why);
    std::vector<std::string> files;
    if (!folder) {
        if (std::string kind = NotAFileNorFolder(input); !kind.empty())
            return FailInput(input, kind);
        if (!LoadableSuffix(SuffixOf(input)))
            return FailInput(input,
                             "unknown suffix \"" + Escaped(SuffixOf(input)) +
                                 "\" (files are read by the suffixes las, laz, xyz, pts and ASC)");
        files.push_back(input);
    } else {
        std::string error;
        for (const fs::path& entry : ListFolder(input, &error)) {
            if (fs::is_directory(entry, ec))
                Complain("skipped " + Escaped(entry.string()) +
                         ": a sub-folder (folders are not entered)");
            else if (std::string kind = NotAFileNorFolder(entry.string());
                     !kind.empty() && !LoadableSuffix(SuffixOf(entry)))
                Complain("skipped " + Escaped(entry.string()) + ": " + kind);
            else if (!LoadableSuffix(SuffixOf(entry)))
                Complain("skipped " + Escaped(entry.string()) + ": unknown suffix \"" +
                         Escaped(SuffixOf(entry)) + "\"");
            else
                files.push_back(entry.string());
        }
        if (!error.empty()) return FailInput(input, "the folder cannot be listed (" + error + ")");
        if (files.empty())
            return FailInput(
                input, "the folder holds no file with a known suffix (las, laz, xyz, pts, ASC)");
    }
    const int step = static_cast<int>(IntParameter(host_, op_, "PCLOUD_LOAD_NTH", 1));
    const std::int64_t maximum = IntParameter(host_, op_, "PCLOUD_MAX_MILLIONS", 100) * 1000000;
    std::size_t statusFrom = host_.Log().status.size();
    host_.Log().fileAnswers.push_back(input);
    PressButtonNamed(host_, op_, folder ? "PCLOUD_LOAD_FOLDER" : "PCLOUD_LOAD_FILE");
    if (host_.Log().statusText.rfind("Not enough memory to load ", 0) == 0) {
        outOfMemory_ = true;
        return Complain(Escaped(host_.Log().statusText));
    }
    // Counted by the loading rules, since the loader reports no count of its own.
    std::vector<std::string> las;
    for (const std::string& path : files)
        if (IsLas(path)) las.push_back(path);
    auto count = [las, step, maximum] {
        std::vector<LasCount> counts;
        for (const std::string& path : las) counts.push_back(CountLasFile(path, step, maximum));
        return counts;
    };
    std::future<std::vector<LasCount>> counted;
    try {
        counted = std::async(las.empty() ? std::launch::deferred : std::launch::async, count);
    } catch (const std::system_error&) {  // no thread to be had: counted when settled
        counted = std::async(std::launch::deferred, count);
    }
    loaded_.push_back({std::move(files), statusFrom, std::move(counted)});
}

void Loader::Settle() {
    for (Loaded& l : loaded_) Attribute(l.files, l.statusFrom, l.lasCounts.get());
    loaded_.clear();
}

// Works out what each file of one command gave, in the command's order: a text file's count
// is the loader's closing status text ("Loaded : N Points"); a LAS/LAZ file's comes from
// lasCounts (one for each, in order), since its loader reports none. The command stops once
// its total passes the maximum; the files after that are not read.
void Loader::Attribute(const std::vector<std::string>& files, std::size_t statusFrom,
                       const std::vector<LasCount>& lasCounts) {
    const std::vector<headless::StatusEvent>& status = host_.Log().status;
    std::vector<std::int64_t> textCounts;
    const std::string loaded = "Loaded : ";
    for (std::size_t i = statusFrom; i < status.size(); ++i)
        if (status[i].kind == headless::StatusEvent::Kind::Text &&
            status[i].text.rfind(loaded, 0) == 0)
            textCounts.push_back(std::atoll(status[i].text.c_str() + loaded.size()));
    std::int64_t maximum = IntParameter(host_, op_, "PCLOUD_MAX_MILLIONS", 100) * 1000000;
    std::size_t nextText = 0, nextLas = 0;
    std::int64_t total = 0;
    for (const std::string& path : files) {
        FileResult r{path, 0, {}, {}};
        const LasCount* counted = IsLas(path) ? &lasCounts[nextLas++] : nullptr;
        if (total > maximum) {
            r.detail = "not read: the load stops once more than " + std::to_string(maximum) +
                       " points are loaded (PCLOUD_MAX_MILLIONS)";
        } else if (!counted) {
            // Every text file read ends with one such text, a file that cannot be opened too.
            r.kept = nextText < textCounts.size() ? textCounts[nextText++] : 0;
            std::string why = r.kept ? std::string() : WhyNoFileData(path);
            r.detail = r.kept        ? CountOf(r.kept, "point")
                       : why.empty() ? "no line of it reads as a point (or every height is "
                                       "-9999 or below)"
                                     : why;
        } else if (std::string why = WhyNoFileData(path); !why.empty()) {
            r.detail = why;
        } else {
            if (counted->outOfMemory) {
                outOfMemory_ = true;
                Complain(Escaped(path) + ": memory ran out while its points were counted");
            }
            r.kept = static_cast<std::int64_t>(counted->kept);
            r.detail = DescribeLasCount(*counted);
            r.damage = DescribeLasDamage(*counted);
        }
        total += r.kept;
        kept_ += r.kept;
        results_.push_back(r);
    }
}

bool Loader::AnyFileShort() const {
    for (const FileResult& r : results_)
        if (r.kept == 0 || !r.damage.empty()) return true;
    return false;
}

void Loader::Report() const {
    for (const FileResult& r : results_) {
        // A folder's file names come from the folder: shown escaped.
        const std::string path = Escaped(r.path);
        if (r.kept == 0) {
            Complain("no points from " + path + ": " + r.detail);
            continue;
        }
        std::cout << "loaded " << path << ": " << r.detail << '\n';
        if (!r.damage.empty())
            Complain(path + ": " + r.damage + "; the " + CountOf(r.kept, "point") +
                     (r.kept == 1 ? " before it was loaded" : " before it were loaded"));
    }
}

// What the scene may not be: an input, or a file an input folder loads.
std::vector<std::string> FilesRead(const LoadArgs& load) {
    std::vector<std::string> files;
    for (const std::string& input : load.inputs) {
        files.push_back(input);
        std::error_code ec;
        if (fs::is_directory(input, ec))
            for (const fs::directory_entry& e : fs::directory_iterator(input, ec))
                if (LoadableSuffix(SuffixOf(e.path()))) files.push_back(e.path().string());
    }
    return files;
}

// Settings the load itself replaced (the colour mode, for one) are named, not lost silently.
void ReportChangedSettings(headless::Host& host, BaseObject* op, const LoadArgs& load,
                           const std::vector<std::string>& before) {
    for (size_t i = 0; i < load.settings.size(); ++i) {
        std::string now = StoredValueText(host, op, load.settings[i].first);
        if (now != before[i])
            Complain("--set " + load.settings[i].first + "=" + load.settings[i].second +
                     ": the load changed it to " + now);
    }
}

}  // namespace

int RunLoad(const Options& options, const Arguments& args) {
    const LoadArgs load = ReadLoadArgs(args);
    // The module's reads and the counts below decode LAZ files on the threads this names.
    if (lasread::LazThreadSetting threads = lasread::LazThreadsFromEnvironment();
        !threads.problem.empty())
        Complain(threads.problem);
    std::string error;
    if (!OutputFile::Guard(load.scene, FilesRead(load), &error))
        return Complain(error), kExitFailed;
    Session session;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    headless::Host& host = session.host();
    BaseDocument* doc = host.NewDocument();
    BaseObject* op = NewPointObject(host, doc, load.voxel);
    if (!op) return Complain("the module offers no point-cloud object"), kExitFailed;
    std::vector<std::string> set;
    for (const auto& [name, value] : load.settings) {
        if (!SetParameterByName(host, op, name, value, &error))
            return Complain("--set " + name + "=" + value + ": " + error), kExitFailed;
        set.push_back(StoredValueText(host, op, name));
    }
    Loader loader(host, op);
    for (const std::string& input : load.inputs) {
        loader.LoadInput(input);
        session.EndProgress();
        if (loader.OutOfMemory()) break;
    }
    // A load cut short by memory saves nothing, so an existing scene stays as it was.
    if (loader.OutOfMemory())
        return Complain(load.scene + ": not saved, memory ran out"), kExitFailed;
    // The scene is written beside its target before the report, while the files are counted:
    // the totals show only once the object is drawn, and what a draw writes into the object
    // must not reach the saved scene. It is put in place only once the report says the files
    // gave points.
    OutputFile out;
    const bool written = SaveSceneBeside(host, doc, load.scene, out, &error);
    std::string why;
    std::optional<StoreTotals> totals = ShownTotals(host, op, &why);
    loader.Settle();
    // Without its count a file's report would be wrong: the scene is not put in place either.
    if (loader.OutOfMemory())
        return Complain(load.scene + ": not saved, memory ran out"), kExitFailed;
    loader.Report();
    ReportChangedSettings(host, op, load, set);
    if (loader.Kept() == 0)
        return Complain("nothing loaded; " + load.scene + " was not written"), kExitFailed;
    if (!written || !out.Commit(&error)) return Complain(error), kExitFailed;
    if (totals) {
        std::cout << "saved " << Escaped(load.scene) << ": " << CountOf(totals->points, "point")
                  << " in " << CountOf(totals->blocks, "block") << '\n';
    } else {
        std::cout << "saved " << Escaped(load.scene) << '\n';
        Complain("the object's totals cannot be shown: " + why);
    }
    if (totals && totals->points != loader.Kept())
        Complain("note: the files above account for " + std::to_string(loader.Kept()) +
                 " points, the object holds " + std::to_string(totals->points));
    std::string epsg = TextParameterByName(host, op, "PCLOUD_EPSG");
    if (!epsg.empty() && session.GeoService().empty())
        Complain("EPSG " + Escaped(epsg) +
                 ": the geo lookup is off here (brumovis sends nothing beyond this machine)");
    return loader.AllLoadedWhole() ? kExitOk : kExitPartial;
}

}  // namespace app
