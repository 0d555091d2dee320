// SPDX-License-Identifier: MIT
#pragma once
// Opening a LASreader over any FileStream (a file, or memory for the fuzzer and tests), with the
// reason when it fails.

#include <memory>

#include "detail/chunks.h"
#include "detail/fault.h"
#include "detail/file_stream.h"
#include "lasread/las_reader.h"

namespace lasread::detail {

struct ReaderAccess {
    // Null with `fault` set when the input is not a LAS/LAZ file this reader supports. LAZ
    // chunks decode on up to `threads` worker threads (1: in the caller's thread).
    static LASreader* Open(std::unique_ptr<FileStream> in, Fault& fault, U32 threads = 1);
    // Whether the reader decodes LAZ chunks on worker threads.
    static bool DecodesInParallel(const LASreader& reader);
    // Why the last read_point() failed (Fault::None at the end of the points or after close()).
    static Fault ReadFault(const LASreader& reader);
    // The LAZ chunk the read stopped in, when a fault stopped it there; `chunks` receives how
    // many chunks the file's table lists (0 without one).
    static ChunkSpan FaultChunk(const LASreader& reader, U64& chunks);
};

}  // namespace lasread::detail
