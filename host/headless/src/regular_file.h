// SPDX-License-Identifier: MIT
#pragma once
// Opening a file the host reads whole (a scene, the preferences, a resource) or writes (a
// scene, a picture) only when it is a regular file (regular_file/regular_file.h), with a
// refusal said in words. A pipe or a device would otherwise hang the host, fill its memory or
// swallow what it writes.

#include <string>

namespace headless {

// A descriptor open for reading (close it), or -1. Then `what` (may be null) tells what the
// path is when it is there but no regular file ("is a folder", "is a named pipe (FIFO)",
// ...), and is empty when it could not be opened at all (errno tells why). A refusal sets
// errno too: EISDIR for a folder, ENXIO for the rest.
int OpenRegularFile(const std::string& path, std::string* what);

// The same for writing: flags are added to O_WRONLY (O_CREAT, O_TRUNC, O_NOFOLLOW, ...); a
// file made has mode 0666 less the umask.
int OpenRegularFileToWrite(const std::string& path, int flags, std::string* what);

}  // namespace headless
