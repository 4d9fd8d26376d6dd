/*
 * Checks the rewriting of values that must be computed before normal parsing: some viewport units,
 * env(), calc() and color-mix(). The fixture supplies a container whose media features report a
 * fixed viewport, and each result is compared as text. A last test covers the quick search that
 * tells whether a list holds such a value.
 */
#include <gtest/gtest.h>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"

namespace vireolay {
namespace {

// The table's numbers rest on this size: 50dvh is 150px, 10svmin is 30px from the height and
// 10vmax is 40px from the width.
MediaFeatures viewport(const void*) {
    MediaFeatures f;
    f.width = 400;
    f.height = 300;
    return f;
}

class SubstituteTest : public ::testing::Test {
  protected:
    // The container only points to ops; both are members of the fixture, so they live equally
    // long.
    SubstituteTest() {
        ops.media_features = viewport;
        container.ops = &ops;
    }
    // The rewritten text, or "unchanged".
    std::string rewrite(std::string_view text, const DocumentContainer* with) {
        auto values = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
        // A false result is all that "unchanged" stands for; the values themselves are not
        // compared with the input.
        if (!css_effects::substitute_values(*names, values, with, nullptr, 0)) return "unchanged";
        return css_parser::serialize_component_values(values, -1, true);
    }
    std::shared_ptr<StringTable> names = string_id::new_table();
    DocumentContainerOps ops{};
    DocumentContainer container;
};

TEST_F(SubstituteTest, Rewrites) {
    // An env() fallback wins even for a known inset, so "env(safe-area-inset-top, 12px)" gives
    // 12px, and a fallback of two values is left alone. Inner values are replaced before the outer
    // calc() is folded: 0px + 8px gives 8px. In the mix of 20% and 20% the alpha is 0.4 * 255 =
    // 102, hex 66.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"50dvh", "150px"},
        {"10svmin", "30px"},
        {"10vmax", "40px"},
        {"50vh", "unchanged"},
        {"env(safe-area-inset-top)", "0px"},
        {"env(SAFE-AREA-INSET-LEFT)", "0px"},
        {"env(my-inset)", "unchanged"},
        {"env(my-inset, 12px)", "12px"},
        {"env(safe-area-inset-top, 12px)", "12px"},
        {"env(my-inset, 1px 2px)", "unchanged"},
        {"calc(10px + 5px)", "15px"},
        {"calc(2 * 3)", "6"},
        {"calc(50% - 10px)", "unchanged"},
        {"calc(env(safe-area-inset-bottom) + 8px)", "8px"},
        {"color-mix(in srgb, red 20%, blue 20%)", "#80008066"},
        {"color-mix(in srgb, red 0%, blue 0%)", "unchanged"},
        {"color-mix(in oklab, red, blue)", "unchanged"},
        {"f(g(50dvh))", "f(g(150px))"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite(c.in, &container), c.out) << c.in;
    // Without a container there is no viewport to measure against, so the unit stays.
    EXPECT_EQ(rewrite("50dvh", nullptr), "unchanged");
}

TEST_F(SubstituteTest, DeepNestingIsLeftAlone) {
    std::string deep = "1dvw";
    // Sixteen functions around the unit are still searched; the seventeenth puts it out of reach.
    for (int i = 0; i < 17; ++i) deep = "f(" + deep + ")";
    EXPECT_EQ(rewrite(deep, &container), "unchanged");
    std::string shallow = "1dvw";
    for (int i = 0; i < 16; ++i) shallow = "f(" + shallow + ")";
    EXPECT_NE(rewrite(shallow, &container), "unchanged");
}

TEST(NeedsSubstitutionTest, FindsNestedCandidates) {
    const auto needs = [](std::string_view text) {
        return css_effects::needs_substitution(
            css_parser::parse_component_values(text, css_parser::kGroupAndStrip));
    };
    // The search goes into functions and blocks and ignores case, but plain vw and rgb() don't
    // count.
    EXPECT_TRUE(needs("a(b(2lvh))"));
    EXPECT_TRUE(needs("[MIN(1px, 2px)]"));
    EXPECT_FALSE(needs("10vw rgb(1 2 3)"));
}

}  // namespace
}  // namespace vireolay
