/*
 * Checks which theme values from the host are accepted and the exact CSS text they turn into. An
 * empty optional means that the value was refused. Texts are held to a strict spelling, whereas
 * numbers are formatted on the way out, so the same quantity can pass in one form and fail in the
 * other.
 */
#include <gtest/gtest.h>

#include "widget/css/css.h"

namespace {

using json::JsonValue;

std::optional<std::string> param(std::string_view key, JsonValue v) {
    return css::theme_param_css(key, v);
}

TEST(CssTheme, ThemeVariables) {
    EXPECT_TRUE(css::is_theme_variable("--mv-theme-bg-color"));
    EXPECT_TRUE(css::is_theme_variable("--mv-content-safe-area-corner-right"));
    // Near misses: another spelling, a capital letter, a bare prefix and an unknown side. Names
    // must match in full.
    for (const char* bad :
         {"--mv-theme-bg-colour", "--mv-Button-bg", "--mv-theme-", "--mv-safe-area-inset-center"}) {
        EXPECT_FALSE(css::is_theme_variable(bad)) << bad;
    }
}

TEST(CssTheme, ButtonValues) {
    // Colours need six hexadecimal digits and come back in lower case; the short form and colour
    // names are refused.
    EXPECT_EQ(param("bg", JsonValue::make_string("#A0b1C2")), "#a0b1c2");
    EXPECT_EQ(param("bg", JsonValue::make_string("#abc")), std::nullopt);
    EXPECT_EQ(param("text", JsonValue::make_string("red")), std::nullopt);
    EXPECT_EQ(param("bg", JsonValue::make_number(255)), std::nullopt);
    EXPECT_EQ(param("pressedOpacity", JsonValue::make_number(0)), "0");
    EXPECT_EQ(param("pressedOpacity", JsonValue::make_number(0.25)), "0.25");
    // An accepted text keeps its spelling, so "1.0" is not shortened to "1".
    EXPECT_EQ(param("disabledOpacity", JsonValue::make_string("1.0")), "1.0");
    EXPECT_EQ(param("disabledOpacity", JsonValue::make_string(".25")), ".25");
    // Refused for their form, not their amount: four decimals, a leading zero, or a point with no
    // digit after it. "1.0000" fails although it equals 1.
    for (const char* bad : {"0.1234", "05", "0.", "1.0000"}) {
        EXPECT_EQ(param("pressedOpacity", JsonValue::make_string(bad)), std::nullopt) << bad;
    }
    EXPECT_EQ(param("pressedOpacity", JsonValue::make_number(1.5)), std::nullopt);
}

TEST(CssTheme, Lengths) {
    // Only zero may go without a unit. Up to four digits before the point and three after it pass.
    for (const char* ok : {"0", "0px", "12.125rem", "9999em"})
        EXPECT_TRUE(css::is_theme_length(ok)) << ok;
    for (const char* bad : {"12", "-1px", "1.1234px", "10000px", "12pt", "px"}) {
        EXPECT_FALSE(css::is_theme_length(bad)) << bad;
    }
    EXPECT_EQ(param("padding", JsonValue::make_string("8px 12px")), "8px 12px");
    // The parts must be separated by exactly one space.
    EXPECT_EQ(param("padding", JsonValue::make_string("8px  12px")), std::nullopt);
    EXPECT_EQ(param("padding", JsonValue::make_string("1px 1px 1px 1px 1px")), std::nullopt);
    EXPECT_EQ(param("radius", JsonValue::make_string("8px 12px")), std::nullopt);
}

TEST(CssTheme, Fonts) {
    const char* ok[] = {"italic bold 15px/1.2 system-ui, sans-serif", "900 16px serif",
                        "16px/20px ui-monospace,monospace", "normal normal 16px serif"};
    for (const char* f : ok) EXPECT_TRUE(param("font", JsonValue::make_string(f))) << f;
    // In turn: a family that is not generic, a double space, two weights, a trailing comma and a
    // missing family.
    const char* bad[] = {"15px Arial", "15px  serif", "bold 900 16px serif", "16px serif,", "16px"};
    for (const char* f : bad) EXPECT_FALSE(param("font", JsonValue::make_string(f))) << f;
}

TEST(CssTheme, Numbers) {
    auto font = [](JsonValue v) { return css::theme_number_css(v, 8, 64, 2, "px"); };
    EXPECT_EQ(font(JsonValue::make_number(15)), "15px");
    EXPECT_EQ(font(JsonValue::make_string("15px")), "15px");
    EXPECT_EQ(font(JsonValue::make_string("15.5px")), "15.5px");
    EXPECT_EQ(font(JsonValue::make_number(7)), std::nullopt);
    // Fails twice over: three digits are too many for the text form, and 100 is above 64.
    EXPECT_EQ(font(JsonValue::make_string("100px")), std::nullopt);
    EXPECT_EQ(font(JsonValue::make_string("15")), std::nullopt);
    auto line = [](JsonValue v) { return css::theme_number_css(v, 1, 3, 3, ""); };
    // A number with too many decimals is rounded, while a text with too many is refused.
    EXPECT_EQ(line(JsonValue::make_number(1.23456)), "1.235");
    EXPECT_EQ(line(JsonValue::make_string("1.3333")), std::nullopt);
    EXPECT_EQ(line(JsonValue::make_bool(true)), std::nullopt);
}

}  // namespace
