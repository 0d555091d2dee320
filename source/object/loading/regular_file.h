// SPDX-License-Identifier: MIT
#pragma once
// Point files are read only when they are regular files. A FIFO would hold the open (or its
// reads) until some writer came, and a device such as /dev/zero never ends: both are refused
// by name, before they are opened, as a folder is.

#include "api/host_types.h"

// True when path names a regular file (a link is followed).
Bool IsRegularFile(const char* path);
// A descriptor open for reading on path when it is a regular file, else -1. Something put
// in its place between the test and the open is refused too, without blocking on it.
int OpenRegularFile(const char* path);
