// SPDX-License-Identifier: MIT
// LoadLasFile: opens the file through lasread, takes the GeoKey code and the frame from its
// header, then reads every step-th point into records coloured by RGB or by class.

#include "object/loading/las_import.h"

#include <algorithm>
#include <memory>

#include "lasread/las_geokeys.h"
#include "lasread/las_reader.h"
#include "object/host_block.h"
#include "object/loading/load_status.h"
#include "object/loading/regular_file.h"
#include "object/loading/source_frame.h"
#include "sdk/memory.h"

namespace {

constexpr lasread::U32 kInputBufferBytes = 2 * 262144;  // twice LASlib's default

constexpr Int64 kMostPoints = 2147483647;  // the count goes back as an Int32
constexpr Int64 kProgressEvery = 1024;     // stored records between progress updates

struct Rgb {
    UInt16 red, green, blue;
};

// Colours of the LAS classes that have one; every other class is grey by height.
struct ClassColours {
    Rgb colour[256] = {};
    bool fixed[256] = {};
};

constexpr ClassColours MakeClassColours() {
    struct Entry {
        int cls;
        Rgb colour;
    };
    constexpr Entry kEntries[] = {
        {2, {15535, 22222, 55535}},  // ground
        {3, {15535, 15535, 15535}},  // low vegetation
        {4, {12767, 45167, 27647}},  // medium vegetation
        {5, {45535, 65535, 35535}},  // high vegetation
        {6, {35535, 0, 0}},          // building
        {7, {15535, 0, 25535}},      // low point (noise)
        {9, {2909, 12222, 55535}},   // water
        {10, {25535, 0, 25535}},     // rail
        {17, {45535, 0, 45535}},     // bridge deck
        {18, {65535, 0, 65535}},     // high noise
    };
    ClassColours table;
    for (const Entry& e : kEntries) {
        table.colour[e.cls] = e.colour;
        table.fixed[e.cls] = true;
    }
    return table;
}

constexpr ClassColours kClassColours = MakeClassColours();

// The low 16 bits of int64(z * 65535): the ramp repeats every 65536/65535 units of height.
// Heights beyond the Int64 range (and NaN) give 0, the low bits of the x86 conversion's result.
UInt16 GreyOfHeight(Float z) {
    const Float g = z * 65535.0;
    if (!(g > -9.2e18 && g < 9.2e18)) return 0;
    return static_cast<UInt16>(static_cast<Int64>(g));
}

Rgb ClassColour(lasread::U8 cls, Float z) {
    if (kClassColours.fixed[cls]) return kClassColours.colour[cls];
    const UInt16 g = GreyOfHeight(z);
    return {g, g, g};
}

// Records for the points that can be stored: at most every step-th of count, and the
// maximum + 1. At least one, so that a load that stores nothing still returns an array.
Int64 RecordsToReserve(Int64 count, Int32 maximum, Int32 step) {
    const Int64 n = std::max(step, 1);
    const Int64 selected = (count + n - 1) / n;
    return std::max<Int64>(std::min({count, selected, Int64{maximum} + 1}), 1);
}

struct LoadPlan {
    Int64 count;     // the header's point count, limited to Int32
    Int64 capacity;  // records reserved
    Int32 maximum;
    Int32 step;
    bool skipClassZero;  // files with a coordinate system leave class 0 out
    SourceBounds box;    // the header's bounds, which stored x and y are clamped into
};

class ProgressShown {
  public:
    ProgressShown(Int64 count, Int32 step)
        : count_(count),
          quotient_(static_cast<Float>(std::max<Int64>(count / std::max(step, 1), 1))) {}

    void Update(Int64 stored) {
        const Int64 percent = static_cast<Int64>(static_cast<Float>(stored) / quotient_ * 100.0);
        if (percent == shown_) return;
        ShowLoadPercent(static_cast<Int32>(percent));
        ShowLoadProgress(stored, count_);
        shown_ = percent;
    }

  private:
    const Int64 count_;
    const Float quotient_;
    Int64 shown_ = 0;
};

// The point loop, chosen once per file by whether its format carries RGB. Returns the
// number of records stored; largest is the largest colour value among them.
template <bool kHasRgb>
Int64 ReadPoints(LASreader& reader, const LoadPlan& plan, LoadedPoint* records, UInt16& largest) {
    const LASheader& header = reader.header;
    const LASpoint& point = reader.point;
    const SourceBounds box = plan.box;  // local: the record stores could alias the header
    const Float width = box.maxX - box.minX, depth = box.maxY - box.minY;
    const Int32 step = plan.step;
    ProgressShown progress(plan.count, plan.step);
    Int64 stored = 0;
    Int32 counter = 0;
    UInt16 most = 0;
    while (reader.read_point()) {
        if (counter >= step) counter = 0;
        if (counter++ != 0) continue;
        if (stored > plan.maximum || stored >= plan.capacity) break;
        if (plan.skipClassZero && point.get_classification() == 0) continue;
        if (point.get_deleted_flag()) continue;
        const Float x = header.get_x(point.X), y = header.get_y(point.Y), z = header.get_z(point.Z);
        const Rgb c = kHasRgb ? Rgb{point.rgb[0], point.rgb[1], point.rgb[2]}
                              : ClassColour(point.get_classification(), z);
        most = std::max({most, c.red, c.green, c.blue});
        LoadedPoint& r = records[stored++];
        r.x = Normalise01(box.minX, box.maxX, x) * width + box.minX;
        r.y = Normalise01(box.minY, box.maxY, y) * depth + box.minY;
        r.z = z;
        r.nx = 0.0;
        r.ny = 1.0;
        r.nz = 0.0;
        r.intensity = 0;
        r.red = c.red;
        r.green = c.green;
        r.blue = c.blue;
        r.flags = point.get_scan_direction_flag() ? 1 : 0;
        if (stored % kProgressEvery == 0) progress.Update(stored);
    }
    largest = most;
    return stored;
}

// Files whose colours never exceed 255 hold 8-bit colours: widened to 16 bits by 255.
void WidenEightBitColours(LoadedPoint* records, Int64 stored, UInt16 largest) {
    if (largest > 255 || stored == 0) return;
    for (Int64 i = 0; i < stored; ++i) {
        records[i].red = static_cast<UInt16>(records[i].red * 255);
        records[i].green = static_cast<UInt16>(records[i].green * 255);
        records[i].blue = static_cast<UInt16>(records[i].blue * 255);
    }
}

// Everything after a successful open; closes the reader on every path.
LoadedPoint* LoadFromReader(LASreader& reader, Int32& count, Float displaySize, GeoFrame& frame,
                            Int32 maximum, Int32 step) {
    const LASheader& h = reader.header;
    const UInt16 code = lasread::GeoKeyCode(h);
    const Int64 total = std::clamp<Int64>(reader.npoints, 0, kMostPoints);
    count = static_cast<Int32>(total);
    if (total == 0) {
        reader.close();
        return nullptr;
    }
    // The reservation follows what the file can hold, so a forged header count never sizes it.
    const Int64 held = std::min<Int64>(total, reader.get_max_point_count());
    const LoadPlan plan{.count = total,
                        .capacity = RecordsToReserve(held, maximum, step),
                        .maximum = maximum,
                        .step = step,
                        .skipClassZero = code > 1,
                        .box = {h.min_x, h.max_x, h.min_y, h.max_y, h.min_z, h.max_z}};
    FillSourceFrame(plan.box, displaySize, code != 0 ? code : 1, frame);
    // Held: the progress texts may throw on a refused allocation.
    HostBlock<LoadedPoint> records(
        static_cast<LoadedPoint*>(AllocPointRecords(plan.capacity * Int64{sizeof(LoadedPoint)})));
    if (!records.Get()) {
        reader.close();
        return nullptr;
    }
    UInt16 largest = 0;
    const Int64 stored = reader.point.have_rgb
                             ? ReadPoints<true>(reader, plan, records.Get(), largest)
                             : ReadPoints<false>(reader, plan, records.Get(), largest);
    count = static_cast<Int32>(stored);
    WidenEightBitColours(records.Get(), stored, largest);
    reader.close();
    ClearLoadStatus();
    return records.Release();
}

}  // namespace

LoadedPoint* LoadLasFile(const char* path, Int32& count, Float displaySize, GeoFrame& frame,
                         Int32 maximum, Int32 step) {
    if (!IsRegularFile(path)) return nullptr;
    LASreadOpener opener;
    opener.set_io_ibuffer_size(kInputBufferBytes);
    opener.set_file_name(path, lasread::FALSE);
    // The caller of open() owns the reader; it is deleted after its close and before the opener.
    std::unique_ptr<LASreader> reader(opener.open());
    if (!reader) return nullptr;
    return LoadFromReader(*reader, count, displaySize, frame, maximum, step);
}

Float Normalise01(Float lo, Float hi, Float v) {
    if (lo == hi) return v < lo ? 0.0 : 1.0;
    const Float t = (v - lo) / (hi - lo);
    if (t < 0.0) return 0.0;
    if (t > 1.0) return 1.0;
    return t;
}

void* AllocPointRecords(Int64 bytes) {
    return HostAlloc(bytes, "rerenderobject", 82);
}
