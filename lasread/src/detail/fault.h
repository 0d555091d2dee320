// SPDX-License-Identifier: MIT
#pragma once
// Why a file could not be opened or a point could not be read.

#include "lasread/las_types.h"

namespace lasread::detail {

enum class Fault : U8 {
    None,
    CannotOpen,  // no such file, no permission
    IsFolder,    // there, but no regular file: refused unread
    IsNamedPipe,
    IsDevice,
    IsSocket,
    NotLas,              // too short for a header, or no "LASF" signature
    BadVersion,          // major version other than 1
    BadHeaderSize,       // header size below 227 or beyond the point data
    BadPointDataOffset,  // point data starting past the end of the file
    BadPointFormat,      // point format above 10, or compression bits without a laszip VLR
    BadRecordLength,     // record shorter than its point format needs
    BadScaleFactor,      // a scale factor that is NaN, infinite or 0
    BadOffset,           // an offset that is NaN or infinite
    BadBounds,           // a bound that is NaN or infinite
    BadLaszipVlr,        // laszip VLR too short, or an unknown coder
    UnsupportedCompressor,
    UnsupportedItems,  // item list, sizes or versions that do not fit the point format
    BadChunkTable,
    TruncatedPoints,  // the file ends inside a record or compressed chunk
    FewerPoints,      // the chunks hold fewer points than the header counts
    CorruptChunk,     // a compressed chunk that does not decode
    UncheckedChunks,  // no chunk table, and the chunks do not end where the point data ends
    OutOfMemory,
};

const char* Describe(Fault fault);

}  // namespace lasread::detail
