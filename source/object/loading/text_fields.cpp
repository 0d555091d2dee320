// SPDX-License-Identifier: MIT
// Field conversions for the text loaders. The fast path accepts only what both it and the C
// runtime read the same way: ASCII white space, an optional sign, decimal digits with an
// optional fraction and exponent. Hex reals, "inf", "nan", locale white space and every
// other case go to strtod or strtol unchanged.

#include "object/loading/text_fields.h"

#include <langinfo.h>

#include <cfenv>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace {

inline bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The white space of every C locale; others (a locale's own) fall to the C runtime.
inline const char* SkipSpace(const char* p) {
    while (*p == ' ' || static_cast<unsigned char>(*p - '\t') < 5) ++p;
    return p;
}

// Plain decimal text after its sign: the digits as an integer and the power of ten that
// scales them, when they fit (at most 19 digits, none of them dropped).
struct Decimal {
    const char* end = nullptr;  // null: not plain decimal (or "0x", which strtod reads as hex)
    std::uint64_t mantissa = 0;
    Int64 digits = 0;  // wide enough for a line of 2^31 digits and an exponent after it
    Int64 power = 0;
};

Decimal ScanDecimal(const char* p) {
    Decimal d;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return d;
    const char* q = p;
    for (; IsDigit(*q); ++q, ++d.digits)
        d.mantissa = d.mantissa * 10 + static_cast<unsigned>(*q - '0');
    bool any = q != p;
    if (*q == '.') {
        const char* fraction = ++q;
        for (; IsDigit(*q); ++q, ++d.digits, --d.power)
            d.mantissa = d.mantissa * 10 + static_cast<unsigned>(*q - '0');
        any = any || q != fraction;
    }
    if (!any) return d;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        const bool negative = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            Int64 exponent = 0;
            for (; IsDigit(*e); ++e)
                if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
            d.power += negative ? -exponent : exponent;
            q = e;
        }
    }
    d.end = q;
    return d;
}

// Exact when the digits and the power of ten are both exact doubles: one operation rounds
// the true value by the current rounding mode, as strtod does (Clinger's fast path).
// The sign goes in first so that directed rounding sees the signed value.
bool ExactDecimal(const Decimal& d, bool negative, double& v) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (d.digits > 19 || d.mantissa > (std::uint64_t{1} << 53) || d.power < -22 || d.power > 22)
        return false;
    const double m = negative ? -static_cast<double>(d.mantissa) : static_cast<double>(d.mantissa);
    v = d.power < 0 ? m / kPowers[-d.power] : m * kPowers[d.power];
    return true;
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

Bool FastRealsAllowed() {
    const char* point = nl_langinfo(RADIXCHAR);
    return point && point[0] == '.' && point[1] == '\0';
}

Float ReadReal(const char* text, const char** end, Bool fast) {
    if (!fast) return RuntimeReal(text, end);
    const char* start = SkipSpace(text);
    const bool negative = *start == '-';
    const char* digits = start + (*start == '+' || *start == '-');
    const Decimal d = ScanDecimal(digits);
    if (!d.end) return RuntimeReal(text, end);
    double v = 0.0;
    if (!ExactDecimal(d, negative, v)) {
        // from_chars rounds to nearest only; out of range is left to strtod too.
        if (std::fegetround() != FE_TONEAREST) return RuntimeReal(text, end);
        auto [ptr, ec] = std::from_chars(digits, d.end, v);
        if (ec != std::errc() || ptr != d.end) return RuntimeReal(text, end);
        if (negative) v = -v;
    }
    *end = d.end;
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
    if (negative)
        return v > (std::uint64_t{1} << 31) ? std::numeric_limits<Int32>::min()
                                            : static_cast<Int32>(-static_cast<std::int64_t>(v));
    return v > std::numeric_limits<Int32>::max() ? std::numeric_limits<Int32>::max()
                                                 : static_cast<Int32>(v);
}
