/*
 * Tests the folding of math expressions, the conversion of results to tokens and the classing of
 * viewport units. The fold helper parses text and runs fold_sum over it, and the Fold tests for
 * sums, argument counts and nesting share it. Failure shows up there as an empty optional, so one
 * table can hold both accepted and refused input.
 */
#include <gtest/gtest.h>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"

namespace vireolay {
namespace {

std::optional<Dimension> fold(std::string_view text) {
    auto values = css_parser::parse_component_values(text, css_parser::kGroup);
    size_t cursor = 0;
    Dimension out;
    if (!css_effects::fold_sum(values, cursor, out, 0)) return std::nullopt;
    // Anything but whitespace after the sum makes the whole text fail, so a valid beginning is not
    // mistaken for success.
    css_parser::skip_whitespace(values, cursor);
    if (cursor != values.size()) return std::nullopt;
    return out;
}

TEST(Fold, SumsProductsAndFunctions) {
    // Rows with ok false carry placeholder values that are not compared. In the long product eight
    // factors reach 1e304, which a double can hold, and the ninth passes its limit of about
    // 1.8e308.
    struct {
        const char* text;
        bool ok;
        double value;
        const char* unit;
    } cases[] = {
        {"calc(2 * 3px + 4px)", true, 10, "px"},
        {"calc(10px + 0)", true, 10, "px"},
        {"calc(0 + 10px)", true, 10, "px"},
        {"calc(10px + 5%)", false, 0, ""},
        {"calc(10px / 0)", false, 0, ""},
        {"calc(2px * 3px)", false, 0, ""},
        {"calc(10px / 4)", true, 2.5, "px"},
        {"calc(3px * 2)", true, 6, "px"},
        {"calc(1EM - 3em)", true, -2, "em"},
        {"min(1px, 2px, 0)", true, 0, "px"},
        {"max(1px, 2px)", true, 2, "px"},
        {"clamp(1px, 5px)", false, 0, ""},
        {"clamp(0px, 20px, 10px)", true, 10, "px"},
        {"min(1px, 2em)", false, 0, ""},
        {"min(1px 2px)", false, 0, ""},
        {"(1 + 2) * 3", true, 9, ""},
        {"50%", true, 50, "%"},
        {"calc(1px + foo)", false, 0, ""},
        {"calc(1e38 * 1e38 * 1e38 * 1e38 * 1e38 * 1e38 * 1e38 * 1e38 * 1e38)", false, 0, ""},
        {"calc()", false, 0, ""},
        {"calc(1px 2px)", false, 0, ""},
    };
    for (const auto& c : cases) {
        auto d = fold(c.text);
        ASSERT_EQ(d.has_value(), c.ok) << c.text;
        // A refused row has no result to dereference.
        if (!d) continue;
        EXPECT_DOUBLE_EQ(d->value, c.value) << c.text;
        EXPECT_EQ(d->unit, c.unit) << c.text;
    }
}

TEST(Fold, ArgumentCountIsBounded) {
    std::string args = "min(1px";
    // The string starts with one argument and the loop adds 31, so 32 are accepted and the 33rd is
    // refused.
    for (int i = 1; i < 32; ++i) args += ", 1px";
    EXPECT_TRUE(fold(args + ")"));
    EXPECT_FALSE(fold(args + ", 1px)"));
}

TEST(Fold, NestingDeeperThanSixteenFails) {
    auto nested = [](int levels) {
        std::string text;
        // Alternates the two bracket forms, so the depth limit is tested on mixed nesting: two
        // levels give "calc((1px))".
        for (int i = 0; i < levels; ++i) text += i % 2 == 0 ? "calc(" : "(";
        text += "1px";
        for (int i = 0; i < levels; ++i) text += ")";
        return text;
    };
    EXPECT_TRUE(fold(nested(16)));
    EXPECT_FALSE(fold(nested(17)));
    EXPECT_FALSE(fold(nested(120)));
}

TEST(Fold, ResultsAsTokens) {
    // The unit picks the token kind: "%" gives a percentage, an empty unit a plain number, and
    // another unit such as px a dimension that keeps it as text.
    const ComponentValue pct = css_effects::dimension_to_value({50, "%"});
    EXPECT_EQ(pct.kind, css_kind::kPercentage);
    EXPECT_EQ(pct.number, 50);
    const ComponentValue num = css_effects::dimension_to_value({3, ""});
    EXPECT_EQ(num.kind, css_kind::kNumber);
    EXPECT_EQ(num.number_type, 1);
    const ComponentValue dim = css_effects::dimension_to_value({2.5, "px"});
    EXPECT_EQ(dim.kind, css_kind::kDimension);
    EXPECT_EQ(dim.text, "px");
}

TEST(ViewportUnits, Kinds) {
    // Kinds 1 to 4 stand for width, height, the smaller and the larger side. Plain 1vw is 1 here
    // too; substitute_values filters it out separately.
    struct {
        const char* text;
        uint32_t kind;
    } cases[] = {{"1dvh", 2}, {"1VMAX", 4}, {"1vb", 0}, {"1vw", 1},  {"1svmin", 3},
                 {"1lvw", 1}, {"1px", 0},   {"5", 0},   {"1xvw", 0}, {"1dvmax", 4}};
    for (const auto& c : cases) {
        auto v = css_parser::parse_component_values(c.text, css_parser::kGroupAndStrip);
        EXPECT_EQ(css_effects::viewport_unit_kind(v.at(0)), c.kind) << c.text;
    }
}

}  // namespace
}  // namespace vireolay
