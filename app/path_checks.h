// SPDX-License-Identifier: MIT
#pragma once
// What brumovis asks of a path before it reads it or writes it, in its own words.

#include <string>
#include <system_error>

namespace app {

// Why a path could not be followed, for a message: "no such file or folder", "too many levels
// of symbolic links" (a loop), or the system's words.
std::string WhyNotFollowed(const std::error_code& ec);

// Whether two paths name the same file (through links or other spellings); false when either
// does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Why a path cannot be read as a file, or empty when it can: "no such file or folder", "is a
// folder", "too many levels of symbolic links", "Permission denied".
std::string WhyNotReadable(const std::string& path);

}  // namespace app
