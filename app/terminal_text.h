// SPDX-License-Identifier: MIT
#pragma once
// Texts on their way to the terminal: those from a file, a file name or a server escaped
// (terminal::Escaped), and counts in the number their noun takes.

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/escaped.h"

namespace app {

using terminal::Escaped;

// "1 block", "2 blocks", "0 blocks": a count with its noun in the number it takes.
std::string CountOf(std::int64_t count, std::string_view noun);

}  // namespace app
