// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "regular_file/regular_file.h"

namespace app {

std::string NotARegularFile(mode_t mode) {
    // S_IFMT keeps only the file-type bits, so the permission bits do not affect the wording.
    return regular_file::WhatItIs(mode & S_IFMT);
}

std::string NotAFileNorFolder(const std::string& path) {
    const mode_t type = regular_file::TypeAt(path.c_str());
    // A folder gives empty, so callers can tell it apart from FIFOs and devices.
    return S_ISDIR(type) ? std::string() : NotARegularFile(type);
}

int OpenRegularFile(const std::string& path, int flags, std::string* why) {
    mode_t refused = 0;
    const int fd = regular_file::Open(path.c_str(), flags, &refused);
    // A non-zero refused means the type was rejected without opening. Otherwise errno from the
    // failed open explains the failure, and a success clears why.
    if (why) *why = fd >= 0 ? "" : refused ? NotARegularFile(refused) : std::strerror(errno);
    return fd;
}

}  // namespace app
