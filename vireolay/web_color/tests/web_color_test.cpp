/*
 * Checks the colour parsers, the angle parser and the comma splitter on component values made from
 * CSS text. The fixture turns a text into one value and hands it to web_color::parse_any together
 * with its own string table. Accepted and refused spellings sit in tables, where nullopt stands
 * for a refusal. Separate tests walk the named-colour table, drive a resolver through a callback
 * over a local map, and try value lists of zero, one and two entries.
 */
#include "vireolay/web_color/web_color.h"

#include <gtest/gtest.h>

#include <map>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"

namespace vireolay {
namespace {

class ColorTest : public ::testing::Test {
  protected:
    // A text that does not give exactly one component value returns nullopt before any colour
    // parser runs. A refusal case therefore says something about the parsers only when its text is
    // a single value.
    std::optional<WebColor> color(std::string_view text, const ColorResolver* resolver = nullptr) {
        auto values = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        if (values.size() != 1) return std::nullopt;
        return web_color::parse_any(*names, values[0], resolver);
    }
    // Googletest builds a new fixture object for each test, so the tests do not share this table.
    std::shared_ptr<StringTable> names = string_id::new_table();
};

struct ColorCase {
    const char* text;
    std::optional<WebColor> expected;
};

// The cases also fix the differences between the two syntaxes. The comma form of rgb() refuses
// mixed numbers and percentages, while the space form takes them. The comma form of hsl() insists
// on percentages for saturation and lightness, while the space form also takes plain numbers.
TEST_F(ColorTest, ParsesEachFormInFixedOrder) {
    auto rgba = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return WebColor::rgba(r, g, b, a);
    };
    // Expected bytes follow from rounding half up: 50% of 255 is 127.5 and gives 128, and alpha
    // 0.25 is 63.75 and gives 64. Channels are clamped, so 300 becomes 255 and -5 becomes 0, while
    // 0.4 rounds to 0. A short hex digit is doubled, so the 8 in "#0f08" is 0x88, which is 136.
    const ColorCase cases[] = {
        {"#0f08", rgba(0, 255, 0, 136)},
        {"#abcdef", rgba(0xab, 0xcd, 0xef, 255)},
        {"#ABCDEF80", rgba(0xab, 0xcd, 0xef, 0x80)},
        {"#abcde", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(255, 0, 0)", rgba(255, 0, 0)},
        {"rgba(255,0,0)", rgba(255, 0, 0)},
        {"RGB(255 0 0)", rgba(255, 0, 0)},
        {"rgb(255 0 0 / 0.5)", rgba(255, 0, 0, 128)},
        {"rgb(255 0 0 / 50%)", rgba(255, 0, 0, 128)},
        {"rgb(100%,50%,0%)", rgba(255, 128, 0)},
        {"rgb(10, 50%, 0)", std::nullopt},
        {"rgb(10 50% 0)", rgba(10, 128, 0)},
        {"rgb(1 2 3 4)", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(300, -5, 0.4)", rgba(255, 0, 0)},
        {"rgb(none 0 0)", rgba(0, 0, 0)},
        {"rgb(0 0 0 / none)", rgba(0, 0, 0, 0)},
        {"rgb(calc(1) 0 0)", std::nullopt},
        {"rgb(1px 0 0)", std::nullopt},
        {"rgb(1, 2, 3, 0.25)", rgba(1, 2, 3, 64)},
        {"hsl(120, 100%, 50%)", rgba(0, 255, 0)},
        {"hsl(120deg 100 50)", rgba(0, 255, 0)},
        {"hsl(0.3333turn 100% 50%)", rgba(0, 255, 0)},
        {"hsl(-120, 100%, 50%)", rgba(0, 0, 255)},
        {"hsl(120, 100, 50)", std::nullopt},
        {"hsla(0, 0%, 100%, 0.5)", rgba(255, 255, 255, 128)},
        {"hsl(0 0% 150%)", rgba(255, 255, 255)},
        {"currentcolor", WebColor::current()},
        {"CurrentColor", WebColor::current()},
        {"transparent", rgba(0, 0, 0, 0)},
        {"red", rgba(255, 0, 0)},
        {"RED", rgba(255, 0, 0)},
        {"rebeccapurple", rgba(0x66, 0x33, 0x99)},
        {"darkorange", rgba(0xff, 0x8c, 0x00)},
        {"notacolour", std::nullopt},
        {"12", std::nullopt},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(color(c.text), c.expected) << c.text;
    }
}

// Each name runs the full path: table lookup, then a parse of the replacement text. A bad
// replacement therefore fails here under its own name.
TEST_F(ColorTest, EveryNamedColourResolvesToAnOpaqueColour) {
    const auto& table = web_color::named_colors();
    ASSERT_EQ(table.front().name, "transparent");
    EXPECT_EQ(table.size(), 149u);
    // Starts at 1 because the entry at 0, "transparent", has alpha 0 and would fail the opacity
    // check.
    for (size_t i = 1; i < table.size(); ++i) {
        const std::optional<WebColor> c = color(table[i].name);
        // Has to be an ASSERT, since the lines below dereference c.
        ASSERT_TRUE(c.has_value()) << table[i].name;
        EXPECT_EQ(c->kind, 0) << table[i].name;
        EXPECT_EQ(c->alpha, 255) << table[i].name;
    }
    // Spot values from the standard table, written independently.
    EXPECT_EQ(color("AliceBlue"), WebColor::rgba(0xf0, 0xf8, 0xff));
    EXPECT_EQ(color("yellowgreen"), WebColor::rgba(0x9a, 0xcd, 0x32));
    EXPECT_EQ(color("grey"), color("gray"));
    EXPECT_EQ(color("lightslategrey"), WebColor::rgba(0x77, 0x88, 0x99));
}

// The callback behind ColorResolver. The self pointer must point to a map of exactly this type,
// because the cast is unchecked. An empty string reports an unknown name.
std::string answer_with(void* self, std::string_view name) {
    auto* map = static_cast<std::map<std::string, std::string>*>(self);
    auto it = map->find(std::string(name));
    return it == map->end() ? std::string() : it->second;
}

TEST_F(ColorTest, ResolverAnswersForUnknownNamesAndCyclesStop) {
    std::map<std::string, std::string> answers = {
        {"brand", "#123456"}, {"alias", "brand"}, {"loop", "loop"}, {"two", "red blue"}};
    // The resolver holds only a pointer to answers, so the map has to outlive every call made with
    // it.
    const ColorResolver resolver{&answers, answer_with};
    EXPECT_EQ(color("brand", &resolver), WebColor::rgba(0x12, 0x34, 0x56));
    // Takes two lookups: "alias" gives "brand", which is parsed again as a name and gives the hex
    // text.
    EXPECT_EQ(color("alias", &resolver), WebColor::rgba(0x12, 0x34, 0x56));
    // "loop" answers with itself, so only the depth limit ends the recursion, after eight lookups.
    EXPECT_EQ(color("loop", &resolver), std::nullopt);
    // The replacement text holds two values, and a colour must be exactly one.
    EXPECT_EQ(color("two", &resolver), std::nullopt);
    EXPECT_EQ(color("brand"), std::nullopt);
}

TEST_F(ColorTest, ValueListsDenoteAColourOnlyAsOneValue) {
    auto one = css_parser::parse_component_values("#fff", css_parser::kGroupAndStrip);
    EXPECT_EQ(style::parse_color(*names, one, nullptr), WebColor::rgba(255, 255, 255));
    auto two = css_parser::parse_component_values("red blue", css_parser::kGroupAndStrip);
    EXPECT_EQ(style::parse_color(*names, two, nullptr), std::nullopt);
    EXPECT_EQ(style::parse_color(*names, {}, nullptr), std::nullopt);
}

TEST_F(ColorTest, Angles) {
    struct {
        const char* text;
        bool percent;
        std::optional<float> degrees;
    } cases[] = {
        {"90deg", false, 90.0f},
        {"100grad", false, 90.0f},
        {"0.5turn", false, 180.0f},
        {"3.1415927rad", false, 180.0f},
        {"0", false, 0.0f},
        {"5", false, std::nullopt},
        {"25%", true, 90.0f},
        {"25%", false, std::nullopt},
        {"10px", false, std::nullopt},
        {"90DEG", false, 90.0f},
    };
    for (const auto& c : cases) {
        auto values = css_parser::parse_component_values(c.text, css_parser::kGroupAndStrip);
        ASSERT_EQ(values.size(), 1u);
        const std::optional<float> got = style::parse_angle(*names, values[0], c.percent);
        // Comparing the presence of both values first means that got and c.degrees are either both
        // set or both empty when they are dereferenced below.
        ASSERT_EQ(got.has_value(), c.degrees.has_value()) << c.text;
        if (got) {
            // The conversions use float arithmetic, so the result is compared with a tolerance
            // instead of exactly.
            EXPECT_NEAR(*got, *c.degrees, 0.001f) << c.text;
        }
    }
}

TEST(SplitCommas, KeepsEmptyGroupsAndNestedCommas) {
    auto values = css_parser::parse_component_values("a,,f(b,c),", css_parser::kGroupAndStrip);
    const auto groups = css_parser::split_commas(values);
    // Three top-level commas make four groups: a, nothing, f(b,c), nothing. The comma inside f()
    // belongs to the function's children and does not split.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].size(), 1u);
    EXPECT_TRUE(groups[1].empty());
    ASSERT_EQ(groups[2].size(), 1u);
    // The children are b, the comma and c, so the nested comma is kept as a value.
    EXPECT_EQ(groups[2][0].children.size(), 3u);
    EXPECT_TRUE(groups[3].empty());
    // An empty list still gives one group, so a caller cannot take a group count of 1 to mean that
    // there is content.
    EXPECT_EQ(css_parser::split_commas({}).size(), 1u);
}

}  // namespace
}  // namespace vireolay
