// SPDX-License-Identifier: MIT
#pragma once
// Opening only regular files, and never waiting to find out what a path is: a FIFO holds a
// blocking open until its other end comes, a device may never end or swallow what is written,
// and opening one can act on it. What is no regular file is refused by its type, unopened.
// Nothing here allocates, throws or keeps state.

#include <sys/types.h>

namespace regular_file {

// The type (the S_IFMT bits of st_mode) of what path names, a link followed; 0 when nothing
// can be found there (errno says why).
mode_t TypeAt(const char* path);

// What a path of this type is when it is no regular file: "is a folder", "is a named pipe
// (FIFO)", "is a device", "is a socket" or "is not a regular file"; "" for a regular file and
// for 0. Never null.
const char* WhatItIs(mode_t type);

// A descriptor on path opened with flags (O_RDONLY, or O_WRONLY with O_CREAT, O_TRUNC,
// O_NOFOLLOW, ...; a file made has mode 0666 less the umask), blocking as usual once open and
// closed on exec; or -1. A link is judged by the file it names, unless O_NOFOLLOW asks for it to be
// refused (ELOOP). Its type is asked before the open: anything there but a regular file is refused
// unopened, and one put there between the question and the open is refused without waiting.
// A refusal gives its type in *refused (may be null; 0 otherwise) and sets errno to EISDIR
// for a folder, ENXIO for the rest; any other failure leaves errno to say why.
int Open(const char* path, int flags, mode_t* refused);

}  // namespace regular_file
