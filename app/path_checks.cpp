// SPDX-License-Identifier: MIT
#include "path_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "regular_file.h"

namespace app {

namespace fs = std::filesystem;

std::string WhyNotFollowed(const std::error_code& ec) {
    // not_a_directory comes from a path component that is a file, so it is reported as a missing
    // path.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return "no such file or folder";
    if (ec == std::errc::too_many_symbolic_link_levels) return "too many levels of symbolic links";
    return ec.message();
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent reports an error when either path is missing, and ec then turns the result into
    // false.
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

std::string WhyNotReadable(const std::string& path) {
    std::error_code ec;
    // status follows links, so a link loop surfaces here as too_many_symbolic_link_levels.
    fs::file_status status = fs::status(path, ec);
    if (ec) return WhyNotFollowed(ec);
    // Checked before access, because a readable folder would pass R_OK.
    if (fs::is_directory(status)) return NotARegularFile(S_IFDIR);
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

}  // namespace app
