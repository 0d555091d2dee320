// SPDX-License-Identifier: MIT
#pragma once
// The shared test data (las/, text/) that tests read real files from: the folder named by
// the environment variable BRUMOVIS_TESTDATA_DIR when it is set, else the one the build was
// configured with (the CMake option of the same name). When the folder is missing, a test
// that asks for a file fails with one line that names the folder and how to set it, and ends
// there, rather than going on to read files that are not there.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testdata {

inline std::string Folder() {
    const char* set = std::getenv("BRUMOVIS_TESTDATA_DIR");
    return set && *set ? set : BRUMOVIS_TESTDATA_DIR;
}

inline bool Present() {
    std::error_code ec;
    return std::filesystem::is_directory(Folder(), ec);
}

inline std::string MissingLine() {
    return "the shared test data is not in " + Folder() +
           ": configure with -DBRUMOVIS_TESTDATA_DIR=<folder>, or set BRUMOVIS_TESTDATA_DIR "
           "to it when running the tests";
}

struct Missing : std::runtime_error {
    Missing() : std::runtime_error(MissingLine()) {}
};

// relative below the folder ("las/simple.laz"). Within a running test a missing folder
// throws Missing, which GoogleTest reports as the test's failure. In a suite's set-up the
// line is printed instead: a failure there would have GoogleTest skip the suite's tests,
// which CTest counts as no failure; they fail on what the set-up could not make. Before the
// tests run (a suite's cases being listed) the path is only made: a listing of it finds
// nothing, and Cases below stands in.
inline std::string Path(const std::string& relative) {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.current_test_suite() && !Present()) {
        if (unit.current_test_info()) throw Missing();
        std::fprintf(stderr, "%s\n", MissingLine().c_str());
    }
    return Folder() + "/" + relative;
}

// A LAS/LAZ file of the data by its name ("simple.laz"), as Path gives it.
inline std::string LasFile(const std::string& name) {
    return Path("las/" + name);
}

// The cases of a suite made from the data's files; when the folder is missing, the one case
// `missing` stands for them, so that the suite fails by the line above instead of running
// nothing.
template <class Case>
std::vector<Case> Cases(std::vector<Case> cases, Case missing) {
    if (cases.empty() && !Present()) cases.push_back(std::move(missing));
    return cases;
}

}  // namespace testdata
