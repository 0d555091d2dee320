// SPDX-License-Identifier: MIT
#pragma once
// Opening only regular files, never waiting to find out what a path is: the host's opener
// (headless/regular_file.h), with brumovis's words for a refusal.

#include <sys/types.h>

#include <string>

namespace app {

// A descriptor on path opened with flags (O_RDONLY, or O_WRONLY | O_CREAT | O_TRUNC to make
// or empty it; a file made has mode 0666 less the umask), or -1 with why saying why. Only a
// regular file is opened (a link is followed): a FIFO, a device or a folder is refused
// unopened ("it is a FIFO, not a regular file"), and one put in its place meanwhile without
// waiting for the other end. why may be null.
int OpenRegularFile(const std::string& path, int flags, std::string* why);

// What a path that exists but is no regular file is ("it is a FIFO, not a regular file").
std::string NotARegularFile(mode_t mode);

}  // namespace app
