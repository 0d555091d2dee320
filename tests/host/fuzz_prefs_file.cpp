// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes as a preferences file's text. Whatever is read must write
// out as a text that reads back to the same preferences, written the same way again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "prefs/prefs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > headless::kMaxPrefsBytes) return -1;  // the reader refuses larger files unread
    const std::string text(reinterpret_cast<const char*>(data), size);
    headless::Container prefs;
    std::string error;
    if (!headless::ParsePrefs(text, "fuzz", &prefs, &error)) {
        if (error.rfind("fuzz:", 0) != 0) std::abort();  // a refusal names the file and line
        return 0;
    }
    const std::string written = headless::FormatPrefs(prefs);
    headless::Container again;
    if (!headless::ParsePrefs(written, "again", &again, &error)) std::abort();
    if (headless::FormatPrefs(again) != written) std::abort();
    return 0;
}
