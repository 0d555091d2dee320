// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace app {
namespace {

namespace fs = std::filesystem;

// Temporary files the signal handler removes: fixed storage, since a handler may not allocate.
constexpr int kSlots = 8;
char slotPaths[kSlots][4096];
volatile std::sig_atomic_t slotUsed[kSlots];

extern "C" void RemoveTempFilesAndDie(int sig) {
    for (int i = 0; i < kSlots; ++i)
        if (slotUsed[i]) unlink(slotPaths[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallHandlerOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = RemoveTempFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

int TakeSlot(const std::string& path) {
    if (path.size() >= sizeof slotPaths[0]) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slotUsed[i]) continue;
        std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
        slotUsed[i] = 1;
        return i;
    }
    return -1;
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A link is followed, so that the file it names is replaced, not the link.
fs::path Resolved(const std::string& target) {
    std::error_code ec;
    if (!fs::is_symlink(target, ec)) return target;
    fs::path real = fs::weakly_canonical(target, ec);
    return ec ? fs::path(target) : real;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (slot_ >= 0) slotUsed[slot_] = 0;
    slot_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool OutputFile::Check(const std::string& target, std::string* error) {
    if (target.empty()) return *error = "no output file named", false;
    fs::path path = Resolved(target);
    fs::path folder = FolderOf(path);
    std::error_code ec;
    fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus))
        return *error = target + ": cannot be written: the folder " + folder.string() +
                        " does not exist",
               false;
    if (!fs::is_directory(folderStatus))
        return *error = target + ": cannot be written: " + folder.string() + " is not a folder",
               false;
    fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status))
        return *error = target + ": cannot be written: it is a folder; name a file", false;
    if (fs::exists(status) && !fs::is_regular_file(status))
        return *error = target + ": cannot be written: it is not a regular file", false;
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return *error = target + ": cannot be written: " + std::strerror(errno) + " (the folder " +
                        folder.string() + ")",
               false;
    return true;
}

bool OutputFile::Begin(const std::string& target, std::string* error, const std::string& suffix) {
    Discard();
    if (!Check(target, error)) return false;
    fs::path path = Resolved(target);
    std::string pattern =
        (FolderOf(path) / ("." + path.filename().string() + ".tmp-XXXXXX" + suffix)).string();
    InstallHandlerOnce();
    int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return *error = target + ": cannot be written: " + std::strerror(errno), false;
    close(fd);
    target_ = path.string();
    temp_ = pattern;
    slot_ = TakeSlot(temp_);
    return true;
}

bool OutputFile::Commit(std::string* error) {
    if (temp_.empty()) return *error = target_ + ": nothing was written", false;
    struct stat old {};
    mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    int fd = open(temp_.c_str(), O_RDONLY);
    bool synced = fd >= 0 && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int why = errno;
    if (fd >= 0) close(fd);
    if (!synced || rename(temp_.c_str(), target_.c_str()) != 0) {
        *error = target_ + ": cannot be written: " + std::strerror(synced ? errno : why);
        Discard();
        return false;
    }
    temp_.clear();
    Discard();
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

std::string WhyNotReadable(const std::string& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return "no such file or folder";
    if (fs::is_directory(status)) return "it is a folder";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

}  // namespace app
