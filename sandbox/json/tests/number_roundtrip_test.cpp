// Randomized differential of the number conversions against the standard
// library: std::from_chars / strtod for reading (see reference_read) and
// std::to_chars / printf for the digits that writing must produce.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/cstd/cstd.h"
#include "sandbox/json/json.h"
#include "sandbox/json/shortest.h"

namespace {

// The reading the differential compares with: the C library's, which is
// correctly rounded on Linux. The Windows one is not, so there the
// project's own reader (checked against exact arithmetic by its own tests)
// stands in.
double reference_read(const char* text) {
#ifdef _WIN32
    return cstd::strtod_exact(text).value;
#else
    return std::strtod(text, nullptr);
#endif
}

constexpr uint64_t kSeed = 0x6a736f6e5f726e64ull;
constexpr int kRounds = 40000;

uint64_t number_roundtrip_bits(double d) {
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
            return reference_read(text.c_str());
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
        ASSERT_EQ(number_roundtrip_bits(back), number_roundtrip_bits(x == 0 ? 0.0 : x));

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
        ASSERT_EQ(number_roundtrip_bits(parsed->as_number()), number_roundtrip_bits(x));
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
        ASSERT_EQ(number_roundtrip_bits(back), number_roundtrip_bits(x));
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
        ASSERT_EQ(number_roundtrip_bits(v->as_number()),
                  number_roundtrip_bits(reference_read(text.c_str())));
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
        ASSERT_EQ(number_roundtrip_bits(v->as_number()),
                  number_roundtrip_bits(reference_read(text.c_str())));
    }
    // The edges of the shortcut: 2^53 and one more, 19 and 20 digits, 1e22
    // and 1e23, a long exponent of leading zeros, negative zero.
    for (const char* text :
         {"9007199254740992", "9007199254740993", "9007199254740993e-3", "1234567890123456789",
          "12345678901234567890", "1e22", "1e23", "8e-22", "8e-23", "1e0000000000000000000001",
          "-0", "-0.0e5", "0.0000000000000000001", "123456789012345678.9"}) {
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(number_roundtrip_bits(v->as_number()),
                  number_roundtrip_bits(reference_read(text)));
    }
}

namespace {

// The shortest digits found without the writer, from printf and strtod
// alone: the fewest significant digits n for which an n-digit text reads
// back as x, and among those texts the nearest to x. The n-digit texts that
// read back lie between x's two n-digit neighbours (they form one run), so
// only the neighbours need a look: printf's correctly rounded form, the
// nearer one (ties to even), and when that one does not read back, the
// neighbour on the other side of x. One that reads back at n digits also
// does at n + 1 (as a text with a trailing zero, or a nearer neighbour on
// its side), so the least n can be found by halving.
struct DecimalText {
    std::string digits;  // no trailing zeros
    int exponent = 0;    // of the first digit

    bool operator==(const DecimalText&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DecimalText& d) {
    return out << d.digits << "e" << d.exponent;
}

std::string text_of(const DecimalText& d) {
    return d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
}

// The n-digit neighbour of d one unit of its last digit up or down.
DecimalText neighbour(DecimalText d, bool up) {
    std::string& s = d.digits;
    size_t i = s.size();
    if (up) {
        while (i > 0 && s[i - 1] == '9') s[--i] = '0';
        if (i == 0) {
            s.insert(s.begin(), '1');
            s.pop_back();
            ++d.exponent;
        } else {
            ++s[i - 1];
        }
    } else {
        while (i > 0 && s[i - 1] == '0') s[--i] = '9';
        --s[i - 1];
        if (s[0] == '0') {  // 10^e less a unit: the digits below are finer
            s.erase(s.begin());
            s.push_back('9');
            --d.exponent;
        }
    }
    return d;
}

std::optional<DecimalText> reads_back_at(double x, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", n - 1, x);
    DecimalText d;
    for (const char* c = buf; *c != 'e'; ++c) {
        if (*c != '.') d.digits.push_back(*c);
    }
    d.exponent = std::atoi(std::strchr(buf, 'e') + 1);
    const double back = reference_read(buf);
    if (back != x) {
        d = neighbour(d, back < x);
        if (reference_read(text_of(d).c_str()) != x) return std::nullopt;
    }
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

DecimalText nearest_shortest(double x) {
    int low = 1, high = 17;  // 17 digits always read back
    while (low < high) {
        const int mid = (low + high) / 2;
        if (reads_back_at(x, mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return *reads_back_at(x, low);
}

DecimalText generated(double x) {
    const json::detail::Decimal d = json::detail::shortest_decimal(x);
    DecimalText t{std::to_string(d.digits), 0};
    t.exponent = d.exponent + static_cast<int>(t.digits.size()) - 1;
    t.digits.erase(t.digits.find_last_not_of('0') + 1);
    return t;
}

std::string shortest_by_printf(double x) {
    return nearest_shortest(std::fabs(x)).digits;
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
    const double d = reference_read(text.c_str());
    return (rng() & 1) ? -d : d;
}

TEST(NumberRoundTrip, WrittenDigitsAreTheFewestThatReadBack) {
    std::mt19937_64 rng(kSeed ^ 0x5157);
    std::vector<double> cases = {0.1,
                                 0.2,
                                 0.3,
                                 0.1 + 0.2,
                                 1.0 / 3,
                                 2.0 / 3,
                                 9.5,
                                 0.5,
                                 1e-22,
                                 1e-23,
                                 1e22,
                                 1e23,
                                 5e-324,
                                 2.2250738585072014e-308,
                                 1.7976931348623157e308,
                                 1125899906842624.0,
                                 1125899906842624.5,
                                 1125899906842623.5,
                                 1125899906842625.0,
                                 1e15 + 0.5,
                                 999999999999999.9,
                                 1e15 + 2,
                                 0.000123,
                                 1e-7,
                                 123456.789e-20,
                                 4.35,
                                 0.07,
                                 1.005,
                                 3.0000000000000004};
    for (int i = 0; i < kRounds; ++i) {
        cases.push_back((i % 2) ? decimal_near_the_limits(rng) : random_double(rng));
    }
    for (double x : cases) {
        if (x == 0) continue;
        const std::string text = json::write_number(x);
        SCOPED_TRACE(text);
        ASSERT_EQ(number_roundtrip_bits(reference_read(text.c_str())), number_roundtrip_bits(x));
        // Integers written in full may carry digits past the shortest ones.
        if (text.find_first_of(".e") == std::string::npos && std::fabs(x) >= 1e15) continue;
        ASSERT_EQ(significant_digits(text), shortest_by_printf(x));
        ASSERT_EQ(generated(std::fabs(x)), nearest_shortest(std::fabs(x)));
    }
}

}  // namespace

namespace {

// Plain unsigned big integers for checking the generator's tables and its
// exact comparison: limbs of 32 number_roundtrip_bits, least significant first.
struct TestBig {
    std::vector<uint32_t> limbs;

    static TestBig of(uint64_t v) {
        TestBig b;
        for (; v != 0; v >>= 32) b.limbs.push_back(static_cast<uint32_t>(v));
        return b;
    }
    static TestBig of(json::detail::U128 v) {
        TestBig b = of(v.hi);
        b.times_two_to(64);
        TestBig low = of(v.lo);
        low.limbs.resize(std::max(low.limbs.size(), size_t{2}));
        b.limbs.resize(std::max(b.limbs.size(), size_t{2}));
        b.limbs[0] = low.limbs[0];
        b.limbs[1] = low.limbs[1];
        b.trim();
        return b;
    }
    TestBig& times(uint32_t f) {
        uint64_t carry = 0;
        for (uint32_t& l : limbs) {
            const uint64_t t = uint64_t{l} * f + carry;
            l = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
        return *this;
    }
    TestBig& times_two_to(int n) {
        for (; n > 0; --n) times(2);
        return *this;
    }
    TestBig& times_ten_to(int n) {
        for (; n > 0; --n) times(10);
        return *this;
    }
    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    friend int compare(const TestBig& a, const TestBig& b) {
        if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
        for (size_t i = a.limbs.size(); i-- > 0;) {
            if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
        return 0;
    }
};

// The sign of m * 2^a * 10^t - n * 2^b * 10^u, all made integers.
int compare_exact(TestBig m, int a, int t, TestBig n, int b, int u) {
    const int twos = std::min(a, b), tens = std::min(t, u);
    m.times_two_to(a - twos).times_ten_to(t - tens);
    n.times_two_to(b - twos).times_ten_to(u - tens);
    return compare(m, n);
}

TEST(ShortestDigits, ProductsOfSixtyFourBitHalves) {
    struct Case {
        uint64_t a, b, hi, lo;
    };
    const Case cases[] = {
        {0, ~0ull, 0, 0},
        {1, ~0ull, 0, ~0ull},
        {~0ull, ~0ull, ~0ull - 1, 1},
        {1ull << 32, 1ull << 32, 1, 0},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 0, 0xFFFFFFFE00000001ull},
        {0x8000000000000000ull, 2, 1, 0},
    };
    for (const Case& c : cases) {
        const json::detail::U128 p = json::detail::multiply_64(c.a, c.b);
        EXPECT_EQ(p.hi, c.hi) << c.a << " * " << c.b;
        EXPECT_EQ(p.lo, c.lo) << c.a << " * " << c.b;
    }
    std::mt19937_64 rng(kSeed ^ 0x128);
    for (int i = 0; i < 10000; ++i) {
        const uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
        const json::detail::U128 p = json::detail::multiply_64(a, b);
        ASSERT_EQ(p.lo, a * b);
        // hi * 2^64 + lo == a * b, checked on big integers.
        TestBig product = TestBig::of(a);
        TestBig factor = TestBig::of(b);
        TestBig sum;
        for (size_t j = 0; j < factor.limbs.size(); ++j) {
            TestBig part = product;
            part.times(factor.limbs[j]).times_two_to(32 * static_cast<int>(j));
            TestBig next;
            uint64_t carry = 0;
            for (size_t l = 0; l < std::max(sum.limbs.size(), part.limbs.size()); ++l) {
                const uint64_t t = carry + (l < sum.limbs.size() ? sum.limbs[l] : 0) +
                                   (l < part.limbs.size() ? part.limbs[l] : 0);
                next.limbs.push_back(static_cast<uint32_t>(t));
                carry = t >> 32;
            }
            if (carry != 0) next.limbs.push_back(static_cast<uint32_t>(carry));
            sum = next;
        }
        sum.trim();
        ASSERT_EQ(compare(TestBig::of(p), sum), 0) << a << " * " << b;
    }
}

// Each entry is 10^p rounded up to 128 number_roundtrip_bits: g * 2^e >= 10^p > (g - 1) * 2^e.
TEST(ShortestDigits, PowersOfTenAreRoundedUpToOneHundredTwentyEightBits) {
    for (int p = json::detail::kLeastPower; p <= json::detail::kMostPower; ++p) {
        SCOPED_TRACE(p);
        const json::detail::PowerOfTen e = json::detail::power_of_ten(p);
        ASSERT_NE(e.g.hi >> 63, 0u);
        const TestBig one = TestBig::of(1);
        const TestBig g = TestBig::of(e.g);
        // g * 2^e * 10^-p against 1.
        ASSERT_GE(compare_exact(g, std::max(e.binary_exponent, 0), std::max(-p, 0), one,
                                std::max(-e.binary_exponent, 0), std::max(p, 0)),
                  0);
        json::detail::U128 less = e.g;
        if (less.lo-- == 0) --less.hi;
        ASSERT_LT(compare_exact(TestBig::of(less), std::max(e.binary_exponent, 0), std::max(-p, 0),
                                one, std::max(-e.binary_exponent, 0), std::max(p, 0)),
                  0);
    }
}

// 10^k <= 2^q < 10^(k+1), and the same for 3 * 2^(q-2), for every binary
// exponent of a double.
TEST(ShortestDigits, DecimalExponentsOfPowersOfTwo) {
    for (int q = -1076; q <= 971; ++q) {
        SCOPED_TRACE(q);
        const TestBig one = TestBig::of(1), three = TestBig::of(3);
        const int k = json::detail::floor_log10_pow2(q);
        // 10^k <= 2^q: 10^max(k,0) * 2^max(-q,0) <= 2^max(q,0) * 10^max(-k,0).
        ASSERT_LE(compare_exact(one, std::max(-q, 0), std::max(k, 0), one, std::max(q, 0),
                                std::max(-k, 0)),
                  0);
        ASSERT_GT(compare_exact(one, std::max(-q, 0), std::max(k + 1, 0), one, std::max(q, 0),
                                std::max(-k - 1, 0)),
                  0);
        const int k3 = json::detail::floor_log10_three_quarters_pow2(q);
        const int q3 = q - 2;
        ASSERT_LE(compare_exact(one, std::max(-q3, 0), std::max(k3, 0), three, std::max(q3, 0),
                                std::max(-k3, 0)),
                  0);
        ASSERT_GT(compare_exact(one, std::max(-q3, 0), std::max(k3 + 1, 0), three, std::max(q3, 0),
                                std::max(-k3 - 1, 0)),
                  0);
    }
}

TEST(ShortestDigits, ExactComparisonOfScaledIntegers) {
    struct Case {
        uint64_t m;
        int a;
        uint64_t n;
        int k;
        int sign;
    };
    const Case cases[] = {
        {5, -1, 25, -1, 0},       // 2.5 = 2.5
        {1, 10, 1024, 0, 0},      // 1024
        {3, -1, 15, -1, 0},       // 1.5
        {3, -1, 16, -1, -1},      // 1.5 < 1.6
        {1, -1074, 5, -324, -1},  // 2^-1074 = 4.94...e-324
        {1, -1074, 4, -324, 1},
        {(1ull << 53) - 1, 971, 17976931348623157, 292, 1},  // DBL_MAX = 1.7976931348623157...e308
        {(1ull << 53) - 1, 971, 17976931348623158, 292, -1},
        {0, 5, 0, -7, 0},
        {1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::detail::compare_scaled(c.m, c.a, c.n, c.k), c.sign)
            << c.m << " 2^" << c.a << " vs " << c.n << " 10^" << c.k;
    }
    std::mt19937_64 rng(kSeed ^ 0xC0);
    for (int i = 0; i < 3000; ++i) {
        const uint64_t m = rng() >> (8 + rng() % 56);
        // The generator's pairs: k near a * log10(2).
        const int a = static_cast<int>(rng() % 2046) - 1076;
        const int k = static_cast<int>(std::floor(a * 0.30103)) + static_cast<int>(rng() % 5) - 2;
        // n near m * 2^a / 10^k, so that many cases are close calls.
        const uint64_t n = rng() >> (6 + rng() % 58);
        const int expected = compare_exact(TestBig::of(m), std::max(a, 0), std::max(-k, 0),
                                           TestBig::of(n), std::max(-a, 0), std::max(k, 0));
        ASSERT_EQ(json::detail::compare_scaled(m, a, n, k), expected)
            << m << " 2^" << a << " vs " << n << " 10^" << k;
    }
}

double double_of(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

TEST(ShortestDigits, RandomBitPatternsMatchTheOracle) {
    std::mt19937_64 rng(kSeed ^ 0xB175);
    for (int i = 0; i < 2'000'000; ++i) {
        const double x = double_of(rng() & 0x7FFFFFFFFFFFFFFFull);
        if (!std::isfinite(x) || x == 0) continue;
        ASSERT_EQ(generated(x), nearest_shortest(x)) << std::hexfloat << x;
    }
}

// Every binade at its least and greatest mantissas and one step in from
// each (the least one's lower neighbour is half as far, except in the first
// binade), every subnormal with a small mantissa, and the ends of the range.
TEST(ShortestDigits, BinadeEdgesSubnormalsAndRangeEnds) {
    std::vector<uint64_t> patterns;
    for (uint64_t e = 0; e < 2047; ++e) {
        for (uint64_t f : {0ull, 1ull, 2ull, (1ull << 52) - 1, (1ull << 52) - 2})
            patterns.push_back(e << 52 | f);
    }
    for (uint64_t f = 1; f < 20000; ++f) patterns.push_back(f);
    for (double d : {5e-324, 1e-323, 2.2250738585072014e-308, 2.2250738585072009e-308,
                     1.7976931348623157e308, 1.7976931348623155e308, 9007199254740992.0,
                     9007199254740993.0 * 2, 1e23, 8.41e21, 5.0e-324 * 3}) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        patterns.push_back(b);
    }
    for (uint64_t b : patterns) {
        const double x = double_of(b);
        if (x == 0) continue;
        ASSERT_EQ(generated(x), nearest_shortest(x)) << std::hexfloat << x;
    }
}

// The digits are checked against x exactly, without printf: D * 10^e reads
// back as x, and x lies within half a unit of D's last digit, unless the
// neighbour of D on x's side does not read back (near a power of two, where
// the lower neighbour of x is closer than the upper one).
void expect_nearest_exactly(double x) {
    json::detail::Decimal d = json::detail::shortest_decimal(x);
    for (; d.digits % 10 == 0; d.digits /= 10) ++d.exponent;
    const std::string text = std::to_string(d.digits) + "e" + std::to_string(d.exponent);
    ASSERT_EQ(reference_read(text.c_str()), x) << text;
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    const int biased = static_cast<int>(b >> 52);
    const uint64_t c = (b & ((1ull << 52) - 1)) | (biased == 0 ? 0 : 1ull << 52);
    const int q = (biased == 0 ? 1 : biased) - 1075;
    // 2x against (2D - 1) * 10^e and (2D + 1) * 10^e.
    const TestBig twice_x = TestBig::of(2 * c);
    // Below a lone 1 the digits of the same length are ten times finer
    // (0.9, not 0).
    const bool one = d.digits == 1;
    const int below =
        one ? compare_exact(TestBig::of(19), 0, d.exponent - 1, twice_x, q, 0)
            : compare_exact(TestBig::of(2 * d.digits - 1), 0, d.exponent, twice_x, q, 0);
    const int above = compare_exact(TestBig::of(2 * d.digits + 1), 0, d.exponent, twice_x, q, 0);
    if (below <= 0 && above >= 0) return;
    const std::string other_text =
        above < 0 ? std::to_string(d.digits + 1) + "e" + std::to_string(d.exponent)
        : one     ? "9e" + std::to_string(d.exponent - 1)
                  : std::to_string(d.digits - 1) + "e" + std::to_string(d.exponent);
    EXPECT_NE(reference_read(other_text.c_str()), x)
        << text << " is not the nearest: " << other_text;
}

TEST(ShortestDigits, DigitsAreTheNearestByExactArithmetic) {
    for (int e = 0; e < 2047; ++e) {
        for (uint64_t f : {0ull, 1ull, (1ull << 52) - 1}) {
            const double x = double_of(static_cast<uint64_t>(e) << 52 | f);
            if (x != 0) expect_nearest_exactly(x);
        }
    }
    std::mt19937_64 rng(kSeed ^ 0xE4AC7);
    for (int i = 0; i < 20000; ++i) {
        const double x = double_of(rng() & 0x7FFFFFFFFFFFFFFFull);
        if (std::isfinite(x) && x != 0) expect_nearest_exactly(x);
    }
}

}  // namespace
