/*
 * Checks how two CSS value texts are mixed at a progress, down to the exact text that results.
 * interpolate_value tokenises both texts, or splits them into functions, and keeps the resulting
 * plan in an InterpolationCache under a key made from both, so later calls with the same pair
 * reuse it. Further tests take the tokenizer and the function-list helpers by themselves, and a
 * last one covers the AnimatedValues list, where setting a name replaces its older pairs.
 */
#include "widget/animations/interpolate.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace animations {
namespace {

struct MixCase {
    std::string_view from;
    std::string_view to;
    double t;
    std::string_view expected;
};

// Function lists are brought to one shape before mixing. "none" acts as the neutral form of the
// other side, so none to scale(2) starts at scale(1) and is 1.5 halfway. A list that is a prefix
// of the other is filled up with neutral functions: rotate(10deg) against rotate(20deg)
// rotate(40deg) gives 15 and 20. Axis forms widen to two axes, so translateX(10px) mixes as
// translate(10px, 0). Lists that still don't match switch over at 0.5.
TEST(InterpolateValue, MixesTextsAtAProgress) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A zero takes the unit of the other side, so 10px to 0% is 5px at 0.5. Two nonzero values in
    // different units can't be averaged and switch at 0.5. Translations are the exception: both
    // are kept and weighted, 10px * 0.75 = 7.5px followed by 50% * 0.25 = 12.5%. Progress outside
    // 0 to 1 extrapolates, 1.5 giving 25px, but NaN and the infinities return the start text.
    // Results have at most four decimals here, as in 0.6667.
    const MixCase cases[] = {
        {"10px", "20px", 0, "10px"},
        {"10px", "20px", -0.0, "10px"},
        {"10px", "20px", nan, "10px"},
        {"10px", "20px", inf, "10px"},
        {"10px", "20px", -inf, "10px"},
        {"10px", "20px", 1, "20px"},
        {"10px", "20px", 1.5, "25px"},
        {"10px", "20px", -0.5, "5px"},
        {"10px", "20px", 0.25, "12.5px"},
        {"0", "20px", 0.5, "10px"},
        {"10px", "0%", 0.5, "5px"},
        {"10px", "50%", 0.5, "50%"},
        {"10px", "50%", 0.4, "10px"},
        {"1", "0", 1.0 / 3, "0.6667"},
        {"translateX(10px)", "translateX(50%)", 0.25, "translatex(7.5px) translatex(12.5%)"},
        {"red", "blue", 0.5, "rgba(127.5, 0, 127.5, 1)"},
        {"#ff0000", "rgba(0, 0, 255, 0)", 0.5, "rgba(127.5, 0, 127.5, 0.5)"},
        {"none", "blur(10px)", 0.5, "blur(5px)"},
        {"blur(10px)", "none", 0.5, "blur(5px)"},
        {"none", "scale(2)", 0.5, "scale(1.5)"},
        {"none", "brightness(3) sepia(1)", 0.5, "brightness(2) sepia(0.5)"},
        {"rotate(10deg)", "rotate(20deg) rotate(40deg)", 0.5, "rotate(15deg) rotate(20deg)"},
        {"rotate(20deg) rotate(40deg)", "rotate(10deg)", 0.5, "rotate(15deg) rotate(20deg)"},
        {"rotate(10deg)", "rotate(20deg) translate(10px, 5px)", 0.4, "rotate(10deg)"},
        {"rotate(10deg)", "rotate(20deg) translate(10px, 5px)", 0.5,
         "rotate(20deg) translate(10px, 5px)"},
        {"translateX(10px)", "translate(20px, 30px)", 0.5, "translate(15px, 15px)"},
        {"scaleX(2)", "scale(4, 3)", 0.5, "scale(3, 2)"},
        {"skewY(10deg)", "skew(20deg, 30deg)", 0.5, "skew(10deg, 20deg)"},
        {"rotate(10deg)", "scale(2) rotate(30deg)", 0.25, "rotate(10deg)"},
        {"rotate(10deg)", "scale(2) rotate(30deg)", 0.75, "scale(2) rotate(30deg)"},
        {"solid", "dashed", 0.49, "solid"},
        {"solid", "dashed", 0.5, "dashed"},
        {"translate3d(10px, 0, 0)", "translate3d(20px, 0, 0)", 0.5, "translate3d(15px, 0, 0)"},
        {"1e2px", "3e2px", 0.5, "200px"},
        {"-.5em", "+1.5em", 0.5, "0.5em"},
        // Translations in different units compose through calc() when an
        // argument is itself a function.
        {"translate(calc(10px + 5%), 0)", "translate(20px, 0)", 0.5,
         "translate(calc((calc(10px + 5%)) * 0.5), 0) translate(10px, 0)"},
    };
    // All cases share one cache, so a plan stored under a wrong key would also spoil a later case.
    InterpolationCache cache;
    for (const MixCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to) + " at " +
                     std::to_string(c.t));
        EXPECT_EQ(interpolate_value(cache, c.t, c.from, c.to), c.expected);
        // The second call comes from the cached plan and must agree.
        EXPECT_EQ(interpolate_value(cache, c.t, c.from, c.to), c.expected);
    }
}

TEST(InterpolateValue, CacheKeysNeverCollideAndStayBounded) {
    InterpolationCache cache;
    // "1" + "0px" and "10" + "px" share the concatenation but not the key.
    EXPECT_EQ(interpolate_value(cache, 0.5, "1", "0px"), "0.5px");
    // A number against a bare word has no common shape, so at 0.5 the result is already the end
    // text.
    EXPECT_EQ(interpolate_value(cache, 0.5, "10", "px"), "px");
    EXPECT_EQ(cache.plans.size(), 2u);
    // The key puts the length of the first text in front: "1" and "0px" become "110px", "10" and
    // "px" become "210px". Both are 5 bytes, 10 in total, and the prefix is what tells them apart.
    EXPECT_EQ(cache.key_bytes, std::string("11"
                                           "0px"
                                           "210px")
                                   .size());

    const std::string long_text(5000, 'a');
    EXPECT_EQ(interpolate_value(cache, 0.6, long_text, "b"), "b");
    EXPECT_EQ(cache.plans.size(), 2u);  // over 4096 bytes: never cached

    InterpolationCache full;
    // 2048 distinct pairs fill the cache exactly. The next new pair, 4px to 8px, empties it first
    // and is then the only plan left, and its result is unaffected.
    for (int i = 0; i < 2048; ++i) interpolate_value(full, 0.5, std::to_string(i) + "px", "0px");
    EXPECT_EQ(full.plans.size(), 2048u);
    EXPECT_EQ(interpolate_value(full, 0.5, "4px", "8px"), "6px");
    EXPECT_EQ(full.plans.size(), 1u);

    InterpolationCache bytes;
    const std::string big(4000, ' ');
    // Each key is a little over 4000 bytes, below the limit for a single key, so all are eligible
    // for caching. Together they would be about 280000 bytes; fewer than 70 plans at the end shows
    // that the limit on bytes took effect long before the one on the number of plans.
    for (int i = 0; i < 70; ++i) interpolate_value(bytes, 0.5, big + std::to_string(i), "1");
    EXPECT_LE(bytes.key_bytes, InterpolationCache::kMaxKeyBytes);
    EXPECT_LT(bytes.plans.size(), 70u);
}

TEST(InterpolateValue, TokenizerKeepsIdentifiersAndColoursLiteral) {
    struct Case {
        std::string_view text;
        std::string_view shape;  // L for a literal, N for a number
    };
    // A number token includes its sign and unit, so "10px" is one N and "x-2" is the literal x
    // followed by -2. Digits that continue a word or a colour stay literal, as in "a1" and "#1a",
    // because mixing them would corrupt the name or the colour.
    const Case cases[] = {
        {"10px", "N"},
        {"translate3d(1px, 2px, 3px)", "LNLNLNL"},
        {"#1a", "L"},
        {"a1 b", "L"},
        {"x-2", "LN"},
        {"1e-3s", "N"},
        {"1e+3", "NLN"},  // "e+" is no exponent: 1 with the unit "e"
        {"calc(1px -2px)", "LNLNL"},
        {".5", "N"},
        {"-.", "L"},
        {"1.2.3", "LN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::string shape;
        for (const ValueToken& t : tokenize_value(c.text)) shape += t.number ? 'N' : 'L';
        EXPECT_EQ(shape, c.shape);
    }
    // For a number token, text holds only the unit, while value holds the signed number.
    const std::vector<ValueToken> t = tokenize_value("rotate(-45.5deg)");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "rotate(");
    EXPECT_DOUBLE_EQ(t[1].value, -45.5);
    EXPECT_EQ(t[1].text, "deg");
    EXPECT_EQ(t[2].text, ")");
}

TEST(InterpolateValue, FunctionListHelpers) {
    // Names are lower-cased for comparison while text keeps the source spelling. Nested
    // parentheses are balanced, so the inner calc() doesn't end Rotate early, and whatever follows
    // the last complete function lands in rest.
    const FunctionList list = split_functions(" translateX(10px) Rotate(calc(1deg * (2))) tail");
    ASSERT_EQ(list.functions.size(), 2u);
    EXPECT_EQ(list.functions[0].name, "translatex");
    EXPECT_EQ(list.functions[0].text, "translateX(10px)");
    EXPECT_EQ(list.functions[1].name, "rotate");
    EXPECT_EQ(list.functions[1].text, "Rotate(calc(1deg * (2)))");
    EXPECT_EQ(list.rest, " tail");
    EXPECT_EQ(split_functions("f(unclosed").functions.size(), 0u);

    EXPECT_EQ(function_arguments("translate( 1px , 2px )"),
              (std::vector<std::string>{"1px", "2px"}));
    EXPECT_TRUE(function_arguments("no parens").empty());
    EXPECT_TRUE(function_arguments(")(").empty());

    // The neutral form keeps the units and replaces the numbers by the value that has no effect: 1
    // for scale and saturate, 0 for translate, rotate and grayscale. Text after the functions is
    // dropped.
    EXPECT_EQ(neutral_function_list("translate(10px, -5.5%) scale(3) rotate(45deg) tail"),
              "translate(0px,0%) scale(1) rotate(0deg)");
    EXPECT_EQ(neutral_function_list("saturate(2) hue-rotate(90deg) grayscale(1)"),
              "saturate(1) hue-rotate(0deg) grayscale(0)");

    // Single-axis functions get their missing axis filled in, with 0 for translate and skew and 1
    // for scale. Functions without such a form pass through with even spacing. Anything besides
    // functions in the text gives no result at all.
    EXPECT_EQ(canonical_transform_list("translateY(5px) scaleY(2) skewX(3deg) matrix(1,0,0,1,0,0)"),
              "translate(0, 5px) scale(1, 2) skew(3deg, 0) matrix(1, 0, 0, 1, 0, 0)");
    EXPECT_FALSE(canonical_transform_list("rotate(1deg) extra").has_value());
    EXPECT_FALSE(canonical_transform_list("10px").has_value());

    EXPECT_TRUE(is_translate_list("  TranslateX(1px) translate(1px, 2px) translateY(3%) "));
    EXPECT_FALSE(is_translate_list("translate(1px) rotate(1deg)"));
    EXPECT_FALSE(is_translate_list("none"));

    EXPECT_EQ(scale_translate_list("translate(10px, 4%)", 0.5), "translate(5px, 2%)");
    // "None" is matched in any case and becomes the neutral list of the other side. Each side is
    // then scaled by its weight: zeros by 0.75, and 10px and 20% by 0.25, which gives 2.5px and
    // 5%.
    EXPECT_EQ(mix_fallback("None", "translate(10px, 20%)", 0.25),
              "translate(0px, 0%) translate(2.5px, 5%)");
    EXPECT_EQ(mix_fallback("left", "right", 0.5), "right");
}

TEST(AnimatedValuesSet, ReplacesEveryOlderPairAndAppends) {
    AnimatedValues values;
    values.pairs = {{"opacity", "1"}, {"width", "1px"}, {"opacity", "0.5"}, {"height", "2px"}};
    // Both older opacity pairs go and the new one is appended, so width and height move up and
    // opacity ends up last.
    values.set("opacity", "0");
    ASSERT_EQ(values.pairs.size(), 3u);
    EXPECT_EQ(values.pairs[0], (std::pair<std::string, std::string>{"width", "1px"}));
    EXPECT_EQ(values.pairs[1], (std::pair<std::string, std::string>{"height", "2px"}));
    EXPECT_EQ(values.pairs[2], (std::pair<std::string, std::string>{"opacity", "0"}));
    values.set("Opacity", "1");  // byte-exact names
    EXPECT_EQ(values.pairs.size(), 4u);
    ASSERT_NE(values.find("opacity"), nullptr);
    EXPECT_EQ(*values.find("opacity"), "0");
    EXPECT_EQ(values.find("color"), nullptr);
}

}  // namespace
}  // namespace animations
