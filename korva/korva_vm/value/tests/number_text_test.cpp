/*
 * Checks the text of doubles in shortest and fixed notation, and the limits of the buffer that
 * holds it. Tables pin the chosen edge cases, while a seeded random run compares the shortest text
 * with the standard library's. That run reduces both texts to digits and a decimal exponent,
 * because the two sides may pick different notations for one value.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

class NumberText : public ::testing::Test {
  protected:
    Agent agent;
    // The view points at the string's bytes, so they are copied into a std::string while the NoGc
    // scope is still alive.
    std::string text_of(Value v) {
        NoGc scope(agent);
        return std::string(StringText(scope, v).view());
    }
    std::string fixed(double x, uint32_t f) {
        return text_of(number_to_fixed_text(agent, Number::from_f64(agent, x), f));
    }
};

TEST_F(NumberText, ShortestTexts) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {123, "123"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123e-20, "1.23e-18"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-1.5, "-1.5"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {1.5e300, "1.5e+300"},
        {-1e-300, "-1e-300"},
        {std::nan(""), "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9007199254740993.0, "9007199254740992"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_to_js_string(c.x).view(), c.text) << c.text;
}

// The digits and exponent of a text in either notation.
std::pair<std::string, int> digits_and_exponent(std::string_view t) {
    // The sign is dropped here, since the caller's round trip compares the signed value.
    if (!t.empty() && t[0] == '-') t.remove_prefix(1);
    std::string digits;
    int point = -1, exp = 0;
    size_t e = t.find('e');
    std::string_view mant = t.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view es = t.substr(e + 1);
        // std::from_chars accepts a minus but no leading plus.
        if (es[0] == '+') es.remove_prefix(1);
        std::from_chars(es.data(), es.data() + es.size(), exp);
    }
    for (size_t i = 0; i < mant.size(); ++i) {
        if (mant[i] == '.')
            point = int(digits.size());
        else
            digits.push_back(mant[i]);
    }
    // Without a point the text is an integer, so the point stands after its last digit.
    if (point < 0) point = int(digits.size());
    // Each leading zero removed moves the point one place left: "0.000001" goes from point 1 to -5
    // with digits "1", the same pair that "1e-6" gives. One digit is kept so that zero stays "0".
    size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0') ++lead, --point;
    digits.erase(0, lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The pair reads as 0.digits times ten to the exponent, so trailing zeros can go without
    // changing the exponent: "100" is {"1", 3}.
    return {digits, point + exp};
}

TEST_F(NumberText, AgreesWithTheShortestRoundTripOfTheLibrary) {
    // KORVA_NUMBER_TEXT_SAMPLES raises the count for a long differential run.
    uint64_t count = 200000;
    if (const char* env = std::getenv("KORVA_NUMBER_TEXT_SAMPLES"))
        count = std::strtoull(env, nullptr, 10);
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 rng(42);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t bits = rng();
        // Sign and fraction are kept and the exponent field becomes 1000 to 1079, which spans
        // 2^-23 up to just below 2^57.
        if (i % 4 == 1)
            bits &= 0x800FFFFFFFFFFFFFull | (uint64_t(rng() % 80 + 1000) << 52);  // near 1
        // The random part has 53 bits and so reaches the lowest exponent bit, which also covers
        // the first normal doubles next to the subnormals.
        if (i % 4 == 2)
            bits = (bits & 0x8000000000000000ull) | (rng() % 0x20000000000000ull);  // subnormal
        double x;
        std::memcpy(&x, &bits, 8);
        if (!std::isfinite(x)) continue;
        NumberTextBuffer mine = number_to_js_string(x);
        // The sign is taken off before parsing and put back afterwards. Negative zero prints as
        // "0" and still passes, because == treats both zeros as equal.
        double back = parse_decimal_double(mine.view().substr(mine.view()[0] == '-' ? 1 : 0));
        if (mine.view()[0] == '-') back = -back;
        ASSERT_EQ(back, x) << mine.view();
        char ref[40];
        auto r = std::to_chars(ref, ref + sizeof ref, x, std::chars_format::scientific);
        auto a = digits_and_exponent(mine.view());
        auto b = digits_and_exponent(std::string_view(ref, size_t(r.ptr - ref)));
        ASSERT_EQ(a, b) << mine.view() << " vs " << std::string_view(ref, size_t(r.ptr - ref));
    }
}

TEST_F(NumberText, IntegerValuesAndStringForms) {
    Value v = number_to_string_radix_10(agent, Value::integer(-kMaxSafeInteger));
    EXPECT_EQ(v.tag(), Tag::String);
    EXPECT_EQ(text_of(v), "-9007199254740991");
    // Seven bytes is the inline limit: 1234567 just fits a SmallString, and one more digit moves
    // the text to the heap.
    v = number_to_string_radix_10(agent, Value::integer(1234567));
    EXPECT_EQ(v.tag(), Tag::SmallString);
    EXPECT_EQ(text_of(v), "1234567");
    v = number_to_string_radix_10(agent, Value::integer(12345678));
    EXPECT_EQ(v.tag(), Tag::String);
    EXPECT_EQ(text_of(number_to_string_radix_10(agent, Number::from_f64(agent, 0.5))), "0.5");
    EXPECT_EQ(text_of(number_to_string_radix_10(agent, Number::from_f64(agent, -0.0))), "0");
}

// Rounding works on the exact binary value: 1.005 and 1.45 are stored slightly below their decimal
// text and round down, while 1.25 and 2.5 are true ties and round away from zero. A negative value
// that rounds to zero keeps its sign, but -0 itself does not. From 1e21 on the shortest text is
// used.
TEST_F(NumberText, FixedTexts) {
    struct Case {
        double x;
        uint32_t f;
        std::string text;
    } cases[] = {
        {1.005, 2, "1.00"},
        {-0.0001, 2, "-0.00"},
        {-0.0, 2, "0.00"},
        {1.45, 1, "1.4"},
        {0.5, 0, "1"},
        {2.5, 0, "3"},
        {1.25, 1, "1.3"},
        {-1.5, 0, "-2"},
        {123.456, 0, "123"},
        {0, 3, "0.000"},
        {1e21, 2, "1e+21"},
        {std::nan(""), 2, "NaN"},
        {0.1, 20, "0.10000000000000000555"},
        {0.1, 25, "0.1000000000000000055511151"},
        // An exact tie past the fast path rounds up, not to even.
        {2.384185791015625e-07, 21, "0.000000238418579101563"},
        {2.384185791015625e-07, 22, "0.0000002384185791015625"},
        {9.5367431640625e-07, 19, "0.0000009536743164063"},
        {9.5367431640625e-07, 21, "0.000000953674316406250"},
        {1e20, 2, "100000000000000000000.00"},
        {123456789012345680000.0, 0, "123456789012345683968"},
        {5e-324, 100, "0." + std::string(100, '0')},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed(c.x, c.f), c.text) << c.x << " " << c.f;
}

TEST(NumberTextBufferTest, WritersRespectTheCapacity) {
    NumberTextBuffer b;
    EXPECT_TRUE(b.write_str(std::string(30, 'a')));
    EXPECT_FALSE(b.write_str("xyz"));
    EXPECT_EQ(b.length, 30u);
    // U+1F600 needs four bytes where two are left, so nothing is written; U+00E9 needs two and
    // fills the buffer exactly.
    EXPECT_FALSE(b.write_char(0x1F600));
    EXPECT_TRUE(b.write_char(0xE9));
    EXPECT_EQ(b.length, 32u);
    b.push("more");
    EXPECT_EQ(b.length, 32u);
}

}  // namespace
