// SPDX-License-Identifier: MIT
#include "leftover_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "temp_folder.h"

namespace app {
namespace {

// Removes the temporary folder a run left: only when no run holds it and it holds nothing
// but what a run puts there. Only the entries seen are removed: the folder stays if another
// came meanwhile.
void RemoveLeftFolder(int parent, const std::string& name) {
    if (!UsersOwn(parent, name.c_str(), S_IFDIR)) return;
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

void SweepLeftovers(const std::string& folder) {
    const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    std::vector<std::string> hidden;
    if (DIR* listing = fdopendir(dup(parent))) {
        while (const dirent* e = readdir(listing))
            if (e->d_name[0] == '.') hidden.push_back(e->d_name);
        closedir(listing);
    }
    for (const std::string& entry : hidden)
        if (IsTempFolderName(entry)) RemoveLeftFolder(parent, entry);
    close(parent);
}

}  // namespace app
