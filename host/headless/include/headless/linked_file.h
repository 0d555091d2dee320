// SPDX-License-Identifier: MIT
#pragma once
// The file a path names through links: what a writer replaces so that a link keeps its place.

#include <filesystem>
#include <system_error>

namespace headless {

// The end of the chain of links at path (path itself when it is no link), also when that file
// does not exist yet; a link's relative target counts from the link's folder. Empty with ec
// set when the chain cannot be followed: ELOOP for a loop or a chain longer than the system
// follows, or why a link could not be read.
std::filesystem::path LinkedFile(const std::filesystem::path& path, std::error_code& ec);

}  // namespace headless
