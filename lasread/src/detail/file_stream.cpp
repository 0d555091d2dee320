// SPDX-License-Identifier: MIT
#include "detail/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "regular_file/regular_file.h"

namespace lasread::detail {

namespace {

// Reads a file or borrowed memory through one window. `data_` points at `buffer_` or at the
// memory, `base_` is the input offset of `data_[0]`, and `[pos_, end_)` holds the unread bytes.
// Seek only moves `pos_` when the target lies inside the window; otherwise it repositions the FILE
// and empties the window. Take, Read, TakeSome and TakeRecords draw on the window and call Fill
// when it runs short.
constexpr std::size_t kMinBuffer = 4096;

// Why a path that is there is not read: it is no regular file (0: it could not be opened).
Fault NotARegularFile(mode_t type) {
    if (S_ISDIR(type)) return Fault::IsFolder;
    if (S_ISFIFO(type)) return Fault::IsNamedPipe;
    if (S_ISSOCK(type)) return Fault::IsSocket;
    if (S_ISCHR(type) || S_ISBLK(type)) return Fault::IsDevice;
    // `refused` stays 0 when the open failed for another reason or when fstat or fdopen failed; no
    // test matches 0, so these cases give CannotOpen.
    return Fault::CannotOpen;
}

}  // namespace

std::unique_ptr<FileStream> FileStream::OpenFile(const char* path, std::size_t bufferSize,
                                                 Fault* why) {
    // With a null `why`, the fault is written to a local, so every path below can set it
    // unconditionally.
    Fault ignored = Fault::None;
    Fault& fault = why ? *why : ignored;
    fault = Fault::CannotOpen;
    std::unique_ptr<FileStream> s(new FileStream);
    // A FIFO would hold a blocking open until a writer came, a device may act on being opened:
    // neither is opened.
    mode_t refused = 0;
    const int fd = regular_file::Open(path, O_RDONLY, &refused);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !(s->file_ = ::fdopen(fd, "rb"))) {
        fault = NotARegularFile(refused);
        // Only a failed fdopen leaves the descriptor unowned here; once it succeeds, `file_` owns
        // it and the destructor closes it.
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::setvbuf(s->file_, nullptr, _IONBF, 0);  // our buffer is the only one
    s->size_ = static_cast<U64>(st.st_size);
    // The buffer is at least kMinBuffer bytes: a `bufferSize` of 0 gives 4096.
    s->buffer_.resize(std::max(bufferSize, kMinBuffer));
    s->data_ = s->buffer_.data();
    fault = Fault::None;
    return s;
}

std::unique_ptr<FileStream> FileStream::OpenMemory(const U8* data, std::size_t size) {
    std::unique_ptr<FileStream> s(new FileStream);
    s->data_ = data;
    s->end_ = size;
    s->size_ = size;
    return s;
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

bool FileStream::Seek(U64 offset) {
    if (offset > size_) return false;
    // An offset equal to `base_ + end_` still counts as inside the window; the next read then
    // calls Fill at that offset.
    if (offset >= base_ && offset - base_ <= end_) {
        pos_ = static_cast<std::size_t>(offset - base_);
        return true;
    }
    if (!file_ || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    base_ = offset;
    pos_ = end_ = 0;
    return true;
}

bool FileStream::Fill(std::size_t need) {
    // Memory input has nothing more to read, so this only reports whether the window already holds
    // `need` bytes.
    if (!file_) return end_ - pos_ >= need;
    std::size_t have = end_ - pos_;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, have);
        base_ += pos_;
        pos_ = 0;
        end_ = have;
    }
    // The buffer grows so that `need` bytes fit contiguously; `data_` is reset because the resize
    // may move the storage.
    if (buffer_.size() < need) {
        buffer_.resize(need);
        data_ = buffer_.data();
    }
    while (end_ < need) {
        // Reads stop at the size taken at open, so `want` reaches 0 at the end and Fill fails.
        U64 left = size_ - std::min(size_, base_ + end_);
        std::size_t want = static_cast<std::size_t>(std::min<U64>(buffer_.size() - end_, left));
        if (want == 0) return false;
        std::size_t got = std::fread(buffer_.data() + end_, 1, want, file_);
        if (got == 0) return false;
        end_ += got;
    }
    return true;
}

const U8* FileStream::TakeSlow(std::size_t n) {
    if (!Fill(n)) return nullptr;
    const U8* p = data_ + pos_;
    pos_ += n;
    return p;
}

bool FileStream::Read(void* dst, std::size_t n) {
    U8* out = static_cast<U8*>(dst);
    while (n > 0) {
        if (pos_ == end_ && !Fill(1)) return false;
        std::size_t step = std::min(n, end_ - pos_);
        std::memcpy(out, data_ + pos_, step);
        pos_ += step;
        out += step;
        n -= step;
    }
    return true;
}

std::span<const U8> FileStream::TakeSome(std::size_t max) {
    if (max == 0 || (pos_ == end_ && !Fill(1))) return {};
    std::size_t n = std::min(max, end_ - pos_);
    const U8* p = data_ + pos_;
    pos_ += n;
    return {p, n};
}

std::span<const U8> FileStream::TakeRecords(std::size_t length, U64 maxCount) {
    // Fill runs only when not even one record is buffered. The count rounds down to whole records:
    // with length 20, 50 bytes buffered and `maxCount` 10, it takes 40 bytes.
    if (length == 0 || maxCount == 0 || (end_ - pos_ < length && !Fill(length))) return {};
    std::size_t n =
        static_cast<std::size_t>(std::min<U64>(maxCount, (end_ - pos_) / length)) * length;
    const U8* p = data_ + pos_;
    pos_ += n;
    return {p, n};
}

}  // namespace lasread::detail
