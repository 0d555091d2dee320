// SPDX-License-Identifier: MIT
#include "detail/fault.h"

#include <sys/stat.h>

#include "regular_file/regular_file.h"

namespace lasread::detail {

// Maps each Fault to a fixed English message for display. The four faults for a path that is no
// regular file take their wording from regular_file::WhatItIs, passed the stat type bit that
// matches, so their text comes from that library rather than from here. Every other message is a
// string literal. UncheckedChunks says that none of the points were used, since such a file yields
// no chunk at all. A value outside the listed enumerators, such as a stray U8 cast to Fault,
// leaves the switch and gets "unknown fault".
const char* Describe(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "no fault";
        case Fault::CannotOpen:
            return "cannot open the file";
        case Fault::IsFolder:
            return regular_file::WhatItIs(S_IFDIR);
        case Fault::IsNamedPipe:
            return regular_file::WhatItIs(S_IFIFO);
        case Fault::IsDevice:
            return regular_file::WhatItIs(S_IFCHR);
        case Fault::IsSocket:
            return regular_file::WhatItIs(S_IFSOCK);
        case Fault::NotLas:
            return "not a LAS file";
        case Fault::BadVersion:
            return "unsupported LAS major version";
        case Fault::BadHeaderSize:
            return "bad header size";
        case Fault::BadPointDataOffset:
            return "point data offset past the end of the file";
        case Fault::BadPointFormat:
            return "unsupported point format";
        case Fault::BadRecordLength:
            return "point record length too short for its format";
        case Fault::BadScaleFactor:
            return "scale factor is not a finite non-zero number";
        case Fault::BadOffset:
            return "offset is not a finite number";
        case Fault::BadBounds:
            return "bounds are not finite numbers";
        case Fault::BadLaszipVlr:
            return "bad laszip VLR";
        case Fault::UnsupportedCompressor:
            return "unsupported LAZ compressor";
        case Fault::UnsupportedItems:
            return "unsupported LAZ items";
        case Fault::BadChunkTable:
            return "bad LAZ chunk table";
        case Fault::TruncatedPoints:
            return "file ends inside the point data";
        case Fault::FewerPoints:
            return "the file holds fewer points than its header counts";
        case Fault::CorruptChunk:
            return "corrupt LAZ chunk";
        case Fault::UncheckedChunks:
            return "damaged LAZ file without a chunk table: its chunks do not end where its point "
                   "data ends, none of its points used";
        case Fault::OutOfMemory:
            return "out of memory";
    }
    return "unknown fault";
}

}  // namespace lasread::detail
