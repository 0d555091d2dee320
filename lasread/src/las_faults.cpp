// SPDX-License-Identifier: MIT
#include "lasread/las_faults.h"

#include "detail/file_stream.h"
#include "detail/reader_access.h"

namespace lasread {

// The file is opened only to learn why it fails. CannotOpen stands when no stream can be made;
// otherwise ReaderAccess::Open sets fault, and any reader it returns is deleted at once.
std::string WhyNotOpened(const char* path) {
    detail::Fault fault = detail::Fault::CannotOpen;
    if (auto in = detail::FileStream::OpenFile(path, 1 << 16, &fault))
        delete detail::ReaderAccess::Open(std::move(in), fault);
    return detail::Describe(fault);
}

std::string WhyReadStopped(const LASreader& reader) {
    detail::Fault fault = detail::ReaderAccess::ReadFault(reader);
    if (fault == detail::Fault::None) return {};
    // Every fault except CorruptChunk is described on its own.
    if (fault != detail::Fault::CorruptChunk) return detail::Describe(fault);
    // Which chunk, and that none of its points were handed out.
    U64 chunks = 0;
    detail::ChunkSpan chunk = detail::ReaderAccess::FaultChunk(reader, chunks);
    // chunk.index counts from zero but is shown from one. Index 2 of 10 chunks holding 500 points
    // reads "... 3 of 10, none of its 500 points used". The total is left out when chunks is 0,
    // and so is the point count.
    std::string text = std::string(detail::Describe(fault)) + " " + std::to_string(chunk.index + 1);
    if (chunks > 0) text += " of " + std::to_string(chunks);
    if (chunk.points == 1) return text + ", its 1 point not used";
    text += ", none of its";
    if (chunk.points > 0) text += " " + std::to_string(chunk.points);
    return text + " points used";
}

bool ReadStoppedAtFileEnd(const LASreader& reader) {
    return detail::ReaderAccess::ReadFault(reader) == detail::Fault::TruncatedPoints;
}

bool ReadStoppedForMemory(const LASreader& reader) {
    return detail::ReaderAccess::ReadFault(reader) == detail::Fault::OutOfMemory;
}

}  // namespace lasread
