// SPDX-License-Identifier: MIT
#pragma once
// Helpers for the LAS import tests: one LoadLasFile call whose records are copied out of host
// memory, and the class colours written out as the LAS standard's table gives them.

#include <array>
#include <string>
#include <vector>

#include "object/loading/las_import.h"
#include "point_records.h"
#include "sdk/memory.h"

namespace lasimport {

struct LasLoad {
    bool gotArray = false;
    Int32 count = -7;  // untouched when it stays so
    GeoFrame frame;
    std::vector<LoadedPoint> records;
};

// The frame starts with code 7 and sources of -7, so a load that leaves it alone shows.
inline GeoFrame UntouchedFrame() {
    GeoFrame f;
    f.code = 7;
    f.sourceLeft = f.sourceRight = f.sourceBottom = f.sourceTop = f.sourceMinZ = f.sourceMaxZ =
        -7.0;
    return f;
}

inline LasLoad Load(const char* path, Int32 maximum = 2147483647, Int32 step = 1,
                    Float displaySize = 200.0) {
    LasLoad r;
    r.frame = UntouchedFrame();
    LoadedPoint* p = LoadLasFile(path, r.count, displaySize, r.frame, maximum, step);
    r.gotArray = p != nullptr;
    if (p && r.count > 0) r.records.assign(p, p + r.count);
    HostFree(p);
    return r;
}

inline LasLoad Load(const std::string& path, Int32 maximum = 2147483647, Int32 step = 1,
                    Float displaySize = 200.0) {
    return Load(path.c_str(), maximum, step, displaySize);
}

using Colour = std::array<UInt16, 3>;

inline Colour ColourOf(const LoadedPoint& p) {
    return {p.red, p.green, p.blue};
}

// Classes with a colour of their own (the LAS standard's class numbers); others are grey by
// height.
inline bool ClassHasColour(int cls, Colour& colour) {
    struct Entry {
        int cls;
        Colour colour;
    };
    static const Entry kTable[] = {
        {2, {15535, 22222, 55535}}, {3, {15535, 15535, 15535}}, {4, {12767, 45167, 27647}},
        {5, {45535, 65535, 35535}}, {6, {35535, 0, 0}},         {7, {15535, 0, 25535}},
        {9, {2909, 12222, 55535}},  {10, {25535, 0, 25535}},    {17, {45535, 0, 45535}},
        {18, {65535, 0, 65535}},
    };
    for (const Entry& e : kTable) {
        if (e.cls != cls) continue;
        colour = e.colour;
        return true;
    }
    return false;
}

}  // namespace lasimport
