// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace headless {
namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

int Refused(mode_t mode, std::string* what) {
    if (what) *what = KindOf(mode);
    errno = S_ISDIR(mode) ? EISDIR : ENXIO;
    return -1;
}

// One opener for both ways. A link is judged by the file it names, unless O_NOFOLLOW asks
// for the open to refuse it.
int OpenIfRegular(const std::string& path, int flags, std::string* what) {
    if (what) what->clear();
    // Asked first, so that a device is never opened (opening some has effects of its own).
    struct stat st {};
    const bool follow = !(flags & O_NOFOLLOW);
    if ((follow ? ::stat : ::lstat)(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        return Refused(st.st_mode, what);
    // Without waiting, should a pipe have taken the file's place meanwhile: a reader's open
    // then succeeds and a writer's fails at once (ENXIO, no reader); asked again either way.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error != ELOOP && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return Refused(st.st_mode, what);
        return errno = error, -1;
    }
    const int status = ::fstat(fd, &st);
    const int error = errno;
    if (status != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return status != 0 ? (errno = error, -1) : Refused(st.st_mode, what);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string* what) {
    return OpenIfRegular(path, O_RDONLY, what);
}

int OpenRegularFileToWrite(const std::string& path, int flags, std::string* what) {
    return OpenIfRegular(path, O_WRONLY | flags, what);
}

}  // namespace headless
