// SPDX-License-Identifier: MIT
#pragma once
// Opening only regular files, and never waiting to find out what a path is: a FIFO without
// its other end would hold a blocking open, a device could be endless or swallow what is
// written, and opening some has effects of its own.

#include <sys/types.h>

#include <string>

namespace headless {

// A descriptor on path opened with flags (O_RDONLY, or O_WRONLY with O_CREAT, O_TRUNC,
// O_NOFOLLOW, ...; a file made has mode 0666 less the umask), or -1. A link is judged by the
// file it names, unless O_NOFOLLOW asks for the open to refuse it. When the path is there but
// is no regular file, it is refused unopened (or, put there meanwhile, without waiting):
// *refused (may be null) then receives its type (st_mode) and errno is EISDIR for a folder,
// ENXIO for the rest; otherwise *refused is 0 and errno tells why the open failed.
int OpenRegular(const std::string& path, int flags, mode_t* refused);

}  // namespace headless
