#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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
        {"1e-400", 0}, {"1e400", 0x7ff0000000000000ull}, {"0", 0}, {"0.000e99999", 0},
        {".5", 0x3fe0000000000000ull}, {"5.", 0x4014000000000000ull},
        {"00012.5e-1", 0x3ff4000000000000ull}, {"8.41e21", 0x447c7e83209e90b2ull},
        {"1e23", 0x44b52d02c7e14af6ull}, {"7.2057594037927933e16", 0x4370000000000000ull},
    };
    for (const Case& c : cases) {
        const std::optional<double> read = cstd::decimal_to_double(c.text);
        ASSERT_TRUE(read.has_value()) << c.text.substr(0, 80);
        EXPECT_EQ(bits(*read), c.bits) << c.text.substr(0, 80);
    }
}

TEST(DecimalToDouble, RefusesWhatIsNotAWholeDecimal) {
    for (const char* text : {"", "e5", ".", "1e", "1e+", "-1", "+1", " 1", "1 ", "0x10", "1.2.3", "inf", "nan",
                             "1p3"}) {
        EXPECT_FALSE(cstd::decimal_to_double(text).has_value()) << text;
    }
}

// The shortest text of a double reads back as that double, whatever its
// bits; short texts such as these are where a reading that rounds twice
// goes wrong now and then.
TEST(DecimalToDouble, ShortestTextsReadBack) {
    std::mt19937_64 rng(0x5eed);
    for (int i = 0; i < 300000; ++i) {
        const uint64_t b = rng() & 0x7fffffffffffffffull;
        double x;
        std::memcpy(&x, &b, sizeof x);
        if (!std::isfinite(x)) continue;
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr;
        const std::optional<double> read = cstd::decimal_to_double(std::string_view(text, size_t(end - text)));
        ASSERT_TRUE(read.has_value()) << std::string(text, end);
        ASSERT_EQ(bits(*read), b) << std::string(text, end);
    }
}

}  // namespace
