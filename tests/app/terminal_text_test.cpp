// SPDX-License-Identifier: MIT
// Escaped: what reaches the terminal from a file or a server cannot steer it.

#include "terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ControlCharactersAreEscapedAndTheRestKept) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain text, 1.44", "plain text, 1.44"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"one\ntwo\r\tthree", "one\\x0atwo\\x0d\\x09three"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},                              // C1 CSI in UTF-8
        {"Gr\xc3\xbc\xc3\x9f", "Gr\xc3\xbc\xc3\x9f"},  // letters of UTF-8 stay
        {"\xc2", "\xc2"},                              // a lone lead byte is no control
    };
    for (const Case& c : cases) EXPECT_EQ(app::Escaped(c.text), c.shown) << c.shown;
}

}  // namespace
