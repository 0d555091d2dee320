// SPDX-License-Identifier: MIT
#include "las_count.h"

#include <memory>

#include "lasread/las_faults.h"
#include "lasread/las_geokeys.h"
#include "lasread/las_reader.h"
#include "terminal_text.h"

namespace app {
namespace {

// The import's per-point rules, in its order: the step first, then the maximum (tested before
// the point is looked at), then class 0 of a coded file, then the withheld flag; a point kept
// is clamped into the header's box in x and y.
void CountPoints(LASreader& reader, LasCount& c, int step, std::int64_t maximum) {
    const LASheader& h = reader.header;
    int counter = 0;
    while (reader.read_point()) {
        if (counter >= step) counter = 0;
        bool taken = counter == 0;
        ++counter;
        ++c.read;
        if (!taken) {
            ++c.step;
        } else if (static_cast<std::int64_t>(c.kept) > maximum) {
            --c.read;  // the import stops before it looks at this point
            c.maximum = c.inFile - c.read;
            return;
        } else if (c.code > 1 && reader.point.get_classification() == 0) {
            ++c.classZero;
        } else if (reader.point.get_deleted_flag()) {
            ++c.withheld;
        } else {
            ++c.kept;
            if (ClampMoves(h.min_x, h.max_x, reader.point.get_x()) ||
                ClampMoves(h.min_y, h.max_y, reader.point.get_y()))
                ++c.clamped;
        }
    }
    if (c.read < c.inFile && lasread::ReadStoppedForMemory(reader))
        c.outOfMemory = true;
    else if (c.read < c.inFile)
        c.damage = lasread::ReadStoppedAtFileEnd(reader) ? "the file ends early"
                                                         : lasread::WhyReadStopped(reader);
}

// Opens the file and fills in the header's part of c; null when it cannot be opened.
std::unique_ptr<LASreader> OpenCounted(const std::string& path, LasCount& c) {
    LASreadOpener opener;
    opener.set_file_name(path.c_str());
    std::unique_ptr<LASreader> reader(opener.open());
    if (!reader) {
        c.whyNotOpened = lasread::WhyNotOpened(path.c_str());
        return nullptr;
    }
    c.opened = true;
    c.inFile = reader->header.get_point_count();
    // The module's own rule, so that the code and the class-0 tally are the object's.
    int code = lasread::GeoKeyCode(reader->header);
    c.code = code > 1 ? code : 1;
    return reader;
}

}  // namespace

LasCount CountLasFile(const std::string& path, int step, std::int64_t maximum) {
    LasCount c;
    std::unique_ptr<LASreader> reader = OpenCounted(path, c);
    if (!reader) return c;
    if (c.inFile > 0) CountPoints(*reader, c, step, maximum);
    reader->close();
    return c;
}

bool ClampMoves(double lo, double hi, double v) {
    if (lo == hi) return v != lo;  // every point goes onto the one value
    const double t = (v - lo) / (hi - lo);
    return t < 0.0 || t > 1.0;
}

std::string DescribeLasCount(const LasCount& c) {
    if (!c.opened) return "not read as LAS/LAZ: " + c.whyNotOpened;
    if (c.inFile == 0) return "the header says the file holds no points";
    std::string text = CountOf(static_cast<std::int64_t>(c.inFile), "point") + " in the file, " +
                       std::to_string(c.kept) + " kept";
    std::string why;
    auto add = [&](std::uint64_t n, const std::string& rule) {
        if (n) why += (why.empty() ? "; " : ", ") + std::to_string(n) + " " + rule;
    };
    add(c.classZero, "of class 0 in a geo-coded file (code " + std::to_string(c.code) + ")");
    add(c.withheld, "withheld");
    add(c.step, "left out by the step (PCLOUD_LOAD_NTH)");
    add(c.maximum, "past the maximum (PCLOUD_MAX_MILLIONS)");
    add(c.damage.empty() ? 0 : c.inFile - c.read, "unreadable (" + c.damage + ")");
    if (c.clamped)
        why += "; " + CountOf(static_cast<std::int64_t>(c.clamped), "kept point") +
               " moved onto the header's box (x or y outside it)";
    return text + why;
}

std::string DescribeLasDamage(const LasCount& c) {
    if (!c.opened || c.damage.empty()) return {};
    return "read " + std::to_string(c.read) + " of " + std::to_string(c.inFile) +
           " points: " + c.damage;
}

}  // namespace app
