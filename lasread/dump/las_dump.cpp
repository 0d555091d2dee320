// SPDX-License-Identifier: MIT
#include "lasread/las_dump.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "detail/bytes.h"
#include "lasread/las_faults.h"
#include "lasread/las_reader.h"

namespace lasread {

namespace {

constexpr U16 kGeoKeyDirectory = 34735;

struct PointRow {
    U64 index = 0;
    I32 x = 0, y = 0, z = 0;  // as stored (quantized)
    U8 classification = 0, scanDirection = 0, withheld = 0;
    U16 rgb[3] = {};
};

// Each call adds at most 255 characters: longer output is cut to what fit in `line`, and a
// formatting error adds nothing.
void Appendf(std::string& out, const char* format, auto... args) {
    char line[256];
    int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0)
        out.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

void AppendTriple(std::string& out, const char* label, F64 a, F64 b, F64 c) {
    out += label;
    // Each value prints in its shortest round-tripping form, so 0.01 stays "0.01".
    for (F64 v : {a, b, c}) out += ' ' + ShortestText(v);
    out += '\n';
}

void AppendGeoKeys(std::string& out, const LASheader& h) {
    std::string keys, epsg;
    if (const LASvlr* vlr = h.get_vlr("LASF_Projection", kGeoKeyDirectory); vlr && vlr->data) {
        // The directory is made of 16-bit words: a 4-word header with the key count in word 3,
        // then 4 words per key. The count is capped at the keys the record really holds: 40 bytes
        // give 20 words, so at most 4 keys, whatever word 3 says.
        U32 words = vlr->record_length_after_header / 2;
        auto word = [&](U32 i) { return detail::Load<U16>(vlr->data + 2 * i); };
        U32 count = words >= 4 ? std::min<U32>(word(3), (words - 4) / 4) : 0;
        for (U32 i = 0; i < count; ++i) {
            U16 key = word(4 + 4 * i), loc = word(5 + 4 * i), cnt = word(6 + 4 * i),
                val = word(7 + 4 * i);
            keys += ' ' + std::to_string(key) + ':' + std::to_string(loc) + ':' +
                    std::to_string(cnt) + ':' + std::to_string(val);
            // Only keys whose value is stored inline (location 0) are listed as codes.
            if (loc == 0 && (key == 2048 || key == 2050 || key == 3072 || key == 4096)) {
                epsg += ' ' + std::to_string(key) + '=' + std::to_string(val);
            }
        }
    }
    // An absent or empty directory prints " none" rather than leaving the line bare.
    out += "geokeys" + (keys.empty() ? std::string(" none") : keys) + '\n';
    out += "epsg" + (epsg.empty() ? std::string(" none") : epsg) + '\n';
}

void AppendHeader(std::string& out, const std::string& name, const LASheader& h, U64 count) {
    out += "# LAS/LAZ reference dump ref-v1 (format: see MANIFEST.md)\n";
    out += "file " + name + '\n';
    Appendf(out, "version %u.%u\n", h.version_major, h.version_minor);
    Appendf(out, "point_format %u\npoint_record_length %u\n", h.point_data_format,
            h.point_data_record_length);
    Appendf(out, "point_count %llu\n", static_cast<unsigned long long>(count));
    // A compressor of 0 means the points are stored plain.
    if (h.laszip_compressor) {
        Appendf(out, "compressed laszip compressor=%u chunk_size=%u\n", h.laszip_compressor,
                h.laszip_chunk_size);
    } else {
        out += "compressed no\n";
    }
    AppendTriple(out, "scale", h.x_scale_factor, h.y_scale_factor, h.z_scale_factor);
    AppendTriple(out, "offset", h.x_offset, h.y_offset, h.z_offset);
    AppendTriple(out, "min", h.min_x, h.min_y, h.min_z);
    AppendTriple(out, "max", h.max_x, h.max_y, h.max_z);
    Appendf(out, "decimals %d %d %d\n", DecimalsForScale(h.x_scale_factor),
            DecimalsForScale(h.y_scale_factor), DecimalsForScale(h.z_scale_factor));
    AppendGeoKeys(out, h);
}

void AppendPoint(std::string& out, const PointRow& p, const LASheader& h, bool rgb) {
    // Each coordinate prints with as many decimals as its scale needs, for example 2 for 0.01.
    Appendf(out, "%llu %.*f %.*f %.*f %u %u %u", static_cast<unsigned long long>(p.index),
            DecimalsForScale(h.x_scale_factor), h.get_x(p.x), DecimalsForScale(h.y_scale_factor),
            h.get_y(p.y), DecimalsForScale(h.z_scale_factor), h.get_z(p.z), p.classification,
            p.scanDirection, p.withheld);
    if (rgb)
        Appendf(out, " %u %u %u\n", p.rgb[0], p.rgb[1], p.rgb[2]);
    else
        out += " - - -\n";
}

// Checksums and the kept point rows, filled while reading every point once.
struct PointWalk {
    Fnv1a64 xyz, rec;
    std::vector<PointRow> head, tail;
    U64 read = 0;

    void Add(const LASpoint& p, U64 headCount, U64 tailCount, U64 tailFrom) {
        PointRow row{read,
                     p.X,
                     p.Y,
                     p.Z,
                     p.get_classification(),
                     p.get_scan_direction_flag(),
                     p.get_deleted_flag(),
                     {p.rgb[0], p.rgb[1], p.rgb[2]}};
        // The record checksum covers X, Y and Z (12 bytes, which alone make the xyz checksum),
        // then intensity (2 bytes), three flag bytes, and RGB. RGB is written as zeros for a point
        // without colour, so the sum does not depend on its leftover rgb values.
        U8 bytes[23];
        detail::Store(bytes, p.X);
        detail::Store(bytes + 4, p.Y);
        detail::Store(bytes + 8, p.Z);
        xyz.Add(bytes, 12);
        detail::Store(bytes + 12, p.intensity);
        bytes[14] = row.classification;
        bytes[15] = row.scanDirection;
        bytes[16] = row.withheld;
        for (int i = 0; i < 3; ++i)
            detail::Store(bytes + 17 + 2 * i, p.have_rgb ? p.rgb[i] : U16{0});
        rec.Add(bytes, 23);
        if (read < headCount) head.push_back(row);
        // With 1000 points and a 50-point tail, tailFrom is 950 and point 960 lands in slot 10.
        // Points past the header's count are not kept.
        if (read >= tailFrom && read - tailFrom < tailCount) tail[read - tailFrom] = row;
        ++read;
    }
};

}  // namespace

void Fnv1a64::Add(const void* data, std::size_t size) {
    const U8* p = static_cast<const U8*>(data);
    // FNV-1a xors each byte in, then multiplies by the 64-bit prime, wrapping modulo 2^64.
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
}

int DecimalsForScale(F64 scale) {
    // This finds the smallest d at which scale * 10^d lies within 1e-6 of a whole number: 0.01
    // gives 1.0 at d = 2, and 0.00025 gives 25 at d = 5. Scales that need more stop at 10.
    for (int d = 0; d <= 10; ++d) {
        F64 v = scale * std::pow(10.0, d);
        if (std::fabs(v - std::round(v)) < 1e-6) return d;
    }
    return 10;
}

std::string ShortestText(F64 value) {
    char text[64];
    // Without a precision, to_chars gives the shortest text that parses back to the same value.
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Hex64(U64 value) {
    // The buffer holds 16 digits plus the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

namespace {

bool Dump(const char* path, const std::string& name, const DumpOptions& options, std::string& out,
          std::string& error) {
    LASreadOpener opener;
    opener.set_io_ibuffer_size(524288);
    opener.set_decompression_threads(options.threads);
    opener.set_file_name(path);
    std::unique_ptr<LASreader> reader(opener.open());
    if (!reader) {
        error = "cannot open: " + WhyNotOpened(path);
        return false;
    }
    const LASheader& h = reader->header;
    U64 count = h.get_point_count();
    U64 headCount = std::min(count, options.headPoints);
    // The tail comes only from the points after the head, so no point prints twice: 230 points
    // give 200 head and 30 tail lines, while 100 points give 100 and none.
    U64 tailCount = std::min(count - headCount, options.tailPoints);
    PointWalk walk;
    walk.tail.resize(tailCount);
    while (reader->read_point()) walk.Add(reader->point, headCount, tailCount, count - tailCount);
    // Getting fewer points than the header counts is an error, naming the first unread index and
    // the reader's reason.
    if (walk.read != count) {
        std::string why = WhyReadStopped(*reader);
        error = "point " + std::to_string(walk.read) + ": " + (why.empty() ? "no fault" : why);
        return false;
    }
    reader->close();
    AppendHeader(out, name, h, count);
    // Whether the points carry colour is taken from the reader's point after the walk.
    bool rgb = reader->point.have_rgb;
    out += rgb ? "rgb yes\n" : "rgb no\n";
    out += "columns index x y z classification scan_direction withheld red green blue\n";
    Appendf(out, "points first=%llu last=%llu\n", static_cast<unsigned long long>(headCount),
            static_cast<unsigned long long>(tailCount));
    for (const PointRow& row : walk.head) AppendPoint(out, row, h, rgb);
    for (const PointRow& row : walk.tail) AppendPoint(out, row, h, rgb);
    out += "checksum fnv1a64 points=" + std::to_string(count) + " xyz=" + Hex64(walk.xyz.Value()) +
           " rec=" + Hex64(walk.rec.Value()) + '\n';
    return true;
}

}  // namespace

bool DumpLasFile(const char* path, const std::string& name, const DumpOptions& options,
                 std::string& out, std::string& error) {
    try {
        return Dump(path, name, options, out, error);
    } catch (...) {  // only allocation can throw here
        error = "out of memory";
        return false;
    }
}

}  // namespace lasread
