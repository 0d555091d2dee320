// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "headless/regular_file.h"

namespace app {

std::string NotARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

int OpenRegularFile(const std::string& path, int flags, std::string* why) {
    mode_t refused = 0;
    const int fd = headless::OpenRegular(path, flags, &refused);
    if (why) *why = fd >= 0 ? "" : refused ? NotARegularFile(refused) : std::strerror(errno);
    return fd;
}

}  // namespace app
