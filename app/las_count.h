// SPDX-License-Identifier: MIT
#pragma once
// What the object's file command makes of a LAS/LAZ file, worked out by reading the file through
// lasread: how many points it holds, how many could be read, where the others went under the
// loading rules (every n-th point, the maximum, class 0 of a geo-coded file, withheld points)
// and how many of the kept ones the import moves onto the header's box. brumovis uses it to say
// what each file gave.

#include <cstdint>
#include <string>

namespace app {

struct LasCount {
    bool opened = false;
    std::string whyNotOpened;     // set when !opened
    std::uint64_t inFile = 0;     // the header's point count
    std::uint64_t read = 0;       // points read before the last one or the damage
    std::string damage;           // why reading stopped before inFile; empty when it did not
    bool outOfMemory = false;     // the count itself ran short of memory: it says nothing
    int code = 1;                 // 1, or the GeoKey coordinate-system code
    std::uint64_t step = 0;       // left out by PCLOUD_LOAD_NTH
    std::uint64_t maximum = 0;    // not reached: the load stopped at the maximum
    std::uint64_t classZero = 0;  // class 0 in a geo-coded file
    std::uint64_t withheld = 0;
    std::uint64_t kept = 0;
    std::uint64_t clamped = 0;  // kept points whose x or y lies outside the header's box
};

// step and maximum as the object's parameters give them (PCLOUD_LOAD_NTH, PCLOUD_MAX_MILLIONS
// x 1,000,000).
LasCount CountLasFile(const std::string& path, int step, std::int64_t maximum);

// Whether the import's clamp of a coordinate into [lo, hi] (the header's bounds) moves v: as the
// import computes it, v's place between the bounds falls outside 0 to 1.
bool ClampMoves(double lo, double hi, double v);

// "1000 points in the file, 105 kept; 895 withheld; 3 kept points moved onto the header's box
// (x or y outside it)", or why the file could not be read.
std::string DescribeLasCount(const LasCount& c);

// "read 300 of 1065 points: the file ends early" (or the damage found); empty when every point
// could be read.
std::string DescribeLasDamage(const LasCount& c);

}  // namespace app
