// SPDX-License-Identifier: MIT
#pragma once
// Reading and checking the public header block and the VLRs of a LAS/LAZ file.

#include "detail/fault.h"
#include "detail/file_stream.h"
#include "lasread/las_header.h"

namespace lasread::detail {

// Fills `h` from the start of `in`. `formatByte` receives header byte 104 as stored (LAZ files
// set bit 7 on top of the point format). VLRs that would run into the point data are dropped.
Fault ReadHeader(FileStream& in, LASheader& h, U8& formatByte);

}  // namespace lasread::detail
