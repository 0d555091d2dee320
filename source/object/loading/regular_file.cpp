// SPDX-License-Identifier: MIT
#include "object/loading/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "regular_file/regular_file.h"

// S_ISREG accepts only regular files, so folders, FIFOs and devices give false.
Bool IsRegularFile(const char* path) {
    return S_ISREG(regular_file::TypeAt(path));
}

int OpenRegularFile(const char* path) {
    return regular_file::Open(path, O_RDONLY, nullptr);
}

// O_TRUNC empties an existing file at the open, and O_CREAT makes a missing one.
int OpenRegularFileToWrite(const char* path) {
    return regular_file::Open(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
}
