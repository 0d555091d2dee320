// SPDX-License-Identifier: MIT
// Escaped: what reaches the terminal from a file or a server cannot steer it.

#include "terminal/escaped.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Escaped, ControlCharactersAndStrayBytesAreEscapedAndTheRestKept) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain text, 1.44", "plain text, 1.44"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"one\ntwo\r\tthree", "one\\x0atwo\\x0d\\x09three"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        // C1 in UTF-8, and as the single bytes an 8-bit terminal acts on.
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        {"\x9b"
         "2J",
         "\\x9b2J"},
        {"\x80 \x9f \x90", "\\x80 \\x9f \\x90"},
        // Letters of UTF-8 stay, up to the last code point; a no-break space is no control.
        {"Gr\xc3\xbc\xc3\x9f", "Gr\xc3\xbc\xc3\x9f"},
        {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x99\x82\xf4\x8f\xbf\xbf",
         "\xc2\xa0\xe2\x82\xac\xf0\x9f\x99\x82\xf4\x8f\xbf\xbf"},
        // Bytes that are not UTF-8: a lead without its continuation, a sequence cut short,
        // overlong forms, surrogates, past U+10FFFF, bytes that never occur.
        {"\xc2", "\\xc2"},
        {"\xc2 x", "\\xc2 x"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xfe\xff", "\\xfe\\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal::Escaped(c.text), c.shown) << c.shown;
        // What is escaped once stays as it is: a message built of escaped parts may be
        // escaped whole again.
        EXPECT_EQ(terminal::Escaped(c.shown), c.shown) << c.shown;
    }
}

}  // namespace
