// SPDX-License-Identifier: MIT
#pragma once
// Texts that come from a file or a server on their way to the terminal: a control character
// in them could move the cursor, recolour or retitle it, or start a line that looks like
// brumovis's own, so each is shown escaped.

#include <string>
#include <string_view>

namespace app {

// text with every control character (C0, DEL, and C1 in its UTF-8 form) written as \xHH,
// e.g. an escape as \x1b and a line break as \x0a. Other bytes stay as they are.
std::string Escaped(std::string_view text);

}  // namespace app
