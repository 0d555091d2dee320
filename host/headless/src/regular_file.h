// SPDX-License-Identifier: MIT
#pragma once
// Opening a file the host reads whole (a scene, the preferences): only a regular file. A
// folder, a named pipe, a device or a socket is refused by what it is, before anything is
// read from it, and without waiting: a pipe without a writer or an endless device would
// otherwise hang the host or fill its memory.

#include <string>

namespace headless {

// A descriptor open for reading (close it), or -1. Then `what` tells what the path is when
// it is there but no regular file ("is a folder", "is a named pipe (FIFO)", ...), and is
// empty when it could not be opened at all (errno tells why).
int OpenRegularFile(const std::string& path, std::string* what);

}  // namespace headless
