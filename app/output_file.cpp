// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

namespace app {
namespace {

namespace fs = std::filesystem;

// Temporary files the signal handler removes: fixed storage, since a handler may not allocate.
// A slot's path is written before the slot is marked used, and the file is made only after.
constexpr int kSlots = 16;
char slotPaths[kSlots][4096];
std::atomic<bool> slotUsed[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempFilesAndDie(int sig) {
    for (int i = 0; i < kSlots; ++i)
        if (slotUsed[i].load()) unlink(slotPaths[i]);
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
    for (int sig : kRemovingSignals) sigaction(sig, &action, nullptr);
}

int TakeSlot(const std::string& path) {
    if (path.size() >= sizeof slotPaths[0]) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slotUsed[i].load()) continue;
        std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
        slotUsed[i].store(true);
        return i;
    }
    return -1;
}

void ReleaseSlot(int slot) {
    if (slot >= 0) slotUsed[slot].store(false);
}

// Six letters or digits, different in every call and every process.
std::string RandomTag() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<unsigned>(getpid())};
    std::string tag;
    for (int i = 0; i < 6; ++i) tag += kLetters[random() % (sizeof kLetters - 1)];
    return tag;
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

// What a target that exists but is no regular file is, for the refusal.
std::string NotARegularFile(const fs::file_status& status) {
    switch (status.type()) {
        case fs::file_type::fifo:
            return "it is a FIFO, not a regular file";
        case fs::file_type::character:
        case fs::file_type::block:
            return "it is a device, not a regular file";
        case fs::file_type::socket:
            return "it is a socket, not a regular file";
        default:
            return "it is not a regular file";
    }
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    // Removed before their slots are given up, so that a signal in between finds them.
    if (!temp_.empty()) unlink(temp_.c_str());
    for (const std::string& c : companions_) unlink(c.c_str());
    for (int slot : slots_) ReleaseSlot(slot);
    slots_.clear();
    companions_.clear();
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
        return *error = target + ": cannot be written: " + NotARegularFile(status), false;
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return *error = target + ": cannot be written: " + std::strerror(errno) + " (the folder " +
                        folder.string() + ")",
               false;
    return true;
}

bool OutputFile::Guard(const std::string& target, const std::vector<std::string>& inputs,
                       std::string* error) {
    if (!Check(target, error)) return false;
    for (const std::string& input : inputs)
        if (SameFile(input, target))
            return *error = target + ": refused as the output: it is the input " + input +
                            "; name another file",
                   false;
    return true;
}

bool OutputFile::Begin(const std::string& target, std::string* error, const std::string& suffix) {
    Discard();
    if (!Check(target, error)) return false;
    const fs::path path = Resolved(target);
    InstallHandlerOnce();
    // The name is in the handler's list before the file exists: no signal finds a file of
    // ours that the list lacks. O_EXCL and O_NOFOLLOW: a file or link planted there is
    // never written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            (FolderOf(path) / ("." + path.filename().string() + ".tmp-" + RandomTag() + suffix))
                .string();
        const int slot = TakeSlot(name);
        if (slot < 0) return *error = target + ": cannot be written: too many files at once", false;
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            asked_ = target;
            target_ = path.string();
            temp_ = name;
            slots_.push_back(slot);
            return true;
        }
        const int why = errno;
        ReleaseSlot(slot);
        if (why != EEXIST)
            return *error = target + ": cannot be written: " + std::strerror(why), false;
    }
    return *error = target + ": cannot be written: no free temporary name", false;
}

void OutputFile::AddCompanion(const std::string& path) {
    const int slot = TakeSlot(path);
    if (slot >= 0) slots_.push_back(slot);
    companions_.push_back(path);
}

bool OutputFile::Commit(std::string* error) {
    if (temp_.empty()) return *error = target_ + ": nothing was written", false;
    struct stat old {};
    mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    int fd = open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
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

std::string OutputFile::AsTarget(std::string error) const {
    std::vector<std::string> names = companions_;
    names.push_back(temp_);  // after its companions, which it begins
    for (const std::string& name : names) {
        if (name.empty()) continue;
        for (size_t at = error.find(name); at != std::string::npos;
             at = error.find(name, at + asked_.size()))
            error.replace(at, name.size(), asked_);
    }
    return error;
}

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kRemovingSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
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
