// SPDX-License-Identifier: MIT
// The field conversions against the C runtime they stand for: the same value, bit for bit,
// and the same end, on hand-picked texts and on many generated decimal ones.

#include "object/loading/text_fields.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// clang-format off
const char* const kTexts[] = {
    "", " ", "0", "-0", "+0", "1", "-1", "+1", "12345678901234567890", "1.", ".5", "-.5",
    "+.5e3", ".", "-.", "+", "-", "+-1", "-+1", "e5", ".e5", "1e", "1e+", "1e-", "1e+5",
    "1E-5x", "1.5e3.2", "  \t\n\v\f\r 42 rest", "\xa0" "5", "0x", "0x1p3", "-0X1.8P1", "0x1g",
    "inf", "-INF", "infinity", "infinit", "nan", "NaN(123)", "nan(", "1e400", "-1e400",
    "1e-400", "4.9406564584124654e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
    "1.7976931348623159e308", "9007199254740993", "0.1000000000000000055511151231257827",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296", "-4294967296",
    "99999999999999999999999", "-99999999999999999999999", "00000000000000000000012",
    "1,5", "1;2", "12abc", "--1", "0.000000", "-1.000000", "2.6247663e+00",
};
// clang-format on

void ExpectSameReal(const char* text, Bool fast) {
    // strtod is the reference, and memcmp then compares the bit patterns, so -0.0 against 0.0 and
    // one NaN against another count as different unless every bit agrees, which == would not
    // check.
    char* expectedEnd = nullptr;
    const double expected = std::strtod(text, &expectedEnd);
    const char* end = nullptr;
    const double actual = ReadReal(text, &end, fast);
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(double)), 0)
        << "\"" << text << "\": " << actual << " expected " << expected;
    // The end pointer must match too, so both must consume the same characters; when nothing
    // converts, strtod sets the end back to the start of the text.
    EXPECT_EQ(end, expectedEnd) << "\"" << text << "\"";
}

void ExpectSameInteger(const char* text) {
    char* expectedEnd = nullptr;
    // strtol gives a long, which may be wider than Int32, so the expected value is clamped here:
    // "2147483648" becomes 2147483647 and "-4294967296" becomes the Int32 minimum, while the end
    // stays where strtol stopped.
    long wide = std::strtol(text, &expectedEnd, 10);
    const Int32 expected =
        wide > std::numeric_limits<Int32>::max()   ? std::numeric_limits<Int32>::max()
        : wide < std::numeric_limits<Int32>::min() ? std::numeric_limits<Int32>::min()
                                                   : static_cast<Int32>(wide);
    const char* end = nullptr;
    EXPECT_EQ(ReadInteger(text, &end), expected) << "\"" << text << "\"";
    EXPECT_EQ(end, expectedEnd) << "\"" << text << "\"";
}

TEST(TextFieldsTest, HandPickedTextsReadAsTheCRuntimeReadsThem) {
    // In the default C locale the fast path must be allowed, or comparing the fast reads below
    // would test nothing new.
    ASSERT_TRUE(FastRealsAllowed());
    for (const char* text : kTexts) {
        // Each text is read both with and without the fast path, and both reads must agree with
        // strtod.
        ExpectSameReal(text, true);
        ExpectSameReal(text, false);
        ExpectSameInteger(text);
    }
}

// Decimal texts of every shape the fast path takes: signs, long mantissas, fractions,
// exponents near the ends of the range, trailing text.
std::string RandomDecimal(std::mt19937_64& rng) {
    // This gives a value in [0, n) from the generator's next output.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Zero to two leading spaces.
    std::string s(static_cast<size_t>(pick(3)), ' ');
    // The two spaces in the table mean no sign, so '+' and '-' each come one time in four and are
    // otherwise popped off again.
    s += "+-  "[pick(4)];
    if (s.back() == ' ') s.pop_back();
    // The whole part usually has 0 to 7 digits and, one time in four, up to 29, more than 64 bits
    // can hold; zero digits together with no fraction gives texts that read nothing.
    const int whole = pick(4) == 0 ? pick(30) : pick(8);
    for (int i = 0; i < whole; ++i) s += static_cast<char>('0' + pick(10));
    if (pick(2)) {
        s += '.';
        const int fraction = pick(4) == 0 ? pick(40) : pick(10);
        for (int i = 0; i < fraction; ++i) s += static_cast<char>('0' + pick(10));
    }
    if (pick(3) == 0) {
        s += "eE"[pick(2)];
        if (pick(2)) s += "+-"[pick(2)];
        // The exponent is usually below 30 and, one time in four, up to 399, which reaches
        // overflow and underflow.
        s += std::to_string(pick(4) == 0 ? pick(400) : pick(30));
    }
    // Trailing text checks that the end stops after the number and does not reach the " 7".
    if (pick(4) == 0) s += " 7";
    return s;
}

TEST(TextFieldsTest, GeneratedDecimalsReadAsTheCRuntimeReadsThem) {
    // A fixed seed makes every run test the same texts.
    std::mt19937_64 rng(20240521);
    for (int i = 0; i < 200000; ++i) {
        const std::string text = RandomDecimal(rng);
        ExpectSameReal(text.c_str(), true);
        ExpectSameInteger(text.c_str());
        // This stops at the first failure, so a fault does not print thousands of messages.
        if (HasFailure()) return;
    }
    // Under a directed rounding mode as well.
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    // Only the fast real path is compared here, under downward rounding.
    for (int i = 0; i < 20000 && !HasFailure(); ++i)
        ExpectSameReal(RandomDecimal(rng).c_str(), true);
    // The default rounding is restored so later tests read as usual.
    std::fesetround(FE_TONEAREST);
}

TEST(TextFieldsTest, ColoursKeepTheLow16Bits) {
    EXPECT_EQ(Low16(256), 256);
    // 70000 is 65536 + 4464, so only 4464 is kept.
    EXPECT_EQ(Low16(70000), 4464);
    // -1 has all bits set, so the low 16 give 65535.
    EXPECT_EQ(Low16(-1), 65535);
    EXPECT_EQ(Low16(std::numeric_limits<Int32>::min()), 0);
}

// strtod rounds by the current rounding mode.
TEST(TextFieldsTest, RoundingModeIsHonoured) {
    // Each directed mode must give the same bits as strtod under that mode.
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const char* text : {"0.1", "-0.1", "665187.522077", "1e-5", "-2.6247663e+00",
                                 "0.10000000000000000000001", "123456789012345678901234"})
            ExpectSameReal(text, true);
    }
    // Round-to-nearest is restored for the tests that follow.
    std::fesetround(FE_TONEAREST);
}

// Under a locale whose decimal point is a comma, reals follow the C runtime there.
TEST(TextFieldsTest, CommaLocaleReadsThroughTheCRuntime) {
    // The name is copied because the next setlocale call may overwrite the string it returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // With a comma as the decimal point, the fast path is refused.
    EXPECT_FALSE(FastRealsAllowed());
    const char* end = nullptr;
    // Here "1,5" reads as 1.5 through the C runtime.
    EXPECT_EQ(ReadReal("1,5 2", &end, FastRealsAllowed()), 1.5);
    // The '.' is no longer the decimal point, so the read stops there and gives 1.0.
    EXPECT_EQ(ReadReal("1.5", &end, FastRealsAllowed()), 1.0);
    // The saved numeric locale is restored for other tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
