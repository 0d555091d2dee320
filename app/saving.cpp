// SPDX-License-Identifier: MIT
#include "saving.h"

#include <filesystem>

#include "output_file.h"
#include "point_cloud.h"

namespace app {
namespace {

// Why the module's export failed, as its status line names it after the file:
// "Export failed, nothing saved : FILE (No space left on device)".
std::string ExportFailure(const std::string& status, const std::string& file) {
    // With status "Export failed, nothing saved : F (No space left on device)" and file F, the
    // result is "No space left on device". The status must start with this prefix, be longer than
    // it and end in ')'.
    const std::string before = "Export failed, nothing saved : " + file + " (";
    const bool named =
        status.size() > before.size() && status.rfind(before, 0) == 0 && status.back() == ')';
    return named ? status.substr(before.size(), status.size() - before.size() - 1)
                 : "the export failed while writing";
}

}  // namespace

BaseDocument* OpenScene(headless::Host& host, const std::string& path, std::string* error) {
    std::error_code ec;
    std::string why = WhyNotReadable(path);
    // A folder is left to the host, which says it is no scene file.
    if (!why.empty() && !std::filesystem::is_directory(path, ec))
        return *error = path + ": cannot be opened: " + why, nullptr;
    return host.LoadScene(path, error);
}

bool SaveSceneTo(headless::Host& host, BaseDocument* doc, const std::string& path,
                 std::string* error) {
    // The scene goes to the temporary file and replaces path only when the host's save succeeds.
    return WriteThrough(path, error, [&](OutputFile& out, std::string* why) {
        return host.SaveScene(doc, out.TempPath(), why);
    });
}

bool SaveSceneBeside(headless::Host& host, BaseDocument* doc, const std::string& path,
                     OutputFile& out, std::string* error) {
    // The caller owns out and commits it later. On failure, dropping out removes the temporary
    // folder.
    if (!out.Begin(path, error)) return false;
    if (!host.SaveScene(doc, out.TempPath(), error)) return *error = out.AsTarget(*error), false;
    return true;
}

bool ExportAscTo(headless::Host& host, BaseObject* op, const std::string& asked,
                 const std::vector<std::string>& inputs, std::string* written, std::string* error) {
    OutputFile out;
    // Cleared so that a non-empty error after the press can only come from the file request below.
    error->clear();
    headless::Feedback& log = host.Log();
    log.onFileRequest = [&](const headless::FileRequest& r) -> std::optional<std::string> {
        *written = headless::DialogPath(asked, r);
        if (!OutputFile::Guard(*written, inputs, error)) return std::nullopt;
        // The forced suffix may name a file nobody asked to replace (a survey beside it).
        std::error_code ec;
        if (*written != asked &&
            std::filesystem::exists(std::filesystem::symlink_status(*written, ec))) {
            *error = *written + " exists: the export forces the suffix ASC, so " + asked +
                     " would replace it; nothing written (name " + *written + " to replace it)";
            return std::nullopt;
        }
        // The extension keeps its dot and case, e.g. ".ASC", so the temporary file satisfies the
        // module's suffix rule.
        std::string suffix = std::filesystem::path(*written).extension().string();
        if (!out.Begin(*written, error, suffix)) return std::nullopt;
        return out.TempPath();
    };
    // The module asks for its file during this press, which calls the handler above.
    PressButtonNamed(host, op, "PCLOUD_EXPORT_ASC");
    // Reset right away, because the handler captures out, written, asked and error by reference,
    // and they end with this call.
    log.onFileRequest = nullptr;
    if (!error->empty()) return false;
    // An empty temporary path means the module never asked for a file, so Begin never ran.
    if (out.TempPath().empty()) return *error = asked + ": the export asked for no file", false;
    // The module reports success as "Saved to : " followed by the path it wrote, which here is the
    // temporary file. Anything else means the export failed, and out is dropped without a commit.
    if (log.statusText != "Saved to : " + out.TempPath())
        return *error = *written + ": cannot be written: " +
                        (log.statusText.empty() ? "the export did not open it"
                                                : ExportFailure(log.statusText, out.TempPath())),
               false;
    return out.Commit(error);
}

}  // namespace app
