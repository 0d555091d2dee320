// SPDX-License-Identifier: MIT
#include "terminal/escaped.h"

namespace terminal {
namespace {

void AppendHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

bool Continues(std::string_view text, std::size_t at, unsigned char low = 0x80,
               unsigned char high = 0xbf) {
    if (at >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[at]);
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence that starts at text[i] (the shortest form of
// a code point up to U+10FFFF, no surrogate), or 0 when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf) return Continues(text, i + 1) ? 2 : 0;
    // The second byte's range rules out overlong forms, surrogates and code points past
    // U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
    if (c >= 0xe0 && c <= 0xef)
        return Continues(text, i + 1, low, high) && Continues(text, i + 2) ? 3 : 0;
    if (c >= 0xf0 && c <= 0xf4)
        return Continues(text, i + 1, low, high) && Continues(text, i + 2) && Continues(text, i + 3)
                   ? 4
                   : 0;
    return 0;
}

bool IsControl(std::string_view text, std::size_t i, std::size_t length) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (length == 1) return c < 0x20 || c == 0x7f;
    // U+0080 to U+009F: C2 80 to C2 9F.
    return length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

}  // namespace

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            AppendHex(out, static_cast<unsigned char>(text[i++]));
        } else if (IsControl(text, i, length)) {
            for (std::size_t k = 0; k < length; ++k)
                AppendHex(out, static_cast<unsigned char>(text[i++]));
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace terminal
