// SPDX-License-Identifier: MIT
#include "regular_file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace regular_file {
namespace {

int Refuse(mode_t type, mode_t* refused) {
    if (refused) *refused = type & S_IFMT;
    errno = S_ISDIR(type) ? EISDIR : ENXIO;
    return -1;
}

// What path is, as the open will find it: a link followed unless O_NOFOLLOW.
int Ask(const char* path, int flags, struct stat* st) {
    return flags & O_NOFOLLOW ? ::lstat(path, st) : ::stat(path, st);
}

// The question before the open: 0 when path may be opened (a regular file, or nothing there
// yet for an open that makes it), else -1 as Open gives it.
int MayOpen(const char* path, int flags, mode_t* refused) {
    struct stat st {};
    if (Ask(path, flags, &st) != 0) return (flags & O_CREAT) && errno == ENOENT ? 0 : -1;
    if (S_ISLNK(st.st_mode)) return errno = ELOOP, -1;
    return S_ISREG(st.st_mode) ? 0 : Refuse(st.st_mode, refused);
}

// A writer's open of a FIFO without a reader fails at once (ENXIO), so does any open of a
// socket: asked again, what took the file's place is named.
int Failed(const char* path, int flags, mode_t* refused) {
    const int error = errno;
    struct stat st {};
    if (error != ELOOP && Ask(path, flags, &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        return Refuse(st.st_mode, refused);
    errno = error;
    return -1;
}

// The descriptor asked too, since the path may name something else than when it was asked;
// its open did not block, and from now on it does.
int Confirmed(int fd, mode_t* refused) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0) return fd;
    }
    const int error = errno;
    ::close(fd);
    if (st.st_mode != 0 && !S_ISREG(st.st_mode)) return Refuse(st.st_mode, refused);
    errno = error;
    return -1;
}

}  // namespace

mode_t TypeAt(const char* path) {
    struct stat st {};
    if (!path) return errno = EFAULT, 0;
    return ::stat(path, &st) == 0 ? st.st_mode & S_IFMT : 0;
}

const char* WhatItIs(mode_t type) {
    if (type == 0 || S_ISREG(type)) return "";
    if (S_ISDIR(type)) return "is a folder";
    if (S_ISFIFO(type)) return "is a named pipe (FIFO)";
    if (S_ISCHR(type) || S_ISBLK(type)) return "is a device";
    if (S_ISSOCK(type)) return "is a socket";
    return "is not a regular file";
}

int Open(const char* path, int flags, mode_t* refused) {
    if (refused) *refused = 0;
    if (!path) return errno = EFAULT, -1;
    if (MayOpen(path, flags, refused) != 0) return -1;
    const int fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    return fd < 0 ? Failed(path, flags, refused) : Confirmed(fd, refused);
}

}  // namespace regular_file
