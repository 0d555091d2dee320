// SPDX-License-Identifier: MIT
#pragma once
// A scene file written as its stream produces it: the body goes through a small buffer
// straight to the file, its CRC-32 kept on the way, so no copy of the whole body is held in
// memory. Space for the header is reserved at the start and written last. One 8-byte
// length at a time may be left open and filled once the bytes it counts are written (a
// node's own data, whose size is known only after its plug-in wrote it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/crc32.h"

namespace headless {

class FileSink {
  public:
    FileSink() = default;
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Creates (or empties) the file and reserves headerBytes for the header. Anything there
    // but a regular file is refused, and `what` says what it is (see OpenRegularFileToWrite).
    bool Open(const std::string& path, std::size_t headerBytes, std::string* what);
    bool Write(const void* data, std::size_t n);
    // Reserves an 8-byte length; false while another is open.
    bool OpenLength();
    // Fills the open length with the number of bytes written after it.
    bool CloseLength();
    // Writes the header into its reserved space and closes the file; false when anything
    // written failed to reach it.
    bool Finish(const void* header, std::size_t n);

    std::uint64_t BodyBytes() const { return bodyBytes_; }  // written after the header
    std::uint32_t Crc() const;                              // of the body; no length open
    bool Failed() const { return failed_; }
    // Why the file failed (an errno value), once a call on it failed; 0 when that is unknown.
    int Cause() const { return cause_; }

  private:
    bool Flush();
    bool Put(const void* data, std::size_t n);  // buffered, not counted
    bool WriteAll(const void* data, std::size_t n);
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t n);
    bool Fail(int cause);  // false, keeping the first cause

    int fd_ = -1;
    bool failed_ = false;
    int cause_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t headerBytes_ = 0;
    std::uint64_t bodyBytes_ = 0;
    std::uint64_t flushedBytes_ = 0;  // of the whole file
    std::uint32_t crc_ = 0;           // of the body, or of what follows an open length
    bool lengthOpen_ = false;
    std::uint64_t lengthAt_ = 0;     // file offset of the open length
    std::uint32_t crcBefore_ = 0;    // of the body before it
    std::uint64_t afterLength_ = 0;  // bytes written after it
};

}  // namespace headless
