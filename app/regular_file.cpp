// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

std::string NotARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

int OpenRegularFile(const std::string& path, int flags, std::string* why) {
    std::string ignored;
    std::string& reason = why ? *why : ignored;
    // Asked first, so that nothing but a regular file is ever opened.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return reason = NotARegularFile(st.st_mode), -1;
    // Without blocking, should a FIFO take the file's place meanwhile: a reader's open of one
    // then succeeds and a writer's fails at once (no reader); asked again either way.
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            reason = NotARegularFile(st.st_mode);
        return -1;
    }
    struct stat opened {};
    const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (!regular || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        reason =
            regular || opened.st_mode == 0 ? std::strerror(errno) : NotARegularFile(opened.st_mode);
        close(fd);
        return -1;
    }
    reason.clear();
    return fd;
}

}  // namespace app
