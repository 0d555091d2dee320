// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "headless/linked_file.h"
#include "leftover_sweep.h"
#include "regular_file.h"
#include "temp_folder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A bare name such as out.png has no parent path, so its folder is the current one; the folder
// checks, the sweep and the temporary folder all use it.
fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Check, with the file that is written in *file: target, or the end of its chain of links.
bool Writable(const std::string& target, fs::path* file, std::string* error) {
    if (target.empty()) return *error = "no output file named", false;
    const std::string refused = target + ": cannot be written: ";
    std::error_code ec;
    *file = headless::LinkedFile(target, ec);
    if (ec) return *error = refused + WhyNotFollowed(ec), false;
    const fs::path folder = FolderOf(*file);
    // A failing status call leaves a status that does not exist, so it is reported as a missing
    // folder.
    fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus))
        return *error = refused + "the folder " + folder.string() + " does not exist", false;
    if (!fs::is_directory(folderStatus))
        return *error = refused + folder.string() + " is not a folder", false;
    struct stat st {};
    const bool exists = stat(file->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return *error = refused + NotARegularFile(st.st_mode) +
                        (S_ISDIR(st.st_mode) ? "; name a file" : ""),
               false;
    // Write and search permission on the folder are both needed to create the temporary folder and
    // to rename into the folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return *error = refused + std::strerror(errno) + " (the folder " + folder.string() + ")",
               false;
    return true;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once; with a mask of
// 022 a new file gets 0644.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

// Sets every field back to empty, so calling it twice, or from the destructor after Commit, does
// nothing more.
void OutputFile::Discard() {
    RemoveGuardedFolder(guarded_);
    guarded_ = -1;
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
    temp_.clear();
}

bool OutputFile::Check(const std::string& target, std::string* error) {
    fs::path file;
    return Writable(target, &file, error);
}

// Refuses a target that is one of the inputs, so writing the output cannot replace a file still
// being read.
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

// Begin drops any earlier temporary file first, then removes leftovers of killed runs in the
// target's folder before making its own.
bool OutputFile::Begin(const std::string& target, std::string* error, const std::string& suffix) {
    Discard();
    fs::path file;
    if (!Writable(target, &file, error)) return false;
    std::error_code ec;
    const fs::path folder = fs::absolute(FolderOf(file), ec);
    SweepLeftovers(folder.string());
    auto fail = [&](const std::string& why) {
        *error = target + ": cannot be written: " + why;
        Discard();
        return false;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = (folder / NewTempFolderName()).string();
        std::string why;
        guarded_ = GuardFolder(hidden, &why);
        if (guarded_ < 0) return fail(why);
        lock_ = MakeTempFolder(hidden);
        if (lock_ < 0) {
            const int made = errno;
            ForgetGuardedFolder(guarded_);
            guarded_ = -1;
            // EEXIST or EAGAIN means that name is taken or held by another run, so a fresh name is
            // tried; any other error fails at once, and after 100 tries the call gives up.
            if (made == EEXIST || made == EAGAIN) continue;
            return fail(std::strerror(made));
        }
        temp_ = MakeTempFile(hidden, suffix);
        if (temp_.empty()) return fail(std::strerror(errno));
        // asked_ keeps the name as given, for messages; target_ is the file at the end of its
        // links, which Commit replaces.
        asked_ = target;
        target_ = file.string();
        return true;
    }
    return fail("no free temporary name");
}

bool OutputFile::Commit(std::string* error) {
    if (temp_.empty()) return *error = target_ + ": nothing was written", false;
    struct stat old {};
    // An existing target keeps its permission bits (07777 includes setuid, setgid and sticky); a
    // new one gets 0666 less the umask.
    mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    std::string why;
    int fd = OpenRegularFile(temp_, O_RDONLY, &why);
    // The mode is set and the data synced before the rename, so the file that appears under the
    // target's name already has its mode and its data on disk.
    bool synced = fd >= 0 && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (fd >= 0 && !synced) why = std::strerror(errno);
    if (fd >= 0) close(fd);
    if (!synced || rename(temp_.c_str(), target_.c_str()) != 0) {
        *error = target_ + ": cannot be written: " + (synced ? std::strerror(errno) : why);
        Discard();
        return false;
    }
    // After the rename the temporary folder no longer holds the file, and Discard removes it and
    // releases its lock.
    Discard();
    return true;
}

// Replaces each mention of the temporary path with the name the user gave, so a writer's error
// names their file; the search resumes after the replacement, so an asked name containing temp_ is
// not replaced again.
std::string OutputFile::AsTarget(std::string error) const {
    if (temp_.empty()) return error;
    for (size_t at = error.find(temp_); at != std::string::npos;
         at = error.find(temp_, at + asked_.size()))
        error.replace(at, temp_.size(), asked_);
    return error;
}

}  // namespace app
