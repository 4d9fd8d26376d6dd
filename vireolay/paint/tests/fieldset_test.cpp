/*
 * Checks how a fieldset's background and border are drawn around its legend. Each test lays out
 * one fieldset with fixed sizes, draws the fieldset alone and looks at the recorded calls. With a
 * legend that counts, the border is drawn in clipped pieces around it; without one, the box is
 * drawn with its shadow and no clip. The tests use the clips and the shadow to tell the two ways
 * apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/fieldset.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

class FieldsetTest : public PaintTest {
  protected:
    // The extra css comes last, so it overrides the rules before it that have the same
    // specificity. The border box is 100 + 2 * 4 + 2 * 2 = 112 px wide.
    Calls fieldset_calls(const std::string& inner, const std::string& css = "") {
        Document d = laid_out(
            "<fieldset id=f>" + inner + "</fieldset>",
            "fieldset,legend{display:block}#f{margin:0;padding:0 4px;border:2px solid #000;"
            "width:100px;background:#0f0;box-shadow:0 0 3px #f00}"
            "legend{width:30px;height:16px;padding:0;border:2px solid #00f;margin-left:10px}" +
                css);
        return draw(d, "f");
    }
};

TEST_F(FieldsetTest, TheBorderRunsThroughTheLegendAndIsCutBehindIt) {
    const Calls calls = fieldset_calls("<legend>L</legend>");
    // Legend border box 20 high, top border 2: d = 9. The legend's border
    // box starts at x 16 and is 34 wide.
    ASSERT_EQ(calls.size(), 10u);
    // The top border's middle is put at the legend's middle: 20 / 2 - 2 / 2 = 9.
    EXPECT_TRUE(calls[0].starts_with("color #00ff00ff border 0,9 112x")) << calls[0];
    // The left piece starts 1 px outside the border box and ends at the legend's left edge, so it
    // is 16 + 1 = 17 wide.
    EXPECT_TRUE(calls[1].starts_with("push_clip -1,8 17x")) << calls[1];
    EXPECT_TRUE(calls[2].starts_with("borders 0,9 112x")) << calls[2];
    EXPECT_EQ(calls[3], "pop_clip");
    // The right piece runs from the legend's right edge, 16 + 34 = 50, to 1 px past the border
    // box, 113.
    EXPECT_TRUE(calls[4].starts_with("push_clip 50,8 63x")) << calls[4];
    // The third piece lies under the legend and starts below the top border, at 9 + 2 = 11, so the
    // line behind the legend is left out.
    EXPECT_TRUE(calls[7].starts_with("push_clip 16,11 34x")) << calls[7];
    for (const std::string& c : calls) EXPECT_FALSE(c.starts_with("shadow")) << c;
}

struct LegendCase {
    const char* name;
    const char* inner;
    const char* css;
    // True when the legend should count, which means clips and no shadow are expected; false means
    // the reverse.
    bool legend;
};

TEST_F(FieldsetTest, OnlyARenderedFirstLegendCounts) {
    const LegendCase cases[] = {
        {"a legend after a comment and white space", "<!-- c -->  <legend>L</legend>", "", true},
        {"a div first", "<div></div><legend>L</legend>", "", false},
        {"a word first", "x<legend>L</legend>", "", false},
        {"white space under pre", " <legend>L</legend>", "#f{white-space:pre}", false},
        {"a floated legend", "<legend>L</legend>", "legend{float:left}", false},
        {"an absolutely positioned legend", "<legend>L</legend>", "legend{position:absolute}",
         false},
        {"a legend not displayed", "<legend>L</legend>", "legend{display:none}", false},
    };
    for (const LegendCase& c : cases) {
        const Calls calls = fieldset_calls(c.inner, c.css);
        bool clipped = false;
        bool shadow = false;
        for (const std::string& call : calls) {
            clipped = clipped || call.starts_with("push_clip");
            shadow = shadow || call.starts_with("shadow");
        }
        EXPECT_EQ(clipped, c.legend) << c.name;
        EXPECT_EQ(shadow, !c.legend) << c.name;  // without a legend it is drawn like a div
    }
}

TEST_F(FieldsetTest, AShortLegendMovesNothingAndAWideOneLeavesNoRightPiece) {
    Calls calls =
        fieldset_calls("<legend>L</legend>", "legend{height:0;border:0}#f{border-top-width:6px}");
    ASSERT_FALSE(calls.empty());
    // Half the legend minus half the border is 0 - 3, and the negative shift is held at 0.
    EXPECT_TRUE(calls[0].starts_with("color #00ff00ff border 0,0 ")) << calls[0];
    calls = fieldset_calls("<legend>L</legend>", "legend{width:200px}");
    int pieces = 0;
    for (const std::string& call : calls) pieces += call.starts_with("push_clip") ? 1 : 0;
    // The legend ends at 16 + 204 = 220, past the 112 px border box, so only the left piece and
    // the one below remain.
    EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace vireolay
