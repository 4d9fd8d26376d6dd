/*
 * Runs the integer and floating-point scanners and the two number formatters on fixed tables of
 * input and expected result, then on generated doubles that make the trip to text and back. A
 * scanner's result is checked in two halves, the value and the offset where scanning stopped, so a
 * right value with a wrong stop still fails. Where equality of doubles would hide a difference, as
 * with NaN or the sign of zero, the raw bits or the sign are compared instead. The tests share no
 * state of their own, but one changes the process locale and has to put it back.
 */
#include "platform/cstd/cstd.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct Case {
    std::string_view text;
    int64_t value;
    // Offset just past the number, with leading white space counted: "  -42x" gives 5. It is 0
    // when no number was found, even if white space or a sign came first.
    size_t end;
};

// Values stop at the 32-bit limits although they are compared as 64-bit, and the digits past the
// limit are still consumed: "99999999999" gives 2147483647 with end 11. Only decimal is read, so
// "0x10" is 0 and stops at the x.
TEST(CstdStrtoll, GrammarAndSaturation) {
    const Case cases[] = {
        {"  -42x", -42, 5},
        {"99999999999", 2147483647, 11},
        {"-99999999999", -2147483648, 12},
        {"+", 0, 0},
        {"   ", 0, 0},
        {"007", 7, 3},
        {"0x10", 0, 1},
        {"\v\f12", 12, 4},
        {"- 1", 0, 0},
        {"", 0, 0},
        {"123456789012345678901234567890", 2147483647, 30},
        {"-2147483648", -2147483648, 11},
        {"2147483647", 2147483647, 10},
    };
    for (const Case& c : cases) {
        const cstd::IntParse r = cstd::strtoll(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.end, c.end) << c.text;
    }
}

}  // namespace

namespace {

// Comparing bits lets a NaN match itself and tells -0 from 0, neither of which == on doubles does.
uint64_t bits_of(double x) {
    return std::bit_cast<uint64_t>(x);
}

struct FloatCase {
    std::string_view text;
    double value;
    size_t end;
};

// An unfinished tail is given back: "1e+" ends after the 1, "0x" after the 0 and "infinit" after
// "inf". Thirteen hexadecimal fraction digits fill a double's 52 bits, so a 14th digit of 8 is a
// tie: 0x1.00000000000008p0 goes down to 1, while 0x1.00000000000018p0, halfway between 1 + 2^-52
// and 1 + 2^-51, goes up to the latter, which is even.
TEST(CstdStrtod, DecimalHexadecimalAndSpecialForms) {
    const double inf = std::numeric_limits<double>::infinity();
    const FloatCase cases[] = {
        {" 1.5e3px", 1500, 6},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {".5", 0.5, 2},
        {"5.", 5, 2},
        {".", 0, 0},
        {"-", 0, 0},
        {"  ", 0, 0},
        {"+.5e-1x", 0.05, 6},
        {"0x1p4", 16, 5},
        {"0x.8", 0.5, 4},
        {"0X.08", 0.03125, 5},
        {"0x", 0, 1},
        {"0x1p", 1, 3},
        {"0x1P-1", 0.5, 6},
        {"0xg", 0, 1},
        {"INFINITY", inf, 8},
        {"infinit", inf, 3},
        {"-inf", -inf, 4},
        {"1e400", inf, 5},
        {"-1e400", -inf, 6},
        {"1e-400", 0, 6},
        {"0.0000000000000000000000000000001e-300", 0, 38},
        {"4.9406564584124654e-324", 4.9406564584124654e-324, 23},
        {"123456789012345678901234567890", 1.2345678901234568e29, 30},
        {"0.1", 0.1, 3},
        {"\v7", 7, 2},
        {"0x1.00000000000008p0", 1, 20},
        {"0x1.00000000000018p0", 1 + std::ldexp(1.0, -51), 20},
        {"0x1p-1074", std::ldexp(1.0, -1074), 9},
        {"0x1p-1075", 0, 9},  // half the smallest subnormal: ties to even
        {"0x3p-1076", std::ldexp(1.0, -1074), 9},
        {"0x1p1024", inf, 8},
        {"0x1p99999999999999999999", inf, 24},
        {"0x1p-99999999999999999999", 0, 25},
    };
    for (const FloatCase& c : cases) {
        const cstd::DoubleParse r = cstd::strtod_exact(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.end, c.end) << c.text;
    }
    // The table compares with ==, which takes -0 for 0, so the sign is checked here, also for a
    // value that underflows to zero.
    EXPECT_TRUE(std::signbit(cstd::strtod_exact("-0").value));
    EXPECT_EQ(cstd::strtod_exact("-0").end, 2u);
    EXPECT_TRUE(std::signbit(cstd::strtod_exact("-1e-400").value));
}

TEST(CstdStrtod, LongHexadecimalSignificandsRoundAsIfEveryDigitWereKept) {
    // 1 + 2^-53 exactly is a tie that goes to 1; any later non-zero digit
    // beyond the 32 kept ones must round it up.
    const std::string tie = "0x1.00000000000008" + std::string(30, '0');
    EXPECT_EQ(cstd::strtod_exact(tie).value, 1.0);
    EXPECT_EQ(cstd::strtod_exact(tie + "1").value, 1 + std::ldexp(1.0, -52));
    // Integer digits beyond the kept ones still scale the value.
    const std::string big = "0x1" + std::string(39, '0');  // 16^39
    // Each of the 39 zeros is worth four bits, hence 2^156; a reader that forgot the dropped
    // digits would come out too small.
    EXPECT_EQ(cstd::strtod_exact(big).value, std::ldexp(1.0, 156));
    EXPECT_EQ(cstd::strtod_exact(big).end, big.size());
}

// The parenthesised tail counts only when it is closed and holds nothing like the "-" in
// "nan(a-b)"; otherwise the number ends after "nan". The tail's text does not alter the resulting
// bits.
TEST(CstdStrtod, NotANumberKeepsItsSignAndTail) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"nan(abc_1)x", 10}, {"nan(a-b)", 3}, {"NaN", 3}, {"nan(", 3}, {"nan()", 5}, {"nan(x", 3},
    };
    for (const auto& [text, end] : cases) {
        const cstd::DoubleParse r = cstd::strtod_exact(text);
        EXPECT_EQ(bits_of(r.value), 0x7FFFFFFFFFFFFFFFu) << text;
        EXPECT_EQ(r.end, end) << text;
    }
    EXPECT_EQ(bits_of(cstd::strtod_exact("-nan").value), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(std::bit_cast<uint32_t>(cstd::strtof("nan").value), 0x7FC00000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(cstd::strtof("-nan").value), 0xFFC00000u);
    EXPECT_EQ(cstd::strtod_exact("na").end, 0u);
}

TEST(CstdStrtof, RoundsDirectlyToSinglePrecision) {
    // 2^24 + 1 lies halfway between two floats and goes to the even one, 2^24.
    EXPECT_EQ(cstd::strtof("16777217").value, 16777216.0f);
    EXPECT_EQ(cstd::strtof("3.4028236e38").value, std::numeric_limits<float>::infinity());
    EXPECT_EQ(cstd::strtof("3.4028234e38").value, std::numeric_limits<float>::max());
    // Rounding through a double first would round this one twice, to 1.
    EXPECT_EQ(cstd::strtof("1.00000005960464477550").value, std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(cstd::strtof("0x1.000001p0").value, 1.0f);
    // 1 + 3 * 2^-24 is halfway between 1 + 2^-23 and 1 + 2^-22; the second has the even
    // significand.
    EXPECT_EQ(cstd::strtof("0x1.000003p0").value, 1 + std::ldexp(1.0f, -22));
    EXPECT_EQ(cstd::strtof("1e-50").value, 0.0f);
    EXPECT_EQ(cstd::strtof(" 2.5px").end, 4u);
}

TEST(CstdFormat, GeneralAndFixedTexts) {
    const std::pair<double, std::string_view> general[] = {
        {1e6, "1e+06"},
        {999999.5, "1e+06"},
        {123456, "123456"},
        {-2.5e-7, "-2.5e-07"},
        {0.1, "0.1"},
        {1234567, "1.23457e+06"},
        {0.00001, "1e-05"},
        {123.456, "123.456"},
        {100000, "100000"},
        {0.0001, "0.0001"},
        {0, "0"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {1e100, "1e+100"},
        {2.5, "2.5"},
    };
    for (const auto& [x, text] : general) EXPECT_EQ(cstd::format_g(x), text) << x;
    EXPECT_EQ(cstd::format_g(std::bit_cast<double>(uint64_t{0xFFF8000000000000})), "-nan");
    EXPECT_EQ(cstd::format_g(std::numeric_limits<double>::quiet_NaN()), "nan");

    struct Fixed {
        double x;
        int32_t decimals;
        std::string_view text;
    };
    // Rounding works on the exact binary value: 2.5 and 0.125 are true ties and go to the even
    // digit, while the double nearest 1.005 lies slightly below it and so gives 1.00.
    const Fixed fixed[] = {
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.125, 2, "0.12"},
        {-0.0, 2, "-0.00"},
        {1, 3, "1.000"},
        {0.1, 20, "0.10000000000000000555"},
        {1e21, 1, "1000000000000000000000.0"},
        {-1.005, 2, "-1.00"},
    };
    for (const Fixed& f : fixed) EXPECT_EQ(cstd::format_fixed(f.x, f.decimals), f.text) << f.x;
    EXPECT_EQ(cstd::format_fixed(-std::numeric_limits<double>::quiet_NaN(), 2), "-nan");
    EXPECT_EQ(cstd::format_fixed(std::numeric_limits<double>::infinity(), 2), "inf");
    // The largest double, about 1.8e308, has 309 integer digits, and zero decimals print no point.
    EXPECT_EQ(cstd::format_fixed(std::numeric_limits<double>::max(), 0).size(), 309u);
}

TEST(CstdFormat, TextsDoNotDependOnTheLocale) {
    // A locale with a decimal comma, where the machine has one.
    const char* chosen = nullptr;
    // The Linux names, then the Windows ones.
    for (const char* name :
         {"de_DE.UTF-8", "fr_FR.UTF-8", "German_Germany.1252", "French_France.1252"}) {
        // A name that is not installed gives null and leaves the locale as it was, so the first
        // one that works stays in force.
        if (chosen == nullptr) chosen = std::setlocale(LC_ALL, name);
    }
    EXPECT_EQ(cstd::format_fixed(1.5, 2), "1.50");
    EXPECT_EQ(cstd::format_g(0.25), "0.25");
    EXPECT_EQ(cstd::strtod_exact("1.5").value, 1.5);
    EXPECT_EQ(cstd::strtod_exact("1,5").end, 1u);
    // The locale belongs to the whole process, so it is reset before the skip below, which returns
    // from the test. The checks above are EXPECTs, which carry on after a failure and so still
    // reach this line.
    std::setlocale(LC_ALL, "C");
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST(CstdRoundTrip, ShortestTextsReadBackToTheSameNumber) {
    // Doubles spread over the whole range, written with the shortest digits
    // and read back through the scanner.
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        // A xorshift step: from a non-zero state it never reaches zero, and the fixed seed gives
        // the same doubles on each run.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double x = std::bit_cast<double>(state);
        if (!std::isfinite(x)) continue;
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
        // to_chars writes no terminating zero, so the length has to come from the returned
        // pointer.
        const std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
        const cstd::DoubleParse back = cstd::strtod_exact(text);
        ASSERT_EQ(bits_of(back.value), bits_of(x)) << text;
        ASSERT_EQ(back.end, text.size()) << text;
        const float f = static_cast<float>(x);
        if (!std::isfinite(f)) continue;
        // This overwrites the buffer that `text` views, so `text` must not be used from here on.
        const auto rf = std::to_chars(buffer, buffer + sizeof buffer, f);
        const std::string_view ftext(buffer, static_cast<size_t>(rf.ptr - buffer));
        ASSERT_EQ(std::bit_cast<uint32_t>(cstd::strtof(ftext).value), std::bit_cast<uint32_t>(f))
            << ftext;
        // %g texts read back within their six digits.
        const double g = cstd::strtod_exact(cstd::format_g(x)).value;
        // Six digits are off by at most half a unit in the last; relative to the value that is
        // worst near 100000, where 0.5 / 100000 = 5e-6.
        ASSERT_LE(std::fabs(g - x), std::fabs(x) * 5e-6) << x;
    }
}

}  // namespace
