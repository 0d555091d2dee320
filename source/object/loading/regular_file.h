// SPDX-License-Identifier: MIT
#pragma once
// Point files are read, and exports written, only when they are regular files. A FIFO would
// hold the open (or its reads) until some writer or reader came, a device such as /dev/zero
// never ends and /dev/null swallows an export: all are refused by their type, before they are
// opened, as a folder is (regular_file/regular_file.h).

#include "api/host_types.h"

// True when path names a regular file (a link is followed).
Bool IsRegularFile(const char* path);
// A descriptor open for reading on path when it is a regular file, else -1. Something put
// in its place between the test and the open is refused too, without blocking on it.
int OpenRegularFile(const char* path);
// The same for writing: a missing file is made (mode 0666 less the umask), a regular one
// emptied, anything else refused.
int OpenRegularFileToWrite(const char* path);
