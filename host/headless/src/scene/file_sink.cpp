// SPDX-License-Identifier: MIT
#include "scene/file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "regular_file.h"

namespace headless {
namespace {

// Put flushes rather than let the buffer grow past this, and a run of this size or more bypasses
// the buffer entirely.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

}  // namespace

FileSink::~FileSink() {
    if (fd_ >= 0) close(fd_);
}

bool FileSink::Open(const std::string& path, std::size_t headerBytes, std::string* what) {
    fd_ = OpenRegularFileToWrite(path, O_CREAT | O_TRUNC, what);
    if (fd_ < 0) return Fail(errno);
    // The buffer starts as headerBytes zeros, so the first flush also writes placeholder header
    // bytes at offset 0, and flushedBytes_ and lengthAt_ count from the start of the file.
    buffer_.reserve(kBufferBytes);
    headerBytes_ = headerBytes;
    buffer_.assign(headerBytes, 0);
    return true;
}

bool FileSink::WriteAll(const void* data, std::size_t n) {
    if (!WriteAt(flushedBytes_, data, n)) return false;
    flushedBytes_ += n;
    return true;
}

// pwrite may write less than asked, so this loops until all n bytes are written; EINTR retries,
// and a zero return fails with cause 0.
bool FileSink::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        ssize_t done = pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return Fail(done < 0 ? errno : 0);
        p += done;
        n -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool FileSink::Fail(int cause) {
    if (!failed_) cause_ = cause;
    failed_ = true;
    return false;
}

// The buffer is cleared even when the write failed; by then failed_ is set and every later call
// fails anyway.
bool FileSink::Flush() {
    if (failed_ || fd_ < 0) return failed_ = true, false;
    bool ok = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

// Bytes placed here are not counted in the CRC or bodyBytes_. For example, with 10 bytes free and
// n = 20, the buffer is flushed and then the 20 bytes are buffered.
bool FileSink::Put(const void* data, std::size_t n) {
    if (buffer_.size() + n > kBufferBytes) {
        if (!Flush()) return false;
        // Large runs (a block's arrays) go to the file from where they are.
        if (n >= kBufferBytes) return WriteAll(data, n);
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + n);
    return true;
}

bool FileSink::Write(const void* data, std::size_t n) {
    if (failed_ || fd_ < 0) return failed_ = true, false;
    if (n == 0) return true;
    crc_ = Crc32(crc_, data, n);
    bodyBytes_ += n;
    afterLength_ += n;
    return Put(data, n);
}

bool FileSink::OpenLength() {
    if (failed_ || fd_ < 0 || lengthOpen_) return failed_ = true, false;
    const std::uint8_t zeros[8] = {};
    // Taken before Put, which may flush. Put flushes the whole buffer before taking the 8 bytes,
    // so they lie wholly in the buffer or wholly in the file.
    lengthAt_ = flushedBytes_ + buffer_.size();
    if (!Put(zeros, sizeof zeros)) return false;
    bodyBytes_ += sizeof zeros;
    crcBefore_ = crc_;
    // The CRC restarts after the length so that CloseLength can splice the real length in ahead of
    // it.
    crc_ = 0;
    afterLength_ = 0;
    lengthOpen_ = true;
    return true;
}

bool FileSink::CloseLength() {
    if (failed_ || fd_ < 0 || !lengthOpen_) return failed_ = true, false;
    lengthOpen_ = false;
    const std::uint64_t length = afterLength_;  // little-endian, as the stream writes it
    if (lengthAt_ >= flushedBytes_)
        std::memcpy(buffer_.data() + (lengthAt_ - flushedBytes_), &length, sizeof length);
    else if (!WriteAt(lengthAt_, &length, sizeof length))
        return false;
    // The body's CRC: what came before, the length, then what followed it.
    crc_ = Crc32Join(Crc32(crcBefore_, &length, sizeof length), crc_, afterLength_);
    return true;
}

std::uint32_t FileSink::Crc() const {
    return crc_;
}

// The file is closed even after a failure. fd_ becomes -1, so every later Write or Flush fails.
bool FileSink::Finish(const void* header, std::size_t n) {
    if (lengthOpen_ || n != headerBytes_ || !Flush() || !WriteAt(0, header, n)) failed_ = true;
    if (fd_ >= 0 && close(fd_) != 0) Fail(errno);
    fd_ = -1;
    return !failed_;
}

}  // namespace headless
