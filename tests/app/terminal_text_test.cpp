// SPDX-License-Identifier: MIT
// CountOf: counts in the number their noun takes.

#include "terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, CountsTakeTheirNounsNumber) {
    EXPECT_EQ(app::CountOf(1, "block"), "1 block");
    EXPECT_EQ(app::CountOf(0, "block"), "0 blocks");
    EXPECT_EQ(app::CountOf(2, "point"), "2 points");
    EXPECT_EQ(app::CountOf(2750000, "point"), "2750000 points");
}

}  // namespace
