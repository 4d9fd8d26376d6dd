/*
 * Checks color-mix() at three levels: reading one colour with its percentage, mixing a single
 * channel from given weights, and resolving a whole function to hex text. The fixture's helpers
 * turn text into component values and use one string table per test.
 */
#include <gtest/gtest.h>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

class MixTest : public ::testing::Test {
  protected:
    bool item(std::string_view text, WebColor& color, float& pct) {
        auto v = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        return css_effects::parse_mix_item(*names, v, color, pct, nullptr);
    }
    std::string mix(std::string_view text) {
        auto v = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        // Only the first value is resolved, and at() throws if the text holds no value at all.
        auto token = css_effects::resolve_color_mix(*names, v.at(0), nullptr);
        // "none" stands for a missing result and can't be mistaken for eight hex digits.
        return token ? token->text : "none";
    }
    std::shared_ptr<StringTable> names = string_id::new_table();
};

TEST_F(MixTest, Items) {
    WebColor a, b;
    float pa = 0, pb = 0;
    ASSERT_TRUE(item("red 40%", a, pa));
    ASSERT_TRUE(item("40% red", b, pb));
    EXPECT_EQ(a, b);
    EXPECT_EQ(pa, 40);
    EXPECT_EQ(pb, 40);
    EXPECT_FALSE(item("currentcolor 50%", a, pa));
    EXPECT_FALSE(item("red 120%", a, pa));
    EXPECT_FALSE(item("red blue", a, pa));
    EXPECT_FALSE(item("10% 20%", a, pa));
    EXPECT_FALSE(item("10%", a, pa));
    ASSERT_TRUE(item("red -5%", a, pa));
    // A negative percentage is accepted but reads as -1, not as -5, while one above 100 is
    // refused.
    EXPECT_EQ(pa, -1);
    // Opaque black is an ordinary colour, not the current colour.
    ASSERT_TRUE(item("black", a, pa));
    EXPECT_EQ(a, WebColor::rgba(0, 0, 0));
    ASSERT_TRUE(item("#000", a, pa));
}

TEST_F(MixTest, Channels) {
    MixWeights w{1, 1, 0.5f, 1, 0.5f};
    // Half of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(css_effects::mix_channel(w, 255, 0), 128);
    w.alpha = 0;
    // With an alpha of 0 the channel is 0, although both inputs are 255.
    EXPECT_EQ(css_effects::mix_channel(w, 255, 255), 0);
    MixWeights skewed{0.5f, 1, 0.5f, 0, 0.5f};
    // The second colour's 200 has no influence here, and the first colour's 100 comes out whole,
    // not halved.
    EXPECT_EQ(css_effects::mix_channel(skewed, 100, 200), 100);
}

TEST_F(MixTest, WholeFunctions) {
    // Percentages that add up to less than 100 are scaled up for the colours and lower the alpha:
    // 30% and 30% mix as equal halves, with alpha 0.6 * 255 = 153, hex 99. One missing percentage
    // is the rest to 100, so "red 25%, blue" gives 64 and 191, hex 40 and BF.
    struct {
        const char* text;
        const char* hex;
    } cases[] = {
        {"color-mix(in srgb, red, blue)", "800080FF"},
        {"color-mix(in srgb, red 25%, blue)", "4000BFFF"},
        {"color-mix(in srgb, red, blue 25%)", "BF0040FF"},
        {"color-mix(in srgb, red 30%, blue 30%)", "80008099"},
        {"color-mix(in srgb, black, white)", "808080FF"},
        {"color-mix(in srgb, red, transparent)", "FF000080"},
        {"color-mix(in srgb, red 0%, blue 0%)", "none"},
        {"color-mix(in oklab, red, blue)", "none"},
        {"color-mix(in srgb, red)", "none"},
        {"color-mix(in srgb, currentcolor, blue)", "none"},
        {"other(in srgb, red, blue)", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mix(c.text), c.hex) << c.text;
    }
}

}  // namespace
}  // namespace vireolay
