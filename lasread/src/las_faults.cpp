// SPDX-License-Identifier: MIT
#include "lasread/las_faults.h"

#include "detail/file_stream.h"
#include "detail/reader_access.h"

namespace lasread {

std::string WhyNotOpened(const char* path) {
    detail::Fault fault = detail::Fault::CannotOpen;
    if (auto in = detail::FileStream::OpenFile(path, 1 << 16))
        delete detail::ReaderAccess::Open(std::move(in), fault);
    return detail::Describe(fault);
}

std::string WhyReadStopped(const LASreader& reader) {
    detail::Fault fault = detail::ReaderAccess::ReadFault(reader);
    return fault == detail::Fault::None ? std::string() : detail::Describe(fault);
}

bool ReadStoppedAtFileEnd(const LASreader& reader) {
    return detail::ReaderAccess::ReadFault(reader) == detail::Fault::TruncatedPoints;
}

}  // namespace lasread
