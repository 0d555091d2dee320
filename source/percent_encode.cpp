// SPDX-License-Identifier: MIT
#include "percent_encode.h"

#include <string>

namespace {

// Every byte outside this set, including each byte of a multi-byte character, is encoded.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

String PercentEncode(const String& value) {
    static const char kHex[] = "0123456789ABCDEF";
    const char* text = value.c_str();
    std::string encoded;
    // Three output bytes per input byte is the most any byte can need.
    encoded.reserve(static_cast<size_t>(value.GetLength()) * 3);
    for (Int32 i = 0; i < value.GetLength(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (Unreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // High nibble first: a space, 0x20, becomes %20.
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    // Built from the explicit length of the encoded text.
    return String(encoded.c_str(), static_cast<Int64>(encoded.size()));
}
