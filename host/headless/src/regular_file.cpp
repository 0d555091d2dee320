// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "headless/regular_file.h"

namespace headless {
namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

int Refused(mode_t mode, mode_t* refused) {
    if (refused) *refused = mode;
    errno = S_ISDIR(mode) ? EISDIR : ENXIO;
    return -1;
}

int OpenSaying(const std::string& path, int flags, std::string* what) {
    mode_t refused = 0;
    const int fd = OpenRegular(path, flags, &refused);
    if (what) *what = refused ? KindOf(refused) : "";
    return fd;
}

}  // namespace

int OpenRegular(const std::string& path, int flags, mode_t* refused) {
    if (refused) *refused = 0;
    // Asked first, so that a device is never opened.
    struct stat st {};
    const bool follow = !(flags & O_NOFOLLOW);
    if ((follow ? ::stat : ::lstat)(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        return Refused(st.st_mode, refused);
    // Without waiting, should a pipe have taken the file's place meanwhile: a reader's open
    // then succeeds and a writer's fails at once (ENXIO, no reader); asked again either way.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error != ELOOP && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return Refused(st.st_mode, refused);
        return errno = error, -1;
    }
    const int status = ::fstat(fd, &st);
    const int error = errno;
    if (status != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return status != 0 ? (errno = error, -1) : Refused(st.st_mode, refused);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenRegularFile(const std::string& path, std::string* what) {
    return OpenSaying(path, O_RDONLY, what);
}

int OpenRegularFileToWrite(const std::string& path, int flags, std::string* what) {
    return OpenSaying(path, O_WRONLY | flags, what);
}

}  // namespace headless
