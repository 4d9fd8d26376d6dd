/*
 * Runs a table of inputs through strtoll and checks both the value and the stopping index, since
 * clamped digits must still be consumed.
 */
#include "widget/cstd/cstd.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string_view text;
    int64_t value;
    // Index just past the last digit, or 0 when no number was read; "  -42x" stops at 5.
    size_t end;
};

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
