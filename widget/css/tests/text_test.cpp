/*
 * Checks the text primitives with literal inputs and exact outputs: trimming, skipping, splitting,
 * name checks and number formatting. The last two tests run light-dark() resolution, which is
 * built on the same skipping and splitting. Many cases are malformed on purpose, to pin down what
 * comes back when a quote, parenthesis or value is missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "widget/css/css.h"

namespace {

using json::JsonValue;

TEST(CssText, TrimKeepsVerticalTab) {
    EXPECT_EQ(css::trim_to_string("\t\n\f\r  a b \r\n"), "a b");
    // The vertical tab is not CSS white space, so it stays at both ends.
    EXPECT_EQ(css::trim_to_string("\va\v"), "\va\v");
    EXPECT_EQ(css::trim_to_string("   "), "");
}

TEST(CssText, SkipComponent) {
    struct Case {
        std::string_view text;
        size_t at;
        size_t end;
    };
    // `at` is where skipping starts and `end` the expected result; equal values mean that nothing
    // begins there. That holds for "url(" inside a longer word, for a url() with a quoted argument
    // and for a position past the end. A newline ends an open string, so the one with "abc" stops
    // at 4, before the newline.
    const Case cases[] = {
        {"\"a\\\"b\"", 0, 6}, {"xurl(a)", 1, 1},  {"url( \"x\")", 0, 0}, {"url(a\\)b) c", 0, 9},
        {"\\", 0, 1},         {"/* c */x", 0, 7}, {"/* open", 0, 7},     {"'abc\nd'", 0, 4},
        {"a", 0, 0},          {"URL(x)", 0, 6},   {"url(", 0, 4},        {"x", 5, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(css::skip_component(c.text, c.at), c.end) << c.text;
}

TEST(CssText, SplitTopLevel) {
    using V = std::vector<std::string>;
    EXPECT_EQ(css::split_top_level("a,(b,c),'d,e'", ','), (V{"a", "(b,c)", "'d,e'"}));
    EXPECT_EQ(css::split_top_level("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(css::split_top_level("a,", ','), (V{"a"}));
    // An escaped comma does not separate.
    EXPECT_EQ(css::split_top_level("x\\,y", ','), (V{"x\\,y"}));
    // A stray closing parenthesis must not push the nesting below zero, or the comma after it
    // would no longer split.
    EXPECT_EQ(css::split_top_level("),a", ','), (V{")", "a"}));
}

TEST(CssText, SplitDeclarations) {
    auto list = css::split_declarations("Color: red; color: blue !IMPORTANT; --My-Var: 1");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "color");
    EXPECT_EQ(list[0].value, "blue");
    EXPECT_TRUE(list[0].important);
    EXPECT_EQ(list[1].name, "--My-Var");
    EXPECT_EQ(list[1].value, "1");
    // An empty value and a piece without a colon are both dropped.
    EXPECT_TRUE(css::split_declarations("a: ;b").empty());
    list = css::split_declarations("width: 10px; height: 1px; width: 20px");
    ASSERT_EQ(list.size(), 2u);
    // The first width is removed and the later one keeps its own place, so height now comes first.
    EXPECT_EQ(list[0].name, "height");
    EXPECT_EQ(list[1].value, "20px");
    list = css::split_declarations("a: !important; b:url(x;y); c d: 1");
    ASSERT_EQ(list.size(), 2u);
    // An empty value is kept when "!important" was taken off it. The semicolon inside url() does
    // not split, and the name with a space is skipped.
    EXPECT_EQ(list[0].value, "");
    EXPECT_TRUE(list[0].important);
    EXPECT_EQ(list[1].value, "url(x;y)");
}

TEST(CssText, NameChecks) {
    EXPECT_TRUE(css::is_valid_tag_name(std::string(64, 'a')));
    EXPECT_FALSE(css::is_valid_tag_name(std::string(65, 'a')));
    EXPECT_FALSE(css::is_valid_tag_name("1a"));
    EXPECT_FALSE(css::is_valid_tag_name("_a"));
    EXPECT_TRUE(css::is_valid_tag_name("my-el2"));
    // Unlike a tag name, an identifier may begin with a digit. In "---a" the prefix is "--" and
    // "-a" is the name.
    for (const char* ok : {"--my-var", "-x", "1abc", "---a"})
        EXPECT_TRUE(css::is_valid_ident(ok)) << ok;
    for (const char* bad : {"--", "-", "a.b", "a b", ""})
        EXPECT_FALSE(css::is_valid_ident(bad)) << bad;
    // The limit of 128 does not count the prefix.
    EXPECT_FALSE(css::is_valid_ident("--" + std::string(129, 'a')));
    EXPECT_TRUE(css::is_valid_ident("--" + std::string(128, 'a')));
    for (const char* ok : {"xlink:href", "_a", "data-x.y", ":a"}) {
        EXPECT_TRUE(css::is_valid_attribute_name(ok)) << ok;
    }
    for (const char* bad : {"-a", "a b", "", "a\"", "a>"})
        EXPECT_FALSE(css::is_valid_attribute_name(bad)) << bad;
}

TEST(CssText, FormatNumber) {
    EXPECT_EQ(css::format_number(7, 3), "7");
    EXPECT_EQ(css::format_number(12.5, 3), "12.5");
    EXPECT_EQ(css::format_number(0.1 + 0.2, 3), "0.3");
    // A negative number that rounds to zero loses its sign.
    EXPECT_EQ(css::format_number(-0.0001, 3), "0");
    // At 10^9 the number takes the path with decimals; removing trailing zeros must stop at the
    // point and leave the integer's own zeros.
    EXPECT_EQ(css::format_number(1e9, 2), "1000000000");
    EXPECT_EQ(css::format_number(std::numeric_limits<double>::infinity(), 3), "0");
    EXPECT_EQ(css::format_number(-0.0, 3), "0");
    EXPECT_EQ(css::format_number(-2.5, 6), "-2.5");
}

TEST(CssText, FormatRounded) {
    EXPECT_EQ(css::format_rounded(JsonValue::make_number(0.125), 0, false), "0.13px");
    // The double nearest to 1.005 lies just below it, so it rounds down to 1, whereas 0.125 is
    // exact and rounds up.
    EXPECT_EQ(css::format_rounded(JsonValue::make_number(1.005), 0, false), "1px");
    EXPECT_EQ(css::format_rounded(JsonValue::make_number(-5), 0, false), "0px");
    EXPECT_EQ(css::format_rounded(JsonValue::make_string("12"), 0, false), "0px");
    // A value above the cap becomes 0, not the cap; the cap itself is accepted.
    EXPECT_EQ(css::format_rounded(JsonValue::make_number(70), 64, true), "0px");
    EXPECT_EQ(css::format_rounded(JsonValue::make_number(64), 64, true), "64px");
    EXPECT_EQ(css::format_rounded(JsonValue::make_number(std::nan("")), 0, false), "0px");
}

TEST(CssLightDark, Resolution) {
    EXPECT_EQ(css::resolve_light_dark("light-dark(red, blue)", false), "red");
    EXPECT_EQ(css::resolve_light_dark("light-dark(red, blue)", true), "blue");
    EXPECT_EQ(css::resolve_light_dark("light-dark(a, light-dark(b, c))", true), "c");
    EXPECT_EQ(css::resolve_light_dark("light-dark(a)", true), "a");
    // Three arguments fall back to the first, even in the dark scheme.
    EXPECT_EQ(css::resolve_light_dark("light-dark(a, b, c)", true), "a");
    EXPECT_EQ(css::resolve_light_dark("light-dark()", true), "");
    EXPECT_EQ(css::resolve_light_dark("'light-dark(a, b)'", true), "'light-dark(a, b)'");
    EXPECT_EQ(css::resolve_light_dark("xlight-dark(a, b)", true), "xlight-dark(a, b)");
    EXPECT_EQ(css::resolve_light_dark("color: LIGHT-DARK(#fff, #000) x", true), "color: #000 x");
    EXPECT_EQ(css::resolve_light_dark("light-dark(a, b", true), "b");
}

TEST(CssLightDark, DeepNestingIsBounded) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "light-dark(";
    // Each unclosed call takes the rest of the text as its single argument, so every level holds
    // one call fewer. Depths 0 to 31 unwrap 32 of the 40 calls; the next still finds one and
    // returns nothing.
    text += "x";
    // Past 32 levels the innermost choice becomes empty; nothing recurses
    // without bound.
    EXPECT_EQ(css::resolve_light_dark(text, false), "");
}

}  // namespace
