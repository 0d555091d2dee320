// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>

#include "regular_file.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Every temporary file lives in a hidden folder of its own beside the target: a folder load
// does not enter folders, so nothing a killed run leaves there is ever read in as points.
// The folder's name does not depend on the target's, which keeps it short whatever the
// target is called.
constexpr char kFolderStart[] = ".brumovis-tmp-";
constexpr std::size_t kTagLength = 6;
// The temporary file in it; a writer's scratch copies begin with the same name.
constexpr char kFileStart[] = "output";

// Temporary folders the signal handler empties and removes: fixed storage, since a handler
// may not allocate. A slot is filled before it is marked used, and the folder is made only
// after.
struct Slot {
    char folder[4096];  // absolute
    std::atomic<bool> used;
};
Slot slots[16];
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(std::size(kRemovingSignals) == 3, "SignalsIgnored keeps the handling of three");

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes every entry of a temporary folder (the file and whatever a writer made beside it,
// such as the host's scratch copy of a scene or the module's of an export), then the folder.
// Only calls that are safe in a signal handler; the scan is repeated, since removing entries
// while reading a folder may skip one.
void RemoveTempFolder(const char* path) {
    alignas(dirent64) static char entries[16384];
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    for (bool removed = true; removed;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        for (ssize_t n; (n = getdents64(folder, entries, sizeof entries)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(entries + at);
                if (!IsDotOrDotDot(e->d_name) && unlinkat(folder, e->d_name, 0) == 0)
                    removed = true;
                at += e->d_reclen;
            }
    }
    close(folder);
    rmdir(path);
}

extern "C" void RemoveTempFilesAndDie(int sig) {
    for (const Slot& slot : slots)
        if (slot.used.load()) RemoveTempFolder(slot.folder);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A signal the process was started with ignored (nohup, a shell's background job) stays
// ignored: the run was meant to outlive it.
void InstallHandlerOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = RemoveTempFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : kRemovingSignals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

// The slot now holding folder, or -1 when all are taken.
int TakeSlot(const std::string& folder) {
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        if (slots[i].used.load()) continue;
        std::memcpy(slots[i].folder, folder.c_str(), folder.size() + 1);
        slots[i].used.store(true);
        return i;
    }
    return -1;
}

void ReleaseSlot(int slot) {
    if (slot >= 0) slots[slot].used.store(false);
}

constexpr char kTagLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters or digits, different in every call and every process.
std::string RandomTag() {
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned>(getpid())};
    std::string tag;
    for (std::size_t i = 0; i < kTagLength; ++i)
        tag += kTagLetters[generator() % (sizeof kTagLetters - 1)];
    return tag;
}

// Whether text, from `at`, holds a tag as RandomTag makes them.
bool TagAt(const std::string& text, std::size_t at) {
    if (text.size() < at + kTagLength) return false;
    for (std::size_t i = at; i < at + kTagLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool IsTempFolderName(const std::string& name) {
    const std::size_t start = sizeof kFolderStart - 1;
    return name.size() == start + kTagLength && name.rfind(kFolderStart, 0) == 0 &&
           TagAt(name, start);
}

// How earlier versions named the temporary file of the target called `name` (hidden, beside
// it), with the suffix a writer insisted on and the ".partial" of a writer's scratch copy.
bool IsFormerTempName(const std::string& entry, const std::string& name,
                      const std::vector<std::string>& suffixes) {
    const std::string start = "." + name + ".tmp-";
    if (entry.rfind(start, 0) != 0 || !TagAt(entry, start.size())) return false;
    std::string rest = entry.substr(start.size() + kTagLength);
    if (rest.size() >= 8 && rest.compare(rest.size() - 8, 8, ".partial") == 0)
        rest.resize(rest.size() - 8);
    return std::find(suffixes.begin(), suffixes.end(), rest) != suffixes.end();
}

// Whether the entry of folder is a file or folder of ours: this user's, no link, and for a
// file a regular one.
bool OwnEntry(int folder, const char* name, bool wantFolder) {
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != geteuid())
        return false;
    return wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Removes a temporary folder a run left behind (it was killed, or the machine stopped): only
// when no run holds it any more (a live one keeps it locked) and it holds nothing but what
// brumovis puts there.
void RemoveLeftFolder(int parent, const std::string& name) {
    if (!OwnEntry(parent, name.c_str(), true)) return;
    const int folder =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    if (flock(folder, LOCK_EX | LOCK_NB) != 0) return void(close(folder));
    std::vector<std::string> inside;
    bool ours = true;
    if (DIR* listing = fdopendir(dup(folder))) {
        while (const dirent* e = readdir(listing)) {
            if (IsDotOrDotDot(e->d_name)) continue;
            ours = ours && std::string(e->d_name).rfind(kFileStart, 0) == 0 &&
                   OwnEntry(folder, e->d_name, false);
            inside.push_back(e->d_name);
        }
        closedir(listing);
    } else {
        ours = false;
    }
    if (ours) {
        for (const std::string& file : inside) unlinkat(folder, file.c_str(), 0);
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    close(folder);  // the lock goes with it
}

// Removes what earlier runs left beside the target named `name` in folder: temporary folders
// no run holds, and temporary files named as earlier versions named them for this target.
// Nothing else is touched.
void RemoveLeftovers(const fs::path& folder, const std::string& name, const std::string& suffix) {
    const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    std::vector<std::string> suffixes = {"", suffix, fs::path(name).extension().string()};
    std::vector<std::string> entries;
    if (DIR* listing = fdopendir(dup(parent))) {
        while (const dirent* e = readdir(listing))
            if (e->d_name[0] == '.') entries.push_back(e->d_name);
        closedir(listing);
    }
    for (const std::string& entry : entries) {
        if (IsTempFolderName(entry))
            RemoveLeftFolder(parent, entry);
        else if (IsFormerTempName(entry, name, suffixes) && OwnEntry(parent, entry.c_str(), false))
            unlinkat(parent, entry.c_str(), 0);
    }
    close(parent);
}

// Locks the folder open as fd; true when it is still the one at path once locked.
bool LockedInPlace(int fd, const std::string& path) {
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return false;
    struct stat held {};
    struct stat there {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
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
    // Removed before its slot is given up, so that a signal in between finds it.
    if (slot_ >= 0) RemoveTempFolder(slots[slot_].folder);
    ReleaseSlot(slot_);
    slot_ = -1;
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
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
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return *error = target + ": cannot be written: it is a folder; name a file", false;
    if (exists && !S_ISREG(st.st_mode))
        return *error = target + ": cannot be written: " + NotARegularFile(st.st_mode), false;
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
    std::error_code ec;
    const fs::path folder = fs::absolute(FolderOf(path), ec);
    RemoveLeftovers(folder, path.filename().string(), suffix);
    InstallHandlerOnce();
    auto fail = [&](const std::string& why) {
        *error = target + ": cannot be written: " + why;
        Discard();
        return false;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = (folder / (kFolderStart + RandomTag())).string();
        if (hidden.size() >= sizeof slots[0].folder) return fail("its folder's path is too long");
        // The folder is in the handler's list before it exists: no signal finds a file of
        // ours that the list lacks.
        slot_ = TakeSlot(hidden);
        if (slot_ < 0) return fail("too many files at once");
        if (mkdir(hidden.c_str(), 0700) != 0) {
            const int why = errno;
            ReleaseSlot(slot_);
            slot_ = -1;
            if (why == EEXIST) continue;
            return fail(std::strerror(why));
        }
        // Locked while it is in use, so that another run's sweep of leftovers passes it by;
        // one that swept it between the two steps makes this run take another name.
        lock_ = open(hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (!LockedInPlace(lock_, hidden)) {
            Discard();
            continue;
        }
        // O_EXCL and O_NOFOLLOW: nothing planted there is ever written through.
        const std::string file = (fs::path(hidden) / (kFileStart + suffix)).string();
        const int fd =
            open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return fail(std::strerror(errno));
        close(fd);
        asked_ = target;
        target_ = path.string();
        temp_ = file;
        return true;
    }
    return fail("no free temporary name");
}

bool OutputFile::Commit(std::string* error) {
    if (temp_.empty()) return *error = target_ + ": nothing was written", false;
    struct stat old {};
    mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    std::string why;
    int fd = OpenRegularFile(temp_, O_RDONLY, &why);
    bool synced = fd >= 0 && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (fd >= 0 && !synced) why = std::strerror(errno);
    if (fd >= 0) close(fd);
    if (!synced || rename(temp_.c_str(), target_.c_str()) != 0) {
        *error = target_ + ": cannot be written: " + (synced ? std::strerror(errno) : why);
        Discard();
        return false;
    }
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

SignalsIgnored::SignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kRemovingSignals); ++i)
        sigaction(kRemovingSignals[i], &ignore, &saved_[i]);
}

SignalsIgnored::~SignalsIgnored() {
    for (std::size_t i = 0; i < std::size(kRemovingSignals); ++i)
        sigaction(kRemovingSignals[i], &saved_[i], nullptr);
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
