// SPDX-License-Identifier: MIT
#pragma once
// LineReader: reads one text file line by line in large blocks. A line ends at a newline, a
// carriage return and newline pair, or a carriage return alone (as old editors and some
// instruments write them); the end is not part of the line, and a file that ends with a line
// end gives one more, empty, line before the end.

#include "api/host_types.h"

class LineReader {
  public:
    static constexpr Int64 kBlockBytes = Int64{1} << 16;

    // blockBytes: how much is read from the file at a time (at least 1).
    explicit LineReader(Int64 blockBytes = kBlockBytes);
    ~LineReader();  // closes the file
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a file for reading; false for no path, a missing or unreadable file, anything
    // but a regular file (a folder, a FIFO, a device), or when the host refuses the read
    // buffer.
    Bool Open(const char* path);
    // The next line, zero-terminated at length, valid until the next call; null at the end,
    // and also where a line did not fit the read buffer (see OutOfMemory).
    const char* NextLine(Int32& length);
    // True once a line longer than the buffer could not be held: the host refused the
    // larger buffer (or the line passed the longest length). The rest of the file is unread.
    Bool OutOfMemory() const { return outOfMemory_; }
    // The file's size in bytes (-1 when none is open); reading starts again at the beginning.
    Float FileSize();

  private:
    void Close();
    void Rewind();
    Bool ReadMore(Int64& scan);
    Int64 NextReturn();
    const char* CutLine(Int64 stop, Int64 endBytes, Int32& length);

    int fd_ = -1;
    Int64 blockBytes_;
    char* buffer_ = nullptr;  // host memory; one byte more than capacity_ for the zero
    Int64 capacity_ = 0;
    Int64 begin_ = 0;  // unread text is buffer_[begin_, end_)
    Int64 end_ = 0;
    // The first carriage return at or after begin_, or end_ when there is none before it.
    Int64 nextReturn_ = 0;
    Bool atEnd_ = false;  // a line has run into the end of the file
    Bool outOfMemory_ = false;
};
