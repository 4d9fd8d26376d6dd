/*
 * Checks two steps that turn text and CSS lengths into layout numbers. The first test runs number
 * lists through el_svg::parse_number_list and follows the cursor of next_number. The second lays
 * nothing out: it resolves lengths against an element with a 20px font and compares both the value
 * and the kind written to the output argument.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

TEST(SvgNumbers, Lists) {
    struct Case {
        const char* text;
        std::vector<float> numbers;
    };
    const Case cases[] = {
        {"10, 20 30px,40%", {10, 20, 30, 40}},
        {".5e1", {5}},
        {"5.", {5}},
        {"5.,1", {5, 1}},
        {"-.5.5", {-0.5f, 0.5f}},
        {"e5", {}},
        {"-3 +4", {-3, 4}},
        {"1e", {1}},
        {"2e+2", {200}},
        {"1\0 2", {1}},
        {"", {}},
        {"- 5", {}},
        {"7 x 8", {7}},
        {"1e-50", {0}},
    };
    for (const Case& c : cases) {
        // Seen as a C string, the row "1\0 2" ends at its NUL and equals "1", so its full 4 bytes
        // are given by hand. No other row may be spelled just "1".
        const std::string_view text(
            c.text, std::string_view(c.text) == "1" ? 4 : std::char_traits<char>::length(c.text));
        EXPECT_EQ(el_svg::parse_number_list(text), c.numbers) << c.text;
    }
    EXPECT_EQ(el_svg::parse_number_list(std::string_view("1\0 2", 4)), std::vector<float>{1});
    size_t p = 0;
    EXPECT_EQ(el_svg::next_number("  ,3.25x", p), std::optional<float>(3.25f));
    EXPECT_EQ(p, 7u);
    // 1e99 overflows float yet stays in the list as infinity, while 1e-50 in the table underflows
    // to 0.
    EXPECT_EQ(el_svg::parse_number_list("1e99").size(), 1u);
    EXPECT_TRUE(std::isinf(el_svg::parse_number_list("1e99")[0]));
}

TEST_F(LayoutTest, ResolveSizeKinds) {
    Document d = build("<div id=a style='font-size:20px'></div>");
    const RenderItemId a = item_of(d, "a");
    struct Case {
        CssLength length;
        // 50% of 300 is 150; a NaN base gives 0 but still reports kPercent.
        float base;
        SizeValue expected;
    };
    CssLength em;
    em.unit = css_unit::kEm;
    em.value = 2;
    CssLength vmin;
    vmin.unit = css_unit::kVmin;
    vmin.value = 10;
    CssLength huge = px_length(1e30f);
    const Case cases[] = {
        {percent_length(50), 300, {150, SizeValue::kPercent}},
        {percent_length(50), std::numeric_limits<float>::quiet_NaN(), {0, SizeValue::kPercent}},
        {px_length(12), 300, {12, SizeValue::kLength}},
        {em, 0, {40, SizeValue::kLength}},
        {vmin, 0, {30, SizeValue::kLength}},  // 400 x 300 viewport
        {huge, 0, {33554432, SizeValue::kLength}},
    };
    for (const Case& c : cases) {
        // No row expects -1 or kAuto, so an output left unwritten fails.
        SizeValue out{-1, SizeValue::kAuto};
        render_layout::resolve_size(d, context, c.base, a, c.length, out);
        EXPECT_EQ(out.kind, c.expected.kind);
        EXPECT_FLOAT_EQ(out.value, c.expected.value);
    }
    SizeValue kept{7, SizeValue::kNone};
    render_layout::resolve_size(d, context, 100, a, keyword_length(0), kept);
    EXPECT_EQ(kept.kind, SizeValue::kNone);
    EXPECT_EQ(kept.value, 7);
}

}  // namespace
}  // namespace vireolay
