// Randomized differential of the number conversions against the standard
// library: std::from_chars / strtod for reading and std::to_chars / printf
// for the digits that writing must produce.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sandbox/json/json.h"

namespace {

constexpr uint64_t kSeed = 0x6a736f6e5f726e64ull;
constexpr int kRounds = 40000;

uint64_t bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double from_bits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// Finite doubles from three sources: every bit pattern, integers of every
// magnitude, and short decimals such as 0.37 or 4.5e-12.
double random_double(std::mt19937_64& rng) {
    switch (rng() % 3) {
        case 0: {
            double d;
            do d = from_bits(rng());
            while (!std::isfinite(d));
            return d;
        }
        case 1: {
            int shift = static_cast<int>(rng() % 64);
            double d = static_cast<double>(rng() >> shift);
            return (rng() & 1) ? -d : d;
        }
        default: {
            int digits = 1 + static_cast<int>(rng() % 6);
            uint64_t mantissa = rng() % static_cast<uint64_t>(std::pow(10, digits));
            int exponent = static_cast<int>(rng() % 60) - 40;
            std::string text = std::to_string(mantissa) + "e" + std::to_string(exponent);
            return std::strtod(text.c_str(), nullptr);
        }
    }
}

// Significant digits of a number text, without sign, point, leading or
// trailing zeros.
std::string significant_digits(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

TEST(NumberRoundTrip, WrittenNumbersReadBackExactlyWithShortestDigits) {
    std::mt19937_64 rng(kSeed);
    for (int i = 0; i < kRounds; ++i) {
        double x = random_double(rng);
        std::string text = json::write_number(x);
        SCOPED_TRACE(text);

        // from_chars reads our text back to the same double (negative zero
        // is written as "0").
        double back = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(r.ec, std::errc());
        ASSERT_EQ(r.ptr, text.data() + text.size());
        ASSERT_EQ(bits(back), bits(x == 0 ? 0.0 : x));

        // Outside the plain-integer range the digits are exactly the
        // shortest ones of to_chars; inside it they are the integer's.
        char shortest[64];
        auto s =
            std::to_chars(shortest, shortest + sizeof shortest, x, std::chars_format::scientific);
        if (!(x == std::floor(x) && std::fabs(x) < 1e15)) {
            std::string_view written = text;
            // The full-integer form may carry digits past the shortest ones.
            bool full_integer = written.find_first_of(".e") == std::string_view::npos;
            if (!full_integer) {
                ASSERT_EQ(significant_digits(written),
                          significant_digits(std::string_view(shortest, s.ptr)));
            }
        }

        // Our parser reads to_chars' own text to the same double.
        auto parsed = json::parse(std::string_view(shortest, s.ptr));
        ASSERT_TRUE(parsed.has_value());
        ASSERT_EQ(bits(parsed->as_number()), bits(x));
    }
}

TEST(NumberRoundTrip, SeventeenDigitFormMatchesPrintfAndReadsBack) {
    std::mt19937_64 rng(kSeed + 1);
    for (int i = 0; i < kRounds; ++i) {
        double x = random_double(rng);
        std::string text = json::write_exponent(x);
        SCOPED_TRACE(text);

        char expected[400];
        std::snprintf(expected, sizeof expected, "%.16e", x);
        int e = std::atoi(std::strchr(expected, 'e') + 1);
        if (e >= -4 && e <= 16) std::snprintf(expected, sizeof expected, "%.*f", 16 - e, x);
        ASSERT_EQ(text, expected);

        double back = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(r.ec, std::errc());
        ASSERT_EQ(bits(back), bits(x));
    }
}

// Decimal texts of many digits and exponents far past both ends of the
// double range, read by our parser and by strtod.
TEST(NumberRoundTrip, ParserAgreesWithStrtodOnLongAndExtremeLiterals) {
    std::mt19937_64 rng(kSeed + 2);
    for (int i = 0; i < kRounds; ++i) {
        std::string text;
        if (rng() & 1) text.push_back('-');
        int int_digits = static_cast<int>(rng() % 30);
        if (int_digits == 0) {
            text.push_back('0');
        } else {
            text.push_back(static_cast<char>('1' + rng() % 9));
            for (int d = 1; d < int_digits; ++d)
                text.push_back(static_cast<char>('0' + rng() % 10));
        }
        if (rng() & 1) {
            text.push_back('.');
            int frac_digits = 1 + static_cast<int>(rng() % 40);
            for (int d = 0; d < frac_digits; ++d)
                text.push_back(static_cast<char>('0' + rng() % 10));
        }
        if (rng() % 4 != 0) {
            text.push_back((rng() & 1) ? 'e' : 'E');
            uint64_t sign = rng() % 3;
            if (sign == 1) text.push_back('+');
            if (sign == 2) text.push_back('-');
            text += std::to_string(rng() % 700);
        }
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(bits(v->as_number()), bits(std::strtod(text.c_str(), nullptr)));
    }
}

}  // namespace

// Short literals, whose digits and exponent may take the exact shortcut
// (up to 19 digits, exponents around the ±22 border), read as strtod does.
TEST(NumberRoundTrip, ShortLiteralsAgreeWithStrtod) {
    std::mt19937_64 rng(kSeed + 3);
    for (int i = 0; i < kRounds; ++i) {
        std::string text = (rng() & 1) ? "-" : "";
        // Up to 19 digits, with a point placed anywhere after the first.
        std::string digits = std::to_string(rng() % 10'000'000'000'000'000'000u >> (rng() % 64));
        const size_t point = 1 + rng() % (digits.size() + 1);
        if (point < digits.size()) digits.insert(point, ".");
        text += digits;
        if (rng() % 3 == 0) {
            text.push_back('e');
            if (rng() & 1) text.push_back('-');
            text += std::to_string(rng() % 30);
        }
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(bits(v->as_number()), bits(std::strtod(text.c_str(), nullptr)));
    }
    // The edges of the shortcut: 2^53 and one more, 19 and 20 digits, 1e22
    // and 1e23, a long exponent of leading zeros, negative zero.
    for (const char* text : {"9007199254740992", "9007199254740993", "9007199254740993e-3",
                             "1234567890123456789", "12345678901234567890", "1e22", "1e23",
                             "8e-22", "8e-23", "1e0000000000000000000001", "-0", "-0.0e5",
                             "0.0000000000000000001", "123456789012345678.9"}) {
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(bits(v->as_number()), bits(std::strtod(text, nullptr)));
    }
}

namespace {

// The shortest digits found without the writer: the fewest significant
// digits n for which printf's correctly rounded n-digit form reads back as x.
// Among forms of n digits the correctly rounded one is the nearest to x, so
// if any n-digit form reads back, that one does.
std::string shortest_by_printf(double x) {
    char buf[64];
    for (int n = 1; n <= 17; ++n) {
        std::snprintf(buf, sizeof buf, "%.*e", n - 1, x);
        if (std::strtod(buf, nullptr) == x) return significant_digits(buf);
    }
    return "(none)";
}

// Decimals m / 10^k and m * 10^k around the short search's limits: m of up
// to 17 digits and near 2^50, k up to and past 22.
double decimal_near_the_limits(std::mt19937_64& rng) {
    uint64_t m;
    switch (rng() % 4) {
        case 0:
            m = (uint64_t{1} << 50) - 64 + rng() % 128;
            break;
        case 1:
            m = rng() % 100000000000000000ull;
            break;
        default:
            m = rng() % 1000000;
            break;
    }
    const int k = static_cast<int>(rng() % 30);
    std::string text = std::to_string(m) + ((rng() % 5 == 0) ? "e" : "e-") + std::to_string(k);
    const double d = std::strtod(text.c_str(), nullptr);
    return (rng() & 1) ? -d : d;
}

TEST(NumberRoundTrip, WrittenDigitsAreTheFewestThatReadBack) {
    std::mt19937_64 rng(kSeed ^ 0x5157);
    std::vector<double> cases = {0.1,  0.2,   0.3,    0.1 + 0.2, 1.0 / 3, 2.0 / 3, 9.5,  0.5,  1e-22, 1e-23,
                                 1e22, 1e23,  5e-324, 2.2250738585072014e-308,  1.7976931348623157e308,
                                 1125899906842624.0,  1125899906842624.5,       1125899906842623.5,
                                 1125899906842625.0,  1e15 + 0.5, 999999999999999.9, 1e15 + 2,
                                 0.000123, 1e-7, 123456.789e-20, 4.35, 0.07, 1.005, 3.0000000000000004};
    for (int i = 0; i < kRounds; ++i) {
        cases.push_back((i % 2) ? decimal_near_the_limits(rng) : random_double(rng));
    }
    for (double x : cases) {
        if (x == 0) continue;
        const std::string text = json::write_number(x);
        SCOPED_TRACE(text);
        ASSERT_EQ(bits(std::strtod(text.c_str(), nullptr)), bits(x));
        // Integers written in full may carry digits past the shortest ones.
        if (text.find_first_of(".e") == std::string::npos && std::fabs(x) >= 1e15) continue;
        ASSERT_EQ(significant_digits(text), shortest_by_printf(x));
    }
}

}  // namespace
