// SPDX-License-Identifier: MIT
// LineReader over POSIX reads into one host block. A line is cut in place: the first byte of
// its end becomes the terminating zero, so no line is copied.

#include "object/loading/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "object/loading/regular_file.h"
#include "sdk/memory.h"

namespace {
// A line's length must fit the Int32 that reports it.
constexpr Int64 kMaxLineBytes = std::numeric_limits<Int32>::max();
}  // namespace

LineReader::LineReader(Int64 blockBytes)
    : blockBytes_(blockBytes < 1 ? 1 : (blockBytes > kMaxLineBytes ? kMaxLineBytes : blockBytes)) {}

LineReader::~LineReader() {
    Close();
    HostFree(buffer_);
}

void LineReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Bool LineReader::Open(const char* path) {
    Close();
    Rewind();
    int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    if (!buffer_) {
        buffer_ = static_cast<char*>(HostAlloc(blockBytes_ + 1, "linereader", __LINE__));
        if (!buffer_) {
            ::close(fd);
            return false;
        }
        capacity_ = blockBytes_;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    return true;
}

void LineReader::Rewind() {
    begin_ = end_ = 0;
    nextReturn_ = 0;
    atEnd_ = false;
    outOfMemory_ = false;
}

// The first carriage return at or after begin_, or end_ when there is none; each byte is
// looked at once, however many lines it takes to reach a return.
inline Int64 LineReader::NextReturn() {
    if (nextReturn_ < begin_) nextReturn_ = begin_;
    if (nextReturn_ < end_ && buffer_[nextReturn_] != '\r') {
        const void* at = std::memchr(buffer_ + nextReturn_ + 1, '\r',
                                     static_cast<size_t>(end_ - nextReturn_ - 1));
        nextReturn_ = at ? static_cast<const char*>(at) - buffer_ : end_;
    }
    return nextReturn_;
}

// The line runs from begin_ to stop, where its end of endBytes bytes starts.
inline const char* LineReader::CutLine(Int64 stop, Int64 endBytes, Int32& length) {
    const Int64 n = stop - begin_;
    char* line = buffer_ + begin_;
    line[n] = '\0';
    begin_ = stop + endBytes;
    length = static_cast<Int32>(n);
    return line;
}

const char* LineReader::NextLine(Int32& length) {
    length = 0;
    if (fd_ < 0 || atEnd_) return nullptr;
    Int64 scan = begin_;
    for (;;) {
        // Newlines are looked for only before the next carriage return.
        const Int64 ret = NextReturn();
        const void* newline = std::memchr(buffer_ + scan, '\n', static_cast<size_t>(ret - scan));
        if (newline) return CutLine(static_cast<const char*>(newline) - buffer_, 1, length);
        // A carriage return ends the line; a newline right after it belongs to the same end,
        // which the byte after a return at the block's end has to be read to tell.
        if (ret + 1 < end_) return CutLine(ret, buffer_[ret + 1] == '\n' ? 2 : 1, length);
        scan = ret;
        if (!ReadMore(scan)) {
            // A line that could not be held is no line: nothing of it is handed out.
            if (outOfMemory_) {
                atEnd_ = true;
                return nullptr;
            }
            // A carriage return as the file's last byte (moved to the front, maybe).
            if (nextReturn_ < end_) return CutLine(nextReturn_, 1, length);
            // The end of the file (or a read that failed): the rest is the last line.
            atEnd_ = true;
            return CutLine(end_, 0, length);
        }
    }
}

Float LineReader::FileSize() {
    if (fd_ < 0) return -1.0;
    off_t size = ::lseek(fd_, 0, SEEK_END);
    ::lseek(fd_, 0, SEEK_SET);
    Rewind();
    return static_cast<Float>(size);
}

// Moves the unfinished line to the front, enlarges the block when the line fills it, and
// reads on. False at the end of the file, on a read error, or (out of memory) when the
// block cannot be enlarged.
Bool LineReader::ReadMore(Int64& scan) {
    if (begin_ > 0) {
        std::memmove(buffer_, buffer_ + begin_, static_cast<size_t>(end_ - begin_));
        end_ -= begin_;
        scan -= begin_;
        nextReturn_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        Int64 grown = capacity_ > kMaxLineBytes / 2 ? kMaxLineBytes : 2 * capacity_;
        void* block = capacity_ < kMaxLineBytes
                          ? HostRealloc(buffer_, grown + 1, "linereader", __LINE__)
                          : nullptr;
        if (!block) {
            outOfMemory_ = true;
            return false;
        }
        buffer_ = static_cast<char*>(block);
        capacity_ = grown;
    }
    for (;;) {
        ssize_t n = ::read(fd_, buffer_ + end_, static_cast<size_t>(capacity_ - end_));
        if (n > 0) {
            end_ += n;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}
