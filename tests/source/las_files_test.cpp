// SPDX-License-Identifier: MIT
// Every LAS/LAZ file of the shared MANIFEST through LoadLasFile, against its reference dump:
// the frame, the count, and the first and last records as the dump's points become under
// the import's rules (skips, clamping into the header box, class colours, 8-bit widening).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "las_import_support.h"
#include "lasread/las_reader.h"
#include "module_host.h"
#include "object/loading/las_import.h"
#include "test_data.h"
#include "text_load_support.h"

namespace {

using lasimport::Colour;

// Returns every line of the file in order. A path that cannot be opened gives an empty vector, so
// callers then find no rows or fields.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- the MANIFEST's table of files ----

struct ManifestFile {
    // The table's first cell. The test appends ".ref.txt" to it to find the reference dump.
    std::string name;
    // Point count of the file, from the sixth cell.
    Int64 points = 0;
    Int64 withheld = 0;   // from "N withheld" in the last column
    Int64 classZero = 0;  // from "N class 0"
};

// Lets GoogleTest print a parameter as its file name in failure messages.
std::ostream& operator<<(std::ostream& os, const ManifestFile& f) {
    return os << f.name;
}

// N from "N what" in the text, or 0.
Int64 CountBefore(const std::string& text, const std::string& what) {
    // Only the first occurrence counts, and the number is the run of digits directly before its
    // space. For "3 withheld, 12 class 0" and "class 0", the walk back starts at the space after
    // "12", stops at the space before it, and 12 is returned. A word before the space gives 0.
    const size_t at = text.find(" " + what);
    if (at == std::string::npos) return 0;
    size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    return start < at ? std::stoll(text.substr(start, at - start)) : 0;
}

// Drops the row's leading '|', splits the rest on '|' and trims spaces from each cell. "| a | b |"
// gives {"a", "b"}, because getline yields no cell after the closing bar. A cell of only spaces
// becomes empty.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The rows of the first table under "## Files" (large/ has its own table: a benchmark input).
std::vector<ManifestFile> ManifestFiles() {
    std::vector<ManifestFile> files;
    bool inFiles = false;
    for (const std::string& line : ReadLines(testdata::LasFile("MANIFEST.md"))) {
        // Every level-two or level-three heading resets the flag, and only the exact "## Files"
        // sets it. So a subheading inside that section ends the rows read from it.
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) inFiles = line == "## Files";
        // Skips text outside the section, lines that are not table rows, and the header row that
        // starts with "file".
        if (!inFiles || line.rfind("| ", 0) != 0 || line.rfind("| file ", 0) == 0) continue;
        const std::vector<std::string> cells = Cells(line);
        // Rows with fewer than twelve cells are ignored, since the name, the count in the sixth
        // cell and the notes in the twelfth are all needed.
        if (cells.size() < 12) continue;
        files.push_back({cells[0], std::stoll(cells[5]), CountBefore(cells[11], "withheld"),
                         CountBefore(cells[11], "class 0")});
    }
    return files;
}

// ---- the reference dump ----

struct DumpPoint {
    Int64 index;
    std::array<std::string, 3> xyz;  // as printed
    int cls, scan, withheld;
    // Empty when the dump prints "-" in place of the red value.
    std::optional<Colour> rgb;
};

struct Dump {
    // The header's quantization and bounding box, one value per axis.
    std::array<double, 3> scale{}, offset{}, min{}, max{};
    // Digits printed after the decimal point on each axis. They decide whether a coordinate can be
    // recovered exactly and, if not, the tolerance.
    std::array<int, 3> decimals{};
    std::map<int, int> epsg;  // key -> value
    // The first and the last points the dump lists, each in file order.
    std::vector<DumpPoint> head, tail;
};

std::array<double, 3> Three(std::istringstream& in) {
    std::array<double, 3> v{};
    in >> v[0] >> v[1] >> v[2];
    return v;
}

DumpPoint ParsePoint(const std::string& line) {
    std::istringstream in(line);
    DumpPoint p;
    std::string r, g, b;
    in >> p.index >> p.xyz[0] >> p.xyz[1] >> p.xyz[2] >> p.cls >> p.scan >> p.withheld >> r >> g >>
        b;
    // A "-" for red marks a point without colour, and green and blue are then not parsed.
    if (r != "-")
        p.rgb = Colour{static_cast<UInt16>(std::stoi(r)), static_cast<UInt16>(std::stoi(g)),
                       static_cast<UInt16>(std::stoi(b))};
    return p;
}

// Lines before the "points" line are labelled header fields. That line gives how many of the
// following lines are the first points and how many the last. Every later line except "checksum"
// is parsed as a point.
Dump ReadDump(const std::string& path) {
    Dump d;
    size_t first = 0, last = 0, seen = 0;
    bool inPoints = false;
    for (const std::string& line : ReadLines(path)) {
        std::istringstream in(line);
        std::string label;
        in >> label;
        // With first = 3, the first three point lines go to head and the rest to tail. The checks
        // at the end compare both sizes with the announced counts.
        if (inPoints && label != "checksum") {
            (seen++ < first ? d.head : d.tail).push_back(ParsePoint(line));
        } else if (label == "scale")
            d.scale = Three(in);
        else if (label == "offset")
            d.offset = Three(in);
        else if (label == "min")
            d.min = Three(in);
        else if (label == "max")
            d.max = Three(in);
        else if (label == "decimals")
            in >> d.decimals[0] >> d.decimals[1] >> d.decimals[2];
        else if (label == "epsg") {
            // Each "key=value" token is one key. Tokens without '=' are ignored, and a repeated
            // key keeps its last value.
            for (std::string kv; in >> kv;)
                if (auto eq = kv.find('='); eq != std::string::npos)
                    d.epsg[std::stoi(kv.substr(0, eq))] = std::stoi(kv.substr(eq + 1));
        } else if (label == "points") {
            std::string a, b;
            in >> a >> b;
            // The numbers follow a fixed six-character prefix on the first word and a
            // five-character prefix on the second.
            first = std::stoul(a.substr(6));
            last = std::stoul(b.substr(5));
            inPoints = true;
        }
    }
    EXPECT_EQ(d.head.size(), first) << path;
    EXPECT_EQ(d.tail.size(), last) << path;
    return d;
}

// ---- the records the dump's points become ----

// The frame code from the dump's directly stored keys: a projected system (1024 to 32766)
// first, then 2048 replaced by a non-zero 2050, then 3072; 1 without any.
UInt16 ExpectedCode(const std::map<int, int>& epsg) {
    // A missing key reads as 0. {2048: 4326, 3072: 26910} gives 26910. {2048: 4326, 2050: 6326,
    // 3072: 32767} passes over the out-of-range 32767 and gives 6326. {3072: 32767} alone falls
    // back to 32767. No keys give 1.
    auto value = [&](int key) { return epsg.count(key) ? epsg.at(key) : 0; };
    const int projected = value(3072);
    if (projected >= 1024 && projected <= 32766) return static_cast<UInt16>(projected);
    int code = value(2048);
    if (value(2050) != 0) code = value(2050);
    if (code == 0) code = projected;
    return static_cast<UInt16>(code != 0 ? code : 1);
}

// A printed coordinate as the reader computes it (quantized * scale + offset), when the dump
// prints it finely enough to recover the quantized value; otherwise the printed value.
struct Coordinate {
    double value;
    // True when value is what the reader computes, so it is compared exactly. False when it is
    // only the printed value, compared within half a printed unit.
    bool exact;
};

Coordinate Recover(const std::string& text, double scale, double offset, int decimals) {
    const double printed = std::stod(text);
    // The last printed digit must be no coarser than the scale. Scale 0.01 with 2 decimals gives 1
    // and is exact; with 1 decimal it gives 0.1 and is not. The 1e-6 slack absorbs floating-point
    // error in a product that should be exactly 1.
    if (scale * std::pow(10.0, decimals) < 1.0 - 1e-6) return {printed, false};
    // With scale 0.01, offset 0 and text "1.23", (1.23 - 0) / 0.01 rounds to 123, and 123 * 0.01 +
    // 0 is returned.
    const double quantized = std::nearbyint((printed - offset) / scale);
    return {quantized * scale + offset, true};
}

UInt16 Grey(double z) {
    // Truncates toward zero and keeps the low 16 bits. z = 3.0 gives 196605, stored as 65533. z =
    // -0.5 gives -32767, stored as 32769.
    return static_cast<UInt16>(static_cast<Int64>(z * 65535.0));
}

struct Expected {
    Int64 index;
    Coordinate x, y, z;
    std::optional<Colour> colour;  // unknown for a grey point whose height is not exact
    // The point's scan value, expected as the record's flags.
    UInt16 flags;
};

class Expectation {
  public:
    // Holds a reference to the dump, which must outlive it. A code above 1 makes class 0 skipped,
    // and widen multiplies each known colour channel.
    Expectation(const Dump& dump, UInt16 code, UInt16 widen)
        : dump_(dump), code_(code), widen_(widen) {}

    // The records of these dump points, in order, leaving the skipped ones out.
    std::vector<Expected> Records(const std::vector<DumpPoint>& points) const {
        std::vector<Expected> out;
        // Class 0 is left out only when the code is above 1, and withheld points are always left
        // out. The result therefore lines up with consecutive loaded records.
        for (const DumpPoint& p : points)
            if (!(code_ > 1 && p.cls == 0) && !p.withheld) out.push_back(Record(p));
        return out;
    }

  private:
    Coordinate Axis(const DumpPoint& p, int a) const {
        return Recover(p.xyz[a], dump_.scale[a], dump_.offset[a], dump_.decimals[a]);
    }

    Expected Record(const DumpPoint& p) const {
        Expected e{p.index, Axis(p, 0), Axis(p, 1), Axis(p, 2), p.rgb, static_cast<UInt16>(p.scan)};
        const auto& lo = dump_.min;
        const auto& hi = dump_.max;
        // X and y are clamped into the header box and mapped back; z is not. With the box [0, 10],
        // x = -1.5 becomes 0 and 2.5 stays 2.5.
        e.x.value = Normalise01(lo[0], hi[0], e.x.value) * (hi[0] - lo[0]) + lo[0];
        e.y.value = Normalise01(lo[1], hi[1], e.y.value) * (hi[1] - lo[1]) + lo[1];
        Colour c{};
        // Colour comes from the dump's RGB if present, else from the class table, else from grey
        // by height.
        if (!e.colour && lasimport::ClassHasColour(p.cls, c)) e.colour = c;
        // A height known only to its printed digits could give a different int64(z * 65535). So
        // the grey is left unknown and is not checked.
        if (!e.colour && e.z.exact)
            e.colour = Colour{Grey(e.z.value), Grey(e.z.value), Grey(e.z.value)};
        // With widen 255, an 8-bit value of 17 becomes 4335. With 1, colours stay as stored.
        if (e.colour)
            for (UInt16& v : *e.colour) v = static_cast<UInt16>(v * widen_);
        return e;
    }

    const Dump& dump_;
    const UInt16 code_;
    const UInt16 widen_;
};

void ExpectAxis(const char* axis, double got, const Coordinate& want, int decimals) {
    if (want.exact) {
        EXPECT_EQ(got, want.value) << axis;
    } else {
        // Within half a unit of the last printed digit, so 2 decimals allow 0.005.
        EXPECT_NEAR(got, want.value, 0.5 * std::pow(10.0, -decimals)) << axis;
    }
}

// Every LAS record is expected to have the normal (0, 1, 0) and intensity 0. Colour is checked
// only when it is known.
void ExpectRecord(const LoadedPoint& got, const Expected& want, const Dump& dump) {
    SCOPED_TRACE("file point " + std::to_string(want.index) + ": " + textload::Describe(got));
    ExpectAxis("x", got.x, want.x, dump.decimals[0]);
    ExpectAxis("y", got.y, want.y, dump.decimals[1]);
    ExpectAxis("z", got.z, want.z, dump.decimals[2]);
    if (want.colour) {
        EXPECT_EQ(lasimport::ColourOf(got), *want.colour);
    }
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.nx, 0.0);
    EXPECT_EQ(got.ny, 1.0);
    EXPECT_EQ(got.nz, 0.0);
    EXPECT_EQ(got.intensity, 0);
}

// Whether the file's colours widen depends on every stored point, not just those the dump
// shows: the largest over the whole file, read through lasread.
UInt16 WideningFactor(const std::string& path, bool skipClassZero) {
    LASreadOpener opener;
    opener.set_file_name(path.c_str());
    std::unique_ptr<LASreader> reader(opener.open());
    if (!reader) return 0;
    UInt16 largest = 0;
    Int64 stored = 0;
    // Applies the import's skips (class 0 in coded files, deleted points) and its colour choice,
    // so the largest value matches what a whole-file load stores.
    while (reader->read_point()) {
        const LASpoint& p = reader->point;
        if ((skipClassZero && p.get_classification() == 0) || p.get_deleted_flag()) continue;
        Colour c{p.rgb[0], p.rgb[1], p.rgb[2]};
        // The class table is consulted only without stored RGB. A class with no entry gets grey
        // from the height lasread computes.
        if (!p.have_rgb && !lasimport::ClassHasColour(p.get_classification(), c))
            c.fill(Grey(p.get_z()));
        largest = std::max({largest, c[0], c[1], c[2]});
        ++stored;
    }
    reader->close();
    // Gives 255 when at least one point is stored and none exceeds 255, otherwise 1. Gives 0 when
    // the file cannot be opened.
    return stored > 0 && largest <= 255 ? 255 : 1;
}

// Each MANIFEST row is one parameter.
class LasFileTest : public ModuleHostTest, public testing::WithParamInterface<ManifestFile> {};

TEST(LasFileManifest, ListsTheSharedFiles) {
    const std::vector<ManifestFile> files = ManifestFiles();
    // Requires at least 20 rows, each with a positive count, so a change in the table's layout
    // cannot quietly leave the suite with few or empty files.
    ASSERT_GE(files.size(), 20u);
    for (const ManifestFile& f : files) EXPECT_GT(f.points, 0) << f.name;
}

TEST_P(LasFileTest, FrameCountAndEndRecordsFollowTheReferenceDump) {
    const ManifestFile& file = GetParam();
    // The reference dump sits next to the file, with ".ref.txt" appended to its name.
    const Dump dump = ReadDump(testdata::LasFile(file.name + ".ref.txt"));
    const UInt16 code = ExpectedCode(dump.epsg);
    auto r = lasimport::Load(testdata::LasFile(file.name));
    ASSERT_TRUE(r.gotArray);

    EXPECT_EQ(r.frame.code, code);
    EXPECT_EQ(r.frame.sourceLeft, dump.min[0]);
    EXPECT_EQ(r.frame.sourceRight, dump.max[0]);
    EXPECT_EQ(r.frame.sourceBottom, dump.min[1]);
    EXPECT_EQ(r.frame.sourceTop, dump.max[1]);
    EXPECT_EQ(r.frame.sourceMinZ, dump.min[2]);
    EXPECT_EQ(r.frame.sourceMaxZ, dump.max[2]);
    // Load's default display size is 200, so scale is 200 over the x width: a width of 50 gives 4.
    EXPECT_EQ(r.frame.scale, 1.0 / ((dump.max[0] - dump.min[0]) / 200.0));
    EXPECT_EQ(r.frame.aspect, (dump.max[1] - dump.min[1]) / (dump.max[0] - dump.min[0]));

    // In a coded file whose every point is class 0, nothing is stored. The subtraction below would
    // drop below zero if such a file also listed withheld points.
    const bool allClassZeroSkipped = code > 1 && file.classZero == file.points;
    const Int64 count =
        allClassZeroSkipped ? 0 : file.points - file.withheld - (code > 1 ? file.classZero : 0);
    ASSERT_EQ(r.count, count);

    // Widening comes from a scan of the whole file, which skips class 0 only when the file has a
    // code.
    const Expectation expect(dump, code, WideningFactor(testdata::LasFile(file.name), code > 1));
    const std::vector<Expected> head = expect.Records(dump.head), tail = expect.Records(dump.tail);
    // Head and tail must not overlap among the stored records.
    ASSERT_LE(head.size() + tail.size(), static_cast<size_t>(count));
    // Head records are the first loaded records and tail records the last. With count 1000 and
    // three tail records, they are records 997 to 999.
    for (size_t i = 0; i < head.size(); ++i) ExpectRecord(r.records[i], head[i], dump);
    for (size_t i = 0; i < tail.size(); ++i)
        ExpectRecord(r.records[count - tail.size() + i], tail[i], dump);
}

// Every third point, at most 51: the first records come from the dump's first points.
TEST_P(LasFileTest, StepAndMaximumSelectFromTheFirstPoints) {
    const ManifestFile& file = GetParam();
    const Dump dump = ReadDump(testdata::LasFile(file.name + ".ref.txt"));
    const UInt16 code = ExpectedCode(dump.epsg);
    // Maximum 50 stores up to 51 records, and step 3 takes file points 0, 3, 6 and so on.
    auto r = lasimport::Load(testdata::LasFile(file.name), 50, 3);
    ASSERT_TRUE(r.gotArray);

    // The step counts every file point, skipped ones included. So selection by file index happens
    // before Records applies the skips.
    std::vector<DumpPoint> selected;
    for (const DumpPoint& p : dump.head)
        if (p.index % 3 == 0) selected.push_back(p);
    // Widening is worked out below from these records alone, so none is applied here.
    std::vector<Expected> want = Expectation(dump, code, 1).Records(selected);
    if (want.size() > 51) want.resize(51);
    const bool wholeFileShown =
        dump.tail.empty() && static_cast<Int64>(dump.head.size()) == file.points;
    // The count is known exactly when 51 records came from the dump's first points or the dump
    // lists the whole file. Otherwise later, unseen points may add records, up to 51.
    const bool allStoredKnown = want.size() == 51 || wholeFileShown;
    if (allStoredKnown) {
        EXPECT_EQ(r.count, static_cast<Int32>(want.size()));
    } else {
        EXPECT_GE(r.count, static_cast<Int32>(want.size()));
        EXPECT_LE(r.count, 51);
    }
    // The colours widen by what these records hold, which is known only when all are in view.
    UInt16 largest = 0;
    // Colours are multiplied by 255 only when every record is in view, each colour is known and
    // none exceeds 255. Otherwise no colour is checked.
    bool coloursKnown = allStoredKnown && !want.empty();
    for (const Expected& e : want) {
        coloursKnown = coloursKnown && e.colour.has_value();
        if (e.colour) largest = std::max({largest, (*e.colour)[0], (*e.colour)[1], (*e.colour)[2]});
    }
    for (Expected& e : want) {
        if (!coloursKnown)
            e.colour.reset();
        else if (largest <= 255)
            for (UInt16& v : *e.colour) v = static_cast<UInt16>(v * 255);
    }
    // Compares only as many records as both sides hold.
    for (size_t i = 0; i < want.size() && i < r.records.size(); ++i)
        ExpectRecord(r.records[i], want[i], dump);
}

INSTANTIATE_TEST_SUITE_P(Shared, LasFileTest,
                         testing::ValuesIn(testdata::Cases(ManifestFiles(), {"missing_test_data"})),
                         [](const testing::TestParamInfo<ManifestFile>& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // "simple.laz" becomes "simple_laz".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
