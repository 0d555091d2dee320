// SPDX-License-Identifier: MIT
#include "conversions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "colour/srgb_curve.h"
#include "colour/word_curve_table.h"

namespace headless {

// printf gives "%.*e" or "%.*f" with digitsAfter clamped to 40, and a negative digitsAfter gives
// the default. Example: -3.5 with 3 before, 1 after and fill '0' gives "-3.5", then "-003.5".
Int32 RealToText(Float v, Int32 digitsBefore, Int32 digitsAfter, Bool exponent, char fill,
                 char* out, Int32 capacity) {
    if (!out || capacity <= 0) return 0;
    if (digitsAfter < 0) digitsAfter = kDefaultRealDigits;
    if (digitsAfter > 40) digitsAfter = 40;
    // The longest "%f" of a double has 309 integer digits, plus a sign, a point and 40 decimals,
    // which is 352 bytes with the terminator, so it fits.
    char text[400];
    std::snprintf(text, sizeof text, exponent ? "%.*e" : "%.*f", digitsAfter, v);
    std::string s = text;
    // Pad the integer part to digitsBefore places with the fill character.
    if (!exponent && digitsBefore > 0 && std::isfinite(v) && digitsBefore < 100) {
        size_t start = (s[0] == '-') ? 1 : 0;
        size_t point = s.find('.');
        size_t intDigits = (point == std::string::npos ? s.size() : point) - start;
        if (intDigits < static_cast<size_t>(digitsBefore))
            s.insert(start, static_cast<size_t>(digitsBefore) - intDigits, fill);
    }
    // The result is cut to capacity - 1 bytes, always terminated, and the count of bytes written
    // is returned.
    Int32 n = static_cast<Int32>(std::min<size_t>(s.size(), static_cast<size_t>(capacity - 1)));
    std::memcpy(out, s.data(), static_cast<size_t>(n));
    out[n] = 0;
    return n;
}

namespace {

// Trims blanks; false when nothing is left.
bool Trim(const char* text, std::string* out) {
    if (!text) return false;
    std::string s = text;
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    size_t e = s.find_last_not_of(" \t\r\n");
    *out = s.substr(b, e - b + 1);
    return true;
}

}  // namespace

Float TextToReal(const char* text, Bool* error) {
    std::string s;
    char* end = nullptr;
    Float v = 0.0;
    // When Trim finds nothing, s stays empty and the text counts as bad; otherwise strtod must use
    // up every character.
    if (Trim(text, &s)) v = std::strtod(s.c_str(), &end);
    bool bad = s.empty() || !end || *end != 0;
    if (error) *error = bad;
    return bad ? 0.0 : v;
}

Int32 TextToInt32(const char* text, Bool* error) {
    std::string s;
    char* end = nullptr;
    long long v = 0;
    if (Trim(text, &s)) {
        errno = 0;
        // strtoll saturates on overflow, and the result is then clamped to the Int32 limits, so
        // "5000000000" gives 2147483647 with no error.
        v = std::strtoll(s.c_str(), &end, 10);
    }
    bool bad = s.empty() || !end || *end != 0;
    if (error) *error = bad;
    if (bad) return 0;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<Int32>(v);
}

Vector TransformColour(const Vector& c, Int32 mode) {
    if (mode == 1) {
        // Each mode's table is built on its first use, at the cost of 65536 curve calls.
        static const WordCurveTable toSrgb(SrgbFromLinear);
        return {toSrgb(c.x), toSrgb(c.y), toSrgb(c.z)};
    }
    if (mode == 2) {
        static const WordCurveTable toLinear(LinearFromSrgb);
        return {toLinear(c.x), toLinear(c.y), toLinear(c.z)};
    }
    return c;
}

HostTextApi TextApi() {
    return {.fromReal = RealToText, .toReal = TextToReal, .toInt32 = TextToInt32};
}

HostRenderApi RenderApi() {
    // The lambda reads in and writes out without checking either, so both must point at valid
    // vectors.
    return {.transformColor = [](const Vector* in, Int32 mode, Vector* out) {
        *out = TransformColour(*in, mode);
    }};
}

}  // namespace headless
