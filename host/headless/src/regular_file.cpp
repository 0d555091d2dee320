// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <fcntl.h>

#include "regular_file/regular_file.h"

namespace headless {
namespace {

// Passes flags through to regular_file::Open and turns the mode it refused into words for what.
int OpenSaying(const std::string& path, int flags, std::string* what) {
    mode_t refused = 0;
    const int fd = regular_file::Open(path.c_str(), flags, &refused);
    if (what) *what = regular_file::WhatItIs(refused);
    return fd;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string* what) {
    return OpenSaying(path, O_RDONLY, what);
}

int OpenRegularFileToWrite(const std::string& path, int flags, std::string* what) {
    // O_WRONLY is always included, so callers add only creation or safety flags.
    return OpenSaying(path, O_WRONLY | flags, what);
}

}  // namespace headless
