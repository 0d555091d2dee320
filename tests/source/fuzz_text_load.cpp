// SPDX-License-Identifier: MIT
// Arbitrary bytes as a text point file through LoadTextFile with both loaders, plus the
// line reader and the field conversions checked against plain references (splitting at
// every line end, strtod and strtol).

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "headless/host.h"
#include "object/loading/line_reader.h"
#include "object/loading/load_text_file.h"
#include "object/loading/text_fields.h"
#include "object/loading/text_loader.h"
#include "sdk/memory.h"
#include "sdk/module_entry.h"

namespace {

struct Session {
    headless::Host host;
    std::string path;
    Session() {
        std::string error;
        if (!host.AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR, &error)) std::abort();
        path = (std::filesystem::temp_directory_path() /
                ("brumovis-fuzz-" + std::to_string(getpid()) + ".xyz"))
                   .string();
    }
    ~Session() { std::remove(path.c_str()); }
};

Session& S() {
    static Session session;
    return session;
}

void Require(bool ok) {
    if (!ok) std::abort();
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Lines ended by '\n', "\r\n" or a lone '\r', and one empty line more when the text ends
// with a line end (or is empty).
std::vector<std::string> ReferenceLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

void CheckLineReader(const std::string& path, const std::string& text) {
    const std::vector<std::string> expected = ReferenceLines(text);
    LineReader reader(7);  // small blocks: lines cross block ends
    Require(reader.Open(path.c_str()));
    Require(reader.FileSize() == static_cast<double>(text.size()));
    Int32 length = 0;
    size_t i = 0;
    while (const char* line = reader.NextLine(length)) {
        Require(i < expected.size());
        Require(line[length] == '\0');
        Require(std::string(line, static_cast<size_t>(length)) == expected[i]);
        ++i;
    }
    Require(i == expected.size());
}

void CheckFields(const std::string& text) {
    const bool fast = FastRealsAllowed();
    for (size_t at = 0; at < text.size(); at += 1 + at / 8) {
        const char* p = text.c_str() + at;
        char* wantEnd = nullptr;
        const double want = std::strtod(p, &wantEnd);
        const char* end = nullptr;
        const double got = ReadReal(p, &end, fast);
        Require(end == wantEnd && std::memcmp(&got, &want, sizeof got) == 0);
        const long wide = std::strtol(p, &wantEnd, 10);
        const Int32 held = wide > INT32_MAX   ? INT32_MAX
                           : wide < INT32_MIN ? INT32_MIN
                                              : Int32(wide);
        Require(ReadInteger(p, &end) == held && end == wantEnd);
    }
}

void CheckLoad(TextLoader& loader, const std::string& path, Int32 maximum, Int32 step, bool pts) {
    Int32 count = -1;
    GeoFrame frame;
    LoadedPoint* records =
        LoadTextFile(loader, Filename(path.c_str()), count, 100.0, frame, maximum, step);
    Require((records != nullptr) == (count > 0));
    Require(count >= 0 && count <= (maximum < 0 ? 1 : maximum + 1));
    Require(frame.code == 1);
    const Int32 form = loader.GetLineForm();
    Require(form >= 0 && form <= 2 && (!pts || form == 0));
    for (Int32 i = 0; i < count; ++i) {
        const LoadedPoint& p = records[i];
        Require(!(p.z <= -9999.0));
        for (double v : {p.x, p.y, p.z}) Require(std::fabs(v) <= FLT_MAX);
        Require(p.x >= loader.minX && p.x <= loader.maxX);
    }
    HostFree(records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Long inputs (the largest seed is 1.2 MB) only slow the search; their start is kept.
    size = std::min<size_t>(size, 1 << 14);
    Session& s = S();
    if (!WriteFile(s.path, data, size)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckLineReader(s.path, text);
    CheckFields(text);
    // Step and maximum vary with the input's size, leaving its bytes as they are.
    const Int32 step = static_cast<Int32>(size % 4);
    const Int32 maximum = size % 5 == 0 ? static_cast<Int32>(size % 7) - 1 : 1000000;
    TextLoader_XYZ xyz;
    CheckLoad(xyz, s.path, maximum, step, false);
    TextLoader_PTS pts;
    CheckLoad(pts, s.path, maximum, step, true);
    s.host.Log().Clear();
    return 0;
}
