// SPDX-License-Identifier: MIT
#include "object/loading/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Bool IsRegularFile(const char* path) {
    struct stat info {};
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int OpenRegularFile(const char* path) {
    if (!IsRegularFile(path)) return -1;
    // Not blocking: a FIFO swapped in after the test would otherwise wait for a writer here.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
