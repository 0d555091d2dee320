// SPDX-License-Identifier: MIT
#pragma once
// Opening only regular files, never waiting to find out what a path is
// (regular_file/regular_file.h), with a refusal said in words.

#include <sys/types.h>

#include <string>

namespace app {

// A descriptor on path opened with flags (O_RDONLY, or O_WRONLY | O_CREAT | O_TRUNC to make
// or empty it; a file made has mode 0666 less the umask), or -1 with why saying why. Only a
// regular file is opened (a link is followed): a FIFO, a device or a folder is refused
// unopened ("is a named pipe (FIFO)"), and one put in its place meanwhile without waiting
// for the other end. why may be null.
int OpenRegularFile(const std::string& path, int flags, std::string* why);

// What a path of this type (st_mode) is when it is no regular file ("is a named pipe (FIFO)",
// "is a device", ...); empty for a regular file.
std::string NotARegularFile(mode_t mode);

// The same for what path names (a link followed), found without opening it; empty for a
// regular file, a folder and a path with nothing there.
std::string NotAFileNorFolder(const std::string& path);

}  // namespace app
