#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/cstd/decimal.h"

namespace {

uint64_t bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The midpoint between 1 and the next double, written out exactly.
const std::string kMidpointAboveOne = "1.00000000000000011102230246251565404236316680908203125";

// Texts whose nearest double a plain reading gets wrong on some builds (the
// first one through a C library reader, the next three through the x87
// registers), the ties, the ends of the range, and digits past the cut.
TEST(DecimalToDouble, ReadsTheNearestDouble) {
    struct Case {
        std::string text;
        uint64_t bits;
    };
    const Case cases[] = {
        {"2845131199340899e-175", 0x1ecfffffffffffffull},
        {"2203888785635986e20", 0x474539015ca90e61ull},
        {"6242310693117821e19", 0x47280b64c1a9971dull},
        {"5374144856266697e16", 0x4685327fe2bb809bull},
        {"9007199254740993", 0x4340000000000000ull},  // a tie: to the even neighbour
        {"9007199254740995", 0x4340000000000002ull},
        {kMidpointAboveOne, 0x3ff0000000000000ull},
        {kMidpointAboveOne.substr(0, kMidpointAboveOne.size() - 1) + "6", 0x3ff0000000000001ull},
        {kMidpointAboveOne + std::string(900, '0'), 0x3ff0000000000000ull},
        {kMidpointAboveOne + std::string(900, '0') + "1", 0x3ff0000000000001ull},
        {"2.2250738585072011e-308", 0x000fffffffffffffull},
        {"2.2250738585072012e-308", 0x0010000000000000ull},
        {"4.9406564584124654e-324", 0x0000000000000001ull},
        {"2.4703282292062327e-324", 0x0000000000000000ull},
        {"2.4703282292062328e-324", 0x0000000000000001ull},
        {"1.7976931348623158e308", 0x7fefffffffffffffull},
        {"1.7976931348623159e308", 0x7ff0000000000000ull},
        {"1e-400", 0},
        {"1e400", 0x7ff0000000000000ull},
        {"0", 0},
        {"0.000e99999", 0},
        {".5", 0x3fe0000000000000ull},
        {"5.", 0x4014000000000000ull},
        {"00012.5e-1", 0x3ff4000000000000ull},
        {"8.41e21", 0x447c7e83209e90b2ull},
        {"1e23", 0x44b52d02c7e14af6ull},
        {"7.2057594037927933e16", 0x4370000000000000ull},
        // 17 to 19 digits, read exactly in integers: either side of the
        // midpoint above one, a tie between two integers past 2^53, and
        // a tie below one.
        {"1.000000000000000112", 0x3ff0000000000001ull},
        {"1.000000000000000111", 0x3ff0000000000000ull},
        {"18014398509481986", 0x4350000000000000ull},  // 2^54 + 2: a tie down to the even one
        {"18014398509481990", 0x4350000000000002ull},  // 2^54 + 6: a tie up to the even one
        // Ties with a fraction: halves, quarters and eighths just past 2^52,
        // 2^51 and 2^50.
        {"4503599627370496.5", 0x4330000000000000ull},
        {"4503599627370497.5", 0x4330000000000002ull},
        {"2251799813685248.25", 0x4320000000000000ull},
        {"2251799813685248.75", 0x4320000000000002ull},
        {"1125899906842624.125", 0x4310000000000000ull},
        {"1125899906842624.375", 0x4310000000000002ull},
        {"0.30000000000000001665", 0x3fd3333333333333ull},
        {"9223372036854775807", 0x43e0000000000000ull},
        {"9999999999999999999e-27", 0x3e45798ee2308c3aull},
        {"1234567890123456789e19", 0x47a29361ede00466ull},
        // Trailing zeros past the 19th digit change nothing; a non-zero
        // digit there goes the library's way.
        {"1.0000000000000001120000000000", 0x3ff0000000000001ull},
        {"1.0000000000000001100000000001", 0x3ff0000000000000ull},
        {"10000000000000000000000", 0x4480f0cf064dd592ull},
        {"0.000000000000000000000000000000000000000000000000000012345", 0x34f2eb2d2280856aull},
        // Long exponents, their leading zeros and their clamp.
        {"1e0000000000000000000000000000000000000022", 0x4480f0cf064dd592ull},
        {"1e-99999999999999999999999", 0},
        {"1e99999999999999999999999", 0x7ff0000000000000ull},
        {"123456789e-99999999999999999999999", 0},
        {"0.00000000000000000000000000000000001e342", 0x7fac7b1f3cac7433ull},
        // Past the exact readings, to the library: a point with no
        // fraction, a point first, many digits, a non-zero digit far down.
        {"1.e-30", 0x39b4484bfeebc2a0ull},
        {".5e-30", 0x39a4484bfeebc2a0ull},
        {"12345678901234567890123.e5", 0x458fe9af5b6bcbd5ull},
        {"0.1234567890123456789012e-40", 0x37713515ded99010ull},
        {"9007199254740993.0000000000000000001", 0x4340000000000001ull},
        // Subnormals.
        {"2.2250738585072009e-308", 0x000fffffffffffffull},
        {"2.2250738585072004e-308", 0x000ffffffffffffeull},
        {"5e-324", 0x0000000000000001ull},
        {"1e-323", 0x0000000000000002ull},
    };
    for (const Case& c : cases) {
        const std::optional<double> read = cstd::decimal_to_double(c.text);
        ASSERT_TRUE(read.has_value()) << c.text.substr(0, 80);
        EXPECT_EQ(bits(*read), c.bits) << c.text.substr(0, 80);
    }
}

// The longest decimal at the start of a text, and the facts a stricter
// grammar checks of it.
TEST(ReadDecimal, ReadsTheLongestDecimalAndTellsItsShape) {
    struct Case {
        const char* text;
        size_t size, integer_digits, fraction_digits;
        bool point, exponent;
        double value;
    };
    const Case cases[] = {
        {"12.50,", 5, 2, 2, true, false, 12.5},
        {"007]", 3, 3, 0, false, false, 7},
        {"1.e5", 4, 1, 0, true, true, 1e5},
        {"1e", 1, 1, 0, false, false, 1},
        {"1e+}", 1, 1, 0, false, false, 1},
        {"2E-2x", 4, 1, 0, false, true, 0.02},
        {".5", 2, 0, 1, true, false, 0.5},
        {".", 0, 0, 0, false, false, 0},
        {"-1", 0, 0, 0, false, false, 0},
        {"0.000", 5, 1, 3, true, false, 0},
        {"3.14159265358979323846264338327950288e0 ", 39, 1, 35, true, true, 3.141592653589793},
    };
    for (const Case& c : cases) {
        const cstd::DecimalRead r = cstd::read_decimal(c.text);
        EXPECT_EQ(r.size, c.size) << c.text;
        EXPECT_EQ(r.integer_digits, c.integer_digits) << c.text;
        EXPECT_EQ(r.fraction_digits, c.fraction_digits) << c.text;
        EXPECT_EQ(r.point, c.point) << c.text;
        EXPECT_EQ(r.exponent, c.exponent) << c.text;
        EXPECT_EQ(bits(r.value), bits(c.value)) << c.text;
    }
}

// Digit runs of every length up to 24, ending at every place within the
// eight bytes that the reader looks at once, followed by what may follow a
// number: the integer reads exactly, and the same digits split by a point
// anywhere read as they do in one run with an exponent.
TEST(ReadDecimal, DigitRunsOfEveryLengthAndEnd) {
    const std::string kDigits = "987654321098765432109876";
    for (size_t length = 1; length <= kDigits.size(); ++length) {
        const std::string run = kDigits.substr(0, length);
        for (const char* after : {"", ",", "]", " ", "e", "x1234567"}) {
            const std::string text = run + after;
            SCOPED_TRACE(text);
            const cstd::DecimalRead whole = cstd::read_decimal(text);
            ASSERT_EQ(whole.size, length);
            if (length <= 19) {
                ASSERT_EQ(bits(whole.value), bits(double(std::stoull(run))));
            }
            for (size_t point = 0; point <= length; ++point) {
                const std::string split = run.substr(0, point) + "." + run.substr(point) + after;
                const std::string scaled = run + "e-" + std::to_string(length - point);
                const cstd::DecimalRead read = cstd::read_decimal(split);
                ASSERT_EQ(read.size, length + 1) << split;
                ASSERT_EQ(read.fraction_digits, length - point) << split;
                ASSERT_EQ(bits(read.value), bits(*cstd::decimal_to_double(scaled))) << split;
            }
        }
    }
}

TEST(DecimalToDouble, RefusesWhatIsNotAWholeDecimal) {
    for (const char* text : {"", "e5", ".", "1e", "1e+", "-1", "+1", " 1", "1 ", "0x10", "1.2.3",
                             "inf", "nan", "1p3"}) {
        EXPECT_FALSE(cstd::decimal_to_double(text).has_value()) << text;
    }
}

// The shortest text of a double, and its 17- and 19-digit texts, read
// back as that double, whatever its bits; short texts such as these are
// where a reading that rounds twice goes wrong now and then.
TEST(DecimalToDouble, ShortestAndLongTextsReadBack) {
    std::mt19937_64 rng(0x5eed);
    for (int i = 0; i < 300000; ++i) {
        const uint64_t b = rng() & 0x7fffffffffffffffull;
        double x;
        std::memcpy(&x, &b, sizeof x);
        if (!std::isfinite(x)) continue;
        char text[64];
        for (const int precision : {-1, 16, 18}) {
            const auto end =
                precision < 0
                    ? std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr
                    : std::to_chars(text, text + sizeof text, x, std::chars_format::scientific,
                                    precision)
                          .ptr;
            const std::optional<double> read =
                cstd::decimal_to_double(std::string_view(text, size_t(end - text)));
            ASSERT_TRUE(read.has_value()) << std::string(text, end);
            ASSERT_EQ(bits(*read), b) << std::string(text, end);
        }
    }
}

// Decimals just below and just above the midpoint between a double and the
// next one up, in 19 and in 31 significant digits, across the whole normal
// range: each reads as the neighbour on its side. The midpoint is exact in
// a long double with a 64-bit significand, and its first 40 digits come
// from the C library's printing of it; a cut is below the midpoint when a
// digit past it is not zero, and one unit more in its last place is above.
TEST(DecimalToDouble, DigitsEitherSideOfAMidpointReadAsTheNeighbourOnThatSide) {
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "no long double that holds a midpoint between two doubles";
    } else {
        std::mt19937_64 rng(0x3d1d);
        int checked = 0;
        for (int i = 0; i < 40000; ++i) {
            const uint64_t b = rng() % 0x7fe0000000000000ull + 0x0010000000000000ull;
            double x;
            std::memcpy(&x, &b, sizeof x);
            const double up = std::nextafter(x, std::numeric_limits<double>::infinity());
            const long double mid = (static_cast<long double>(x) + up) / 2;
            char printed[64];
            std::snprintf(printed, sizeof printed, "%.39Le", mid);
            // The 40 significant digits and the power of ten of the first.
            std::string digits = std::string(1, printed[0]) + std::string(printed + 2, 39);
            const int power = std::atoi(printed + 42);
            for (const size_t kept : {size_t{19}, size_t{31}}) {
                // Only a digit past the cut that is not zero puts the cut
                // below the midpoint (in fewer digits it may be exact).
                if (digits.find_first_not_of('0', kept) == std::string::npos) continue;
                ++checked;
                // Cut below the midpoint, and one unit of the last digit kept
                // above that.
                std::string below = digits.substr(0, kept);
                std::string above = below;
                size_t at = kept;
                while (at-- > 0 && above[at] == '9') above[at] = '0';
                if (at == std::string::npos) continue;  // all nines: no carry out here
                ++above[at];
                const std::string exponent = "e" + std::to_string(power - int(kept) + 1);
                const std::optional<double> low = cstd::decimal_to_double(below + exponent);
                const std::optional<double> high = cstd::decimal_to_double(above + exponent);
                ASSERT_TRUE(low && high) << below << exponent;
                ASSERT_EQ(bits(*low), b) << below << exponent;
                ASSERT_EQ(bits(*high), b + 1) << above << exponent;
            }
        }
        EXPECT_GT(checked, 70000);  // most midpoints need more than 31 digits
    }
}

}  // namespace
