// SPDX-License-Identifier: MIT
#include "leftover_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "temp_folder.h"

namespace app {
namespace {

// Whether the entry of folder is this user's and, not through a link, a folder (or else a
// regular file).
bool OwnEntry(int folder, const char* name, bool wantFolder) {
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != geteuid())
        return false;
    return wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Whether entry is a name earlier versions gave the temporary file of the target `name`:
// ".NAME.tmp-", a tag, nothing or the target's suffix, and ".partial" for a
// writer's scratch copy.
bool IsFormerTempName(const std::string& entry, const std::string& name) {
    const std::string start = "." + name + ".tmp-";
    const std::size_t tagEnd = start.size() + kTempTagLength;
    if (entry.rfind(start, 0) != 0 || !TagAt(entry, start.size())) return false;
    std::string rest = entry.substr(tagEnd);
    const std::string partial = ".partial";
    if (rest.size() >= partial.size() &&
        rest.compare(rest.size() - partial.size(), partial.size(), partial) == 0)
        rest.resize(rest.size() - partial.size());
    return rest.empty() || rest == std::filesystem::path(name).extension().string();
}

// Removes the temporary folder a run left: only when no run holds it and it holds nothing
// but what a run puts there. Only the entries seen are removed: the folder stays if another
// came meanwhile.
void RemoveLeftFolder(int parent, const std::string& name) {
    if (!OwnEntry(parent, name.c_str(), true)) return;
    const int folder =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    std::vector<std::string> entries;
    if (flock(folder, LOCK_EX | LOCK_NB) == 0 && ListRunsFiles(folder, &entries)) {
        for (const std::string& entry : entries) unlinkat(folder, entry.c_str(), 0);
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    close(folder);  // the lock goes with it
}

}  // namespace

void SweepLeftovers(const std::string& folder, const std::string& name) {
    const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    std::vector<std::string> hidden;
    if (DIR* listing = fdopendir(dup(parent))) {
        while (const dirent* e = readdir(listing))
            if (e->d_name[0] == '.') hidden.push_back(e->d_name);
        closedir(listing);
    }
    for (const std::string& entry : hidden) {
        if (IsTempFolderName(entry))
            RemoveLeftFolder(parent, entry);
        else if (IsFormerTempName(entry, name) && OwnEntry(parent, entry.c_str(), false))
            unlinkat(parent, entry.c_str(), 0);
    }
    close(parent);
}

}  // namespace app
