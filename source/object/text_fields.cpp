// SPDX-License-Identifier: MIT
// Field conversions for the text loaders. The fast path accepts only what both it and the C
// runtime read the same way: ASCII white space, an optional sign, decimal digits with an
// optional fraction and exponent. Hex reals, "inf", "nan", locale white space and every
// other case go to strtod or strtol unchanged.

#include "object/text_fields.h"

#include <langinfo.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The white space of every C locale; others (a locale's own) fall to the C runtime.
inline const char* SkipSpace(const char* p) {
    while (*p == ' ' || static_cast<unsigned char>(*p - '\t') < 5) ++p;
    return p;
}

// End of the decimal text at p (after its sign), or null when it is not plain decimal.
const char* ScanDecimal(const char* p) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return nullptr;  // strtod reads hex
    const char* q = p;
    while (IsDigit(*q)) ++q;
    bool digits = q != p;
    if (*q == '.') {
        const char* fraction = ++q;
        while (IsDigit(*q)) ++q;
        digits = digits || q != fraction;
    }
    if (!digits) return nullptr;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            q = e;
        }
    }
    return q;
}

Int32 SaturateToInt32(long v) {
    if (v > std::numeric_limits<Int32>::max()) return std::numeric_limits<Int32>::max();
    if (v < std::numeric_limits<Int32>::min()) return std::numeric_limits<Int32>::min();
    return static_cast<Int32>(v);
}

Float RuntimeReal(const char* text, const char** end) {
    char* e = nullptr;
    Float v = std::strtod(text, &e);
    *end = e;
    return v;
}

Int32 RuntimeInteger(const char* text, const char** end) {
    char* e = nullptr;
    long v = std::strtol(text, &e, 10);
    *end = e;
    return SaturateToInt32(v);
}

}  // namespace

Bool DecimalPointIsDot() {
    const char* point = nl_langinfo(RADIXCHAR);
    return point && point[0] == '.' && point[1] == '\0';
}

Float ReadReal(const char* text, const char** end, Bool fast) {
    if (!fast) return RuntimeReal(text, end);
    const char* start = SkipSpace(text);
    const char* digits = start + (*start == '+' || *start == '-');
    const char* stop = ScanDecimal(digits);
    if (!stop) return RuntimeReal(text, end);
    // from_chars takes a '-' but no '+'.
    const char* from = *start == '+' ? digits : start;
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(from, stop, v);
    if (ec != std::errc() || ptr != stop) return RuntimeReal(text, end);  // out of range
    *end = stop;
    return v;
}

Int32 ReadInteger(const char* text, const char** end) {
    const char* p = SkipSpace(text);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!IsDigit(*p)) return RuntimeInteger(text, end);
    // Past 2^32 the value only saturates; further digits are still consumed.
    std::uint64_t v = 0;
    for (; IsDigit(*p); ++p)
        if (v < (std::uint64_t{1} << 32)) v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    *end = p;
    if (negative) return v > (std::uint64_t{1} << 31) ? std::numeric_limits<Int32>::min()
                                                     : static_cast<Int32>(-static_cast<std::int64_t>(v));
    return v > std::numeric_limits<Int32>::max() ? std::numeric_limits<Int32>::max()
                                                 : static_cast<Int32>(v);
}
