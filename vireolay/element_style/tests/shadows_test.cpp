/*
 * Runs shadow text through the component-value parser and then parse_shadows. One test checks
 * which lists are accepted and how many shadows they give, the other which field each length lands
 * in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/element_style/shadows.h"

namespace vireolay {
namespace {

// A count of 0 goes with failures and also with an accepted "none", so ok is compared separately.
struct ShadowCase {
    std::string_view text;
    bool ok;
    size_t count;
};

class ShadowsTest : public ::testing::Test {
  protected:
    bool parse(std::string_view text, std::vector<Shadow>& out) {
        // parse_shadows has no branch for whitespace, so the values must be stripped before they
        // reach it.
        const auto values = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        return css_effects::parse_shadows(*names, values.data(), values.size(), out, nullptr);
    }
    std::shared_ptr<StringTable> names = string_id::new_table();
};

TEST_F(ShadowsTest, ListsParseOrFailWhole) {
    const ShadowCase cases[] = {
        {"2px 3px", true, 1},
        {"inset red 1px 2px 3px 4px", true, 1},
        {"1px 2px 3px 4px 5px", false, 0},
        {"1px 2px red, 3px 4px blue", true, 2},
        {"1px red 2px", true, 1},
        {"1px red", false, 0},
        {"1px 2px red blue", false, 0},
        {"1px 2px 10%", false, 0},
        {"1px 2px calc(1px)", false, 0},
        {"none", true, 0},
        {"NONE", true, 0},
        {"none, 1px 2px", false, 0},
        {"1px 2px,", false, 0},
        {"0 0", true, 1},
        {"1px -2px -3px", true, 1},
    };
    for (const ShadowCase& c : cases) {
        std::vector<Shadow> out(3);  // emptied first
        EXPECT_EQ(parse(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out.size(), c.count) << c.text;
    }
}

TEST_F(ShadowsTest, FieldsTakeTheirSlotsInOrder) {
    std::vector<Shadow> out;
    ASSERT_TRUE(parse("2px 3px", out));
    EXPECT_EQ(out[0].offset_x.value, 2.0f);
    EXPECT_EQ(out[0].offset_y.value, 3.0f);
    // Two lengths fill only the offsets; blur and spread keep the zero they start with.
    EXPECT_EQ(out[0].blur.value, 0.0f);
    EXPECT_EQ(out[0].spread.value, 0.0f);
    EXPECT_TRUE(out[0].color.is_current());
    EXPECT_FALSE(out[0].inset);

    // Keyword and colour stand before the lengths in one shadow and the colour after them in the
    // other, which shows that neither uses up a length slot.
    ASSERT_TRUE(parse("inset red 1px 2px 3px 4px, 5px 6px blue", out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].inset);
    EXPECT_EQ(out[0].color, (WebColor{0, 255, 0, 0, 255}));
    EXPECT_EQ(out[0].blur.value, 3.0f);
    EXPECT_EQ(out[0].spread.value, 4.0f);
    EXPECT_EQ(out[0].blur.unit, css_unit::kPx);
    // The comma starts a fresh record, so "inset" must not carry over from the first shadow.
    EXPECT_FALSE(out[1].inset);
    EXPECT_EQ(out[1].offset_x.value, 5.0f);
    EXPECT_EQ(out[1].color, (WebColor{0, 0, 0, 255, 255}));
}

}  // namespace
}  // namespace vireolay
