// SPDX-License-Identifier: MIT
#pragma once
// What the object's file command makes of a LAS/LAZ file, worked out by reading the file through
// lasread: how many points it holds, how many could be read, and where the others went under
// the loading rules (every n-th point, the maximum, class 0 of a geo-coded file, withheld
// points). brumovis uses it to say why a file gave fewer points than it holds.

#include <cstdint>
#include <string>

namespace app {

struct LasCount {
    bool opened = false;
    std::string whyNotOpened;     // set when !opened
    std::uint64_t inFile = 0;     // the header's point count
    std::uint64_t read = 0;       // points read before the last one or the damage
    std::string damage;           // why reading stopped before inFile; empty when it did not
    int code = 1;                 // 1, or the GeoKey coordinate-system code
    std::uint64_t step = 0;       // left out by PCLOUD_LOAD_NTH
    std::uint64_t maximum = 0;    // not reached: the load stopped at the maximum
    std::uint64_t classZero = 0;  // class 0 in a geo-coded file
    std::uint64_t withheld = 0;
    std::uint64_t kept = 0;
};

// step and maximum as the object's parameters give them (PCLOUD_LOAD_NTH, PCLOUD_MAX_MILLIONS
// x 1,000,000).
LasCount CountLasFile(const std::string& path, int step, std::int64_t maximum);

// What CountLasFile gives without reading a point: whether the file opens, the header's point
// count and the coordinate-system code.
LasCount ReadLasHeader(const std::string& path);
// CountLasFile's result for a file whose every point was read and kept, from its header's part.
LasCount EveryPointKept(LasCount header);

// "1000 points in the file, 105 kept; 895 withheld", or why the file could not be read.
std::string DescribeLasCount(const LasCount& c);

// "read 300 of 1065 points: the file ends early" (or the damage found); empty when every point
// could be read.
std::string DescribeLasDamage(const LasCount& c);

}  // namespace app
