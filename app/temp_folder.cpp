// SPDX-License-Identifier: MIT
#include "temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <random>

namespace app {
namespace {

constexpr char kFolderStart[] = ".brumovis-tmp-";
constexpr char kTagLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The letters or digits that tell temporary names apart.
constexpr std::size_t kTagLength = 6;
// The temporary file; a writer's scratch copies begin with the same name.
constexpr char kFileStart[] = "output";
// Made first in every temporary folder: what tells a run's folder from a user's of that name.
constexpr char kMark[] = ".brumovis-run";

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An empty file made at path, never through anything already there.
bool MakeEmptyFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 && close(fd) == 0;
}

// Whether the folder open as fd is still the one at path.
bool InPlace(int fd, const std::string& path) {
    struct stat held {};
    struct stat there {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// Closes fd, removes the folder at path and gives -1 with errno as it was.
int Undo(int fd, const std::string& path) {
    const int why = errno;
    if (fd >= 0) close(fd);
    RemoveTempFolder(path.c_str());
    return errno = why, -1;
}

bool IsRunsName(const std::string& name) {
    return name == kMark || name.rfind(kFileStart, 0) == 0;
}

}  // namespace

std::string NewTempFolderName() {
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned>(getpid())};
    std::string name = kFolderStart;
    for (std::size_t i = 0; i < kTagLength; ++i)
        name += kTagLetters[generator() % (sizeof kTagLetters - 1)];
    return name;
}

bool UsersOwn(int folder, const char* name, mode_t type) {
    struct stat st {};
    return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == geteuid() &&
           (st.st_mode & S_IFMT) == type;
}

bool IsTempFolderName(const std::string& name) {
    const std::size_t start = sizeof kFolderStart - 1;
    if (name.size() != start + kTagLength || name.rfind(kFolderStart, 0) != 0) return false;
    for (std::size_t i = start; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

int MakeTempFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0) return -1;
    // Locked while it is in use, so that another run's sweep of leftovers passes it by.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return Undo(fd, path);
    // Another folder in its place between the two steps is not ours to remove.
    if (!InPlace(fd, path)) return close(fd), errno = EAGAIN, -1;
    if (!MakeEmptyFile((std::filesystem::path(path) / kMark).string())) return Undo(fd, path);
    return fd;
}

std::string MakeTempFile(const std::string& folder, const std::string& suffix) {
    const std::string file = (std::filesystem::path(folder) / (kFileStart + suffix)).string();
    return MakeEmptyFile(file) ? file : std::string();
}

bool ListRunsFiles(int fd, std::vector<std::string>* entries) {
    DIR* listing = fdopendir(dup(fd));
    if (!listing) return false;
    bool marked = false, runs = true;
    while (const dirent* e = readdir(listing)) {
        if (IsDotOrDotDot(e->d_name)) continue;
        marked = marked || e->d_name == std::string(kMark);
        runs = runs && IsRunsName(e->d_name) && UsersOwn(fd, e->d_name, S_IFREG);
        entries->push_back(e->d_name);
    }
    closedir(listing);
    return marked && runs;
}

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

}  // namespace app
