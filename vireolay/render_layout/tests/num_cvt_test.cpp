/*
 * Checks how list indices become marker text, first through num_cvt::marker_text by type number,
 * then through to_alpha and to_roman with the letter tables passed in. Values a system cannot
 * express are expected as plain decimal digits, and types without text as an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/render_layout/num_cvt.h"

namespace vireolay {
namespace {

// Letters count without a zero digit: 53 = 2 * 26 + 1 gives "ba", and 703 = 676 + 26 + 1 gives
// "aaa".
struct MarkerCase {
    uint32_t type;
    int32_t index;
    const char* text;
};

// Types: 8 decimal, 9 decimal-leading-zero, 16 lower-alpha, 17 lower-greek,
// 18 lower-latin, 19 lower-roman, 20 upper-alpha, 21 upper-latin, 22
// upper-roman; the others have no text.
constexpr MarkerCase kMarkerCases[] = {
    {8, 1, "1"},
    {8, -12, "-12"},
    {9, 7, "07"},
    {9, 12, "12"},
    {9, -5, "-5"},
    {9, 0, "00"},
    {16, 1, "a"},
    {16, 26, "z"},
    {16, 27, "aa"},
    {16, 52, "az"},
    {16, 53, "ba"},
    {16, 702, "zz"},
    {16, 703, "aaa"},
    {16, 0, "0"},
    {18, 3, "c"},
    {20, 28, "AB"},
    {21, 26, "Z"},
    {17, 1, "α"},
    {17, 24, "ω"},
    {17, 25, "αα"},
    {19, 4, "iv"},
    {19, 1994, "mcmxciv"},
    {19, 3999, "mmmcmxcix"},
    {19, 4000, "4000"},
    {19, 0, "0"},
    {22, -3, "-3"},
    {22, 14, "XIV"},
    {22, 2024, "MMXXIV"},
    {6, 5, ""},
    {7, 5, ""},
    {10, 5, ""},
    {11, 5, ""},
    {12, 5, ""},
    {15, 5, ""},
    {2, 5, ""},
    {0, 5, ""},
};

TEST(NumCvtTest, MarkerTextsByType) {
    for (const MarkerCase& c : kMarkerCases) {
        EXPECT_EQ(num_cvt::marker_text(c.type, c.index), c.text)
            << "type " << c.type << " index " << c.index;
    }
}

// The last letter comes from 2147483647 = 82595524 * 26 + 23, hence "w".
TEST(NumCvtTest, AlphaOfTheLargestIndexStaysBijective) {
    // 2147483647 in bijective base 26 is "fxshrxw".
    EXPECT_EQ(num_cvt::to_alpha(2147483647, num_cvt::lower_latin()), "fxshrxw");
    // Written as a subtraction because 2147483648 does not fit an int. Negating this value would
    // overflow int32_t, and the decimal text is expected.
    EXPECT_EQ(num_cvt::to_alpha(-2147483647 - 1, num_cvt::lower_latin()), "-2147483648");
}

TEST(NumCvtTest, RomanNumeralsFromOneToThreeThousandNineHundredNinetyNine) {
    const struct {
        int32_t value;
        // Picks the letter table only; the range 1 to 3999 holds for both.
        bool upper;
        const char* text;
    } cases[] = {
        {1994, true, "MCMXCIV"},   {1994, false, "mcmxciv"}, {1, true, "I"},
        {3999, true, "MMMCMXCIX"}, {4, false, "iv"},         {0, true, "0"},
        {4000, true, "4000"},      {-5, false, "-5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            num_cvt::to_roman(c.value, c.upper ? num_cvt::upper_roman() : num_cvt::lower_roman()),
            c.text)
            << c.value;
    }
}

}  // namespace
}  // namespace vireolay
