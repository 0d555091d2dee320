// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes as the update service's reply to the version query. The
// version is read within the text as strtod reads a decimal number, and the question shows
// it short and as plain text only.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_module_host.h"
#include "update_check.h"

namespace {

// The hundredths strtod's reading gives, for a reply that strtod reads as the check does: a
// decimal number (no hexadecimal, infinity or NaN), after white space and a sign.
bool StrtodHundredths(const std::string& reply, Int32* hundredths) {
    const char* p = reply.c_str();
    while (*p && std::strchr(" \t\n\v\f\r", *p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!(*p >= '0' && *p <= '9') && !(*p == '.' && p[1] >= '0' && p[1] <= '9')) return false;
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
    const double scaled = std::trunc(std::strtod(reply.c_str(), nullptr) * 100.0);
    *hundredths =
        scaled >= -2147483648.0 && scaled <= 2147483647.0 ? static_cast<Int32>(scaled) : INT32_MIN;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzModuleHost();  // the host's texts
    // As the fetch hands it over: zero-terminated, and cut at a zero byte of its own.
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const Int32 hundredths = VersionHundredths(reply.c_str());
    if (IsNewerVersion(reply.c_str()) != (hundredths > VersionHundredths("1.44"))) std::abort();
    Int32 expected = 0;
    if (StrtodHundredths(reply, &expected) && hundredths != expected) std::abort();
    const String shown = ShownReply(String(reply.c_str()));
    const std::string text(shown.c_str(), static_cast<std::size_t>(shown.GetLength()));
    if (text.size() > 4 * static_cast<std::size_t>(kShownReplyLength) + 3) std::abort();
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7f) std::abort();
    return 0;
}
