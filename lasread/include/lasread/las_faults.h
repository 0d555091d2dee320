// SPDX-License-Identifier: MIT
#pragma once
// Why a LAS/LAZ file could not be opened or read to its end, as a short sentence for people
// (lasdump, and brumovis when it explains a file that gave fewer points than it holds).

#include <string>

class LASreader;

namespace lasread {

// Why LASreadOpener::open gives no reader for the file at `path` ("not a LAS file", "is a
// named pipe (FIFO)", ...).
std::string WhyNotOpened(const char* path);
// Why the reader's last read_point() returned FALSE; empty when its points simply ended. A
// corrupt LAZ chunk is named with its number and its points, none of which were read ("corrupt
// LAZ chunk 2 of 3, none of its 50000 points used", "... its 1 point not used").
std::string WhyReadStopped(const LASreader& reader);
// Whether that was because the file ends inside its point data (a file cut short).
bool ReadStoppedAtFileEnd(const LASreader& reader);
// Whether that was for want of memory, which says nothing of the file.
bool ReadStoppedForMemory(const LASreader& reader);

}  // namespace lasread
