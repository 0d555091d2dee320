// SPDX-License-Identifier: MIT
#pragma once
// Texts that come from a file, a file name or a server on their way to the terminal: a control
// character in them could move the cursor, recolour or retitle it, or start a line that looks
// like the program's own, so each is shown escaped. Below every other layer, for every program.

#include <string>
#include <string_view>

namespace terminal {

// text with every control character and every byte that is not part of valid UTF-8 written
// as \xHH: C0 and DEL (an escape as \x1b, a line break as \x0a), C1 both as single bytes and
// in their UTF-8 form (\xc2\x9b), and stray or overlong bytes. Valid UTF-8 text stays as it is.
std::string Escaped(std::string_view text);

}  // namespace terminal
