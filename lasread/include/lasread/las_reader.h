// SPDX-License-Identifier: MIT
#pragma once
// LAS 1.0-1.4 and LAZ reading with LASlib's calls: a LASreadOpener names the file and opens a
// LASreader, which holds the header and the current point and reads the points in file order.
// Names: LASlib's classes, calls and fields keep LASlib's spelling; all else takes the project's:
// types and functions CamelCase, variables lowerCamel (private members end in _), constants kName.

#include <memory>
#include <string>

#include "lasread/las_header.h"
#include "lasread/las_point.h"
#include "lasread/las_types.h"

namespace lasread::detail {
class PointSource;
struct ReaderAccess;
}  // namespace lasread::detail

class LASreader {
  public:
    LASheader header;
    LASpoint point;            // the point read last
    lasread::I64 npoints = 0;  // header.get_point_count(), capped at INT64_MAX
    lasread::I64 p_count = 0;  // points read so far

    // Reads the next point into `point`. FALSE after the last point, at a truncated or corrupt
    // record or chunk (the points read before it stay valid; a plain file's whole records are
    // all read), and after close().
    lasread::BOOL read_point() {
        // Plain format 0-5 records already in the buffer: the import's per-point call costs no
        // more than copying the record's fields. Both paths end in the same stores, so a caller's
        // loop can keep the position in a register from one call to the next.
        if (next_ == end_) [[unlikely]] {
            if (!ReadPointSlow()) return lasread::FALSE;
            if (next_ == end_) return lasread::TRUE;  // decoded into `point` already
        }
        lasread::detail::UnpackPlainRecord(next_, rgbOffset_, point);
        next_ += recordLength_;
        ++p_count;
        return lasread::TRUE;
    }
    // The most points the file can really hold, at most npoints: a forged header count can claim
    // far more than the point data has room for. Plain records: the bytes after the point data
    // offset over the record length; LAZ: what the chunk table (or, without one, the chunk size
    // and the compressed data's length) allows. 0 after close().
    lasread::I64 get_max_point_count() const;
    // Closes the file. Safe to call more than once; the destructor calls it too.
    void close();

    ~LASreader();
    LASreader(const LASreader&) = delete;
    LASreader& operator=(const LASreader&) = delete;

  private:
    friend struct lasread::detail::ReaderAccess;
    LASreader();
    // Refills next_/end_ from the buffer (plain formats 0-5), or reads the point itself.
    lasread::BOOL ReadPointSlow();

    std::unique_ptr<lasread::detail::PointSource> source_;
    // Whole plain records waiting in the read buffer, none beyond npoints.
    const lasread::U8* next_ = nullptr;
    const lasread::U8* end_ = nullptr;
    lasread::U32 recordLength_ = 0;
    lasread::U32 rgbOffset_ = 0;
};

class LASreadOpener {
  public:
    LASreadOpener() = default;

    // Size of the file read buffer in bytes (LASlib's default is 262,144).
    void set_io_ibuffer_size(lasread::U32 bytes) { bufferSize_ = bytes; }
    // Worker threads that decode LAZ chunks ahead of read_point(); the points and any fault are
    // the same either way. 1 decodes in the reading thread. 0 (the default) takes
    // lasread::LazThreadsFromEnvironment(). At most 64. Files without a chunk table always
    // decode in the reading thread.
    void set_decompression_threads(lasread::U32 threads) { threads_ = threads; }
    // Names the file to open. One file is read: the name set last wins, whatever `unique` says.
    void set_file_name(const char* file_name, lasread::BOOL unique = lasread::FALSE);
    // Opens the named file and reads its header. The caller owns the reader: close() it and then
    // delete it (deleting an open reader closes it). Null without a name, or when the file cannot
    // be read or is not a LAS/LAZ file this reader supports; nothing is printed (the reason:
    // lasread::WhyNotOpened). A file cut short inside its point data opens.
    LASreader* open();

  private:
    std::string fileName_;
    lasread::U32 bufferSize_ = 262144;
    lasread::U32 threads_ = 0;
};

namespace lasread {

// The LAZ decoding threads an opener left at 0 uses: the environment variable
// BRUMOVIS_LAZ_THREADS when it holds a whole number from 1 to 64 (a larger number gives 64),
// else the machine's cores, at most 8. `problem` says what is wrong with a setting that is not
// used as given, and what is used instead; it is empty when the setting is unset, empty or good.
struct LazThreadSetting {
    U32 threads = 1;
    std::string problem;
};
LazThreadSetting LazThreadsFromEnvironment();

}  // namespace lasread
