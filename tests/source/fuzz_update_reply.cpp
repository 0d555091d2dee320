// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes as the update service's reply to the version query. The
// version is read within the text, and the question shows it short and as plain text only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_module_host.h"
#include "update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzModuleHost();  // the host's texts
    // As the fetch hands it over: zero-terminated, and cut at a zero byte of its own.
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const Int32 hundredths = VersionHundredths(reply.c_str());
    if (IsNewerVersion(reply.c_str()) != (hundredths > VersionHundredths("1.44"))) std::abort();
    const String shown = ShownReply(String(reply.c_str()));
    const std::string text(shown.c_str(), static_cast<std::size_t>(shown.GetLength()));
    if (text.size() > 4 * static_cast<std::size_t>(kShownReplyLength) + 3) std::abort();
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7f) std::abort();
    return 0;
}
