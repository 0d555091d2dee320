// SPDX-License-Identifier: MIT
#include "percent_encode.h"

#include <gtest/gtest.h>

#include "module_host.h"

namespace {

using PercentEncodeTest = ModuleHostTest;

// Only ASCII letters, digits and -._~ pass through. Every other byte, including space, %, JSON
// punctuation, 0x7F, control bytes and bytes above 0x7F, becomes %XX in uppercase hex, one escape
// per byte.
TEST_F(PercentEncodeTest, KeepsOnlyUnreservedBytes) {
    struct Case {
        const char* value;
        const char* encoded;
    };
    for (const Case& c : {
             Case{"", ""},
             Case{"AZaz09-._~", "AZaz09-._~"},
             Case{"a b", "a%20b"},
             Case{"{\"x\":1,\"y\":[2]}", "%7B%22x%22%3A1%2C%22y%22%3A%5B2%5D%7D"},
             Case{"/?&=+%#", "%2F%3F%26%3D%2B%25%23"},
             Case{"\xC3\xA9\x7F\x01", "%C3%A9%7F%01"},
         }) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(PercentEncode(c.value).c_str(), c.encoded);
    }
}

}  // namespace
