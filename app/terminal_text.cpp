// SPDX-License-Identifier: MIT
#include "terminal_text.h"

namespace app {

std::string CountOf(std::int64_t count, std::string_view noun) {
    // An "s" is added for every count other than 1, including 0 and negative counts.
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace app
