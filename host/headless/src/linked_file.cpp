// SPDX-License-Identifier: MIT
#include "headless/linked_file.h"

namespace headless {
namespace {

// As many links as the system follows in one path before it says ELOOP.
constexpr int kMostLinks = 40;

bool NotThere(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

}  // namespace

std::filesystem::path LinkedFile(const std::filesystem::path& path, std::error_code& ec) {
    namespace fs = std::filesystem;
    fs::path file = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        const fs::file_status status = fs::symlink_status(file, ec);
        if (ec && !NotThere(ec)) return {};
        if (ec || !fs::is_symlink(status)) return ec.clear(), file;
        const fs::path to = fs::read_symlink(file, ec);
        if (ec) return {};
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

}  // namespace headless
