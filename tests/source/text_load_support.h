// SPDX-License-Identifier: MIT
#pragma once
// Helpers for the text loading tests: a record's description for failure messages, and one
// LoadTextFile call whose records are copied out of host memory.

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "object/loading/load_text_file.h"
#include "object/loading/text_loader.h"
#include "point_records.h"
#include "sdk/memory.h"

namespace textload {

inline std::string Describe(const LoadedPoint& p) {
    std::ostringstream s;
    s.precision(17);
    s << "{" << p.x << " " << p.y << " " << p.z << " | n " << p.nx << " " << p.ny << " " << p.nz
      << " | i " << p.intensity << " | rgb " << p.red << " " << p.green << " " << p.blue
      << " | flags " << p.flags << "}";
    return s.str();
}

// A record's fields in the order x y z nx ny nz intensity red green blue.
using Fields = std::array<double, 10>;

inline Fields FieldsOf(const LoadedPoint& p) {
    return {p.x,
            p.y,
            p.z,
            p.nx,
            p.ny,
            p.nz,
            double(p.intensity),
            double(p.red),
            double(p.green),
            double(p.blue)};
}

// Equal values, NaN matching NaN.
inline bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

struct LoadResult {
    bool gotArray = false;  // an array came back
    Int32 count = -1;
    GeoFrame frame;
    std::vector<LoadedPoint> records;
};

inline LoadResult Load(TextLoader& loader, const std::string& path, Int32 maximum = 1000000,
                       Int32 step = 1, Float displaySize = 200.0) {
    LoadResult r;
    LoadedPoint* p =
        LoadTextFile(loader, Filename(path.c_str()), r.count, displaySize, r.frame, maximum, step);
    r.gotArray = p != nullptr;
    if (p && r.count > 0) r.records.assign(p, p + r.count);
    HostFree(p);
    return r;
}

inline std::vector<double> Xs(const std::vector<LoadedPoint>& records) {
    std::vector<double> xs;
    for (const LoadedPoint& p : records) xs.push_back(p.x);
    return xs;
}

}  // namespace textload
