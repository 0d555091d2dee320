// SPDX-License-Identifier: MIT
#pragma once
// The hidden folder a run writes its temporary files in, beside the target: ".brumovis-tmp-"
// and six letters or digits, a name that does not grow with the target's. A folder load does
// not enter folders, so nothing left there is ever read in as points. The run locks the
// folder and marks it as its own before it puts anything else there; everything else in it
// begins with "output" (the temporary file, and a writer's scratch copies beside it).

#include <sys/types.h>

#include <string>
#include <vector>

namespace app {

// A new name for a temporary folder, different in every call and every process.
std::string NewTempFolderName();
// Whether name is shaped as NewTempFolderName makes them (a user may name a folder so too).
bool IsTempFolderName(const std::string& name);

// Makes the folder at path, locks it and marks it as a run's: the descriptor holding the lock,
// or -1 with errno (EEXIST: the name is taken; EAGAIN: another folder took its place before
// it was locked), having removed what it made.
int MakeTempFolder(const std::string& path);
// Makes the empty temporary file, named "output" and suffix, in the temporary folder; its
// path, or empty with errno. Nothing already there (a planted link) is written through.
std::string MakeTempFile(const std::string& folder, const std::string& suffix);

// Whether the entry name of the folder open as folder is this user's and, not through a link,
// of this type (S_IFDIR, S_IFREG).
bool UsersOwn(int folder, const char* name, mode_t type);

// Whether the folder open as fd is one a run made and holds nothing but what a run puts
// there (the mark, files of the run's names; this user's, no link, no folder), with their
// names in *entries.
bool ListRunsFiles(int fd, std::vector<std::string>* entries);

// Removes every entry of a temporary folder, then the folder. Safe in a signal handler.
void RemoveTempFolder(const char* path);

}  // namespace app
