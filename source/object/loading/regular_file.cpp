// SPDX-License-Identifier: MIT
#include "object/loading/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Asked first, so that nothing but a regular file is ever opened (a missing one only when it
// is to be made); opened without blocking, since a FIFO swapped in after the test would
// otherwise wait for the other end (a writer's open then fails at once instead), and asked
// again on the descriptor.
int OpenIfRegular(const char* path, int flags) {
    struct stat info {};
    if (!path) return -1;
    if (::stat(path, &info) == 0 ? !S_ISREG(info.st_mode) : !(flags & O_CREAT)) return -1;
    int fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    const int mode = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || mode < 0 ||
        ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Bool IsRegularFile(const char* path) {
    struct stat info {};
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int OpenRegularFile(const char* path) {
    return OpenIfRegular(path, O_RDONLY);
}

int OpenRegularFileToWrite(const char* path) {
    return OpenIfRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
}
