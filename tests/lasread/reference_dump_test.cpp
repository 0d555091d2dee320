// SPDX-License-Identifier: MIT
// Every LAS/LAZ file in the shared test data dumps exactly as its NAME.ref.txt.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "lasread/las_dump.h"
#include "test_data.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Data files relative to testdata/las, large/ included.
std::vector<std::string> SharedDataFiles() {
    std::vector<std::string> files;
    // Both the top folder and large/ are scanned. When a folder cannot be opened, ec is set and
    // the iterator is already at its end, so nothing is thrown.
    for (const char* dir : {"", "large/"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(lastest::DataPath(dir), ec)) {
            std::string ext = entry.path().extension().string();
            // Reference files are skipped because their extension is the last one:
            // "simple.laz.ref.txt" has ".txt".
            if (entry.is_regular_file() && (ext == ".las" || ext == ".laz")) {
                files.push_back(dir + entry.path().filename().string());
            }
        }
    }
    // Directory order is unspecified, so sorting keeps the test instances in a fixed order from
    // run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits on '\n' and makes no empty last line for a trailing newline, so "a\nb\n"
    // gives two lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The four lines of header doubles compare by value: "0.01" and "1e-2" are the same number.
bool SameLine(const std::string& got, const std::string& want) {
    if (got == want) return true;
    for (const char* label : {"scale ", "offset ", "min ", "max "}) {
        // rfind(label, 0) == 0 is a prefix test. Both lines must carry the same label, or the next
        // label is tried.
        if (got.rfind(label, 0) != 0 || want.rfind(label, 0) != 0) continue;
        std::istringstream a(got.substr(std::string(label).size())),
            b(want.substr(std::string(label).size()));
        double x[3], y[3];
        // Each side must yield three doubles. "0.01" and "1e-2" parse to the same double, so they
        // compare equal.
        if (!(a >> x[0] >> x[1] >> x[2]) || !(b >> y[0] >> y[1] >> y[2])) return false;
        // Equality is exact, with no tolerance. The eof check rejects anything after the third
        // number on the produced line, including trailing spaces.
        return std::equal(x, x + 3, y) && a.eof();
    }
    // A line that differs in text and starts with none of the four labels is a difference.
    return false;
}

// A data file, read with LAZ chunks decoded in the reading thread (1) or on worker threads.
struct DumpCase {
    std::string file;
    lasread::U32 threads;
};

std::vector<DumpCase> DumpCases() {
    std::vector<DumpCase> cases;
    for (const std::string& file : SharedDataFiles()) {
        cases.push_back({file, 1});
        // Only LAZ files have chunks to hand to workers, so only they get a second case with 4
        // threads.
        if (fs::path(file).extension() == ".laz") cases.push_back({file, 4});
    }
    return cases;
}

class ReferenceDump : public testing::TestWithParam<DumpCase> {};

TEST_P(ReferenceDump, MatchesReferenceLineForLine) {
    const std::string file = GetParam().file;
    std::string dump, error;
    std::string name = fs::path(file).filename().string();
    lasread::DumpOptions options;
    options.threads = GetParam().threads;
    ASSERT_TRUE(lasread::DumpLasFile(lastest::DataPath(file).c_str(), name, options, dump, error))
        << error;
    std::vector<std::string> got = Lines(dump);
    std::vector<std::string> want = Lines(lastest::ReadText(lastest::DataPath(file + ".ref.txt")));
    // ReadText returns an empty string for a file it cannot open, so an empty want means the
    // reference is missing or empty.
    ASSERT_FALSE(want.empty()) << "no reference dump for " << file;
    // The loop runs to the longer dump, and the shorter side shows "<missing>", so extra or absent
    // lines report the first such line.
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        std::string g = i < got.size() ? got[i] : "<missing>",
                    w = i < want.size() ? want[i] : "<missing>";
        ASSERT_TRUE(SameLine(g, w))
            << "first difference at line " << i + 1 << "\n  got:  " << g << "\n  want: " << w;
    }
}

TEST(ReferenceDumpCompare, HeaderNumbersCompareByValue) {
    EXPECT_TRUE(SameLine("scale 0.01 0.01 1e-05", "scale 1e-2 0.010 0.00001"));
    // These numbers differ by less than one part in ten million and still fail, which shows the
    // comparison has no tolerance.
    EXPECT_FALSE(SameLine("min 1 2 3", "min 1 2 3.0000001"));
    // "decimals" is not one of the four labels, so its line compares as text.
    EXPECT_FALSE(SameLine("decimals 2 2 2", "decimals 2 2 3"));
    EXPECT_FALSE(SameLine("max 1 2 3", "min 1 2 3"));
}

std::string TestName(const testing::TestParamInfo<DumpCase>& info) {
    // Every non-alphanumeric character becomes '_'. For example, "simple.laz" read with 4 threads
    // gives "simple_laz_workers".
    std::string name = info.param.file + (info.param.threads > 1 ? "_workers" : "");
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(SharedData, ReferenceDump,
                         testing::ValuesIn(testdata::Cases(DumpCases(), {"missing_test_data", 1})),
                         TestName);

}  // namespace
