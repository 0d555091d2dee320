// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>

namespace app {
namespace {

namespace fs = std::filesystem;

// Temporary files the signal handler removes: fixed storage, since a handler may not allocate.
// A slot is filled before it is marked used, and the file is made only after.
struct Slot {
    char folder[4096];
    char name[256];  // the temporary file's name in folder
    std::atomic<bool> used;
};
Slot slots[16];
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool BeginsWith(const char* text, const char* start) {
    while (*start)
        if (*text++ != *start++) return false;
    return true;
}

// Removes every entry of the slot's folder whose name begins with the temporary file's: the
// file itself and whatever a writer made beside it under a longer name of its own (the
// host's scratch copy of a scene, the module's of an export). Only calls that are safe in a
// signal handler; the scan is repeated, since removing entries while reading a folder may
// skip one.
void RemoveTempFiles(const Slot& slot) {
    alignas(dirent64) static char entries[16384];
    const int folder = open(slot.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    for (bool removed = true; removed;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        for (ssize_t n; (n = getdents64(folder, entries, sizeof entries)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(entries + at);
                if (BeginsWith(e->d_name, slot.name) && unlinkat(folder, e->d_name, 0) == 0)
                    removed = true;
                at += e->d_reclen;
            }
    }
    close(folder);
}

extern "C" void RemoveTempFilesAndDie(int sig) {
    for (const Slot& slot : slots)
        if (slot.used.load()) RemoveTempFiles(slot);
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

int TakeSlot(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    const std::string where = fs::absolute(folder, ec).string();
    if (where.size() >= sizeof slots[0].folder || name.size() >= sizeof slots[0].name) return -1;
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        if (slots[i].used.load()) continue;
        std::memcpy(slots[i].folder, where.c_str(), where.size() + 1);
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].used.store(true);
        return i;
    }
    return -1;
}

void ReleaseSlot(int slot) {
    if (slot >= 0) slots[slot].used.store(false);
}

// Six letters or digits, different in every call and every process.
std::string RandomTag() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned>(getpid())};
    std::string tag;
    for (int i = 0; i < 6; ++i) tag += kLetters[generator() % (sizeof kLetters - 1)];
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
    // Removed before its slot is given up, so that a signal in between finds it.
    if (!temp_.empty()) unlink(temp_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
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
    const fs::path folder = FolderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + path.filename().string() + ".tmp-" + RandomTag() + suffix;
        const std::string file = (folder / name).string();
        const int slot = TakeSlot(folder, name);
        if (slot < 0) return *error = target + ": cannot be written: too many files at once", false;
        const int fd =
            open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            asked_ = target;
            target_ = path.string();
            temp_ = file;
            slot_ = slot;
            return true;
        }
        const int why = errno;
        ReleaseSlot(slot);
        if (why != EEXIST)
            return *error = target + ": cannot be written: " + std::strerror(why), false;
    }
    return *error = target + ": cannot be written: no free temporary name", false;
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
    if (temp_.empty()) return error;
    for (size_t at = error.find(temp_); at != std::string::npos;
         at = error.find(temp_, at + asked_.size()))
        error.replace(at, temp_.size(), asked_);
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
