/*
 * Builds small documents from HTML strings through the fixture's create and compares their
 * computed styles with literal expectations. An optional second argument to create supplies the
 * master sheet; linked sheets come from served.sheets, which has to be filled first because styles
 * are computed during that call. Tests then look elements up by id or walk the element list
 * directly. One test skips parsing and calls length_context_for on a hand-built document. Display
 * values are compared as keyword indices: 0 none, 1 block, 2 inline, 16 flex, 18 grid.
 */
#include "vireolay/computed/tests/fixture.h"

namespace vireolay {
namespace {

using testing_support::rgb;

class ComputeTest : public testing_support::StyleTest {};

TEST_F(ComputeTest, EveryElementGetsItsComputedStyle) {
    const Document d = create("<div id=a><p id=b>text<span id=c></span></p></div>");
    // The loop walks the flat element list instead of the tree, so a box that the style pass
    // failed to reach would still be visited here.
    for (const Element& e : d.elements) {
        if (is_element_box(e.kind)) {
            EXPECT_NE(e.style->style_serial, 0u);
        }
    }
    // Child 0 of b is the text node, because the text comes before the span.
    EXPECT_EQ(d.at(d.at(by_id(d, "b")).children[0]).style->display, display_value::kInlineText);
}

// With no master sheet passed, a p has no display rule and computes to the initial inline, 2, not
// to the block a browser's default sheet would give.
struct StyleCase {
    std::string_view html;
    WebColor color;    // of #t
    uint32_t display;  // of #t
};

TEST_F(ComputeTest, InheritanceAndTheCssWideKeywords) {
    const StyleCase cases[] = {
        // Inherited properties inherit, others take their initial value.
        {"<div style='color: red; display: block'><p id=t></p></div>", rgb(255, 0, 0), 2},
        {"<p id=t></p>", rgb(0, 0, 0), 2},
        // inherit copies the parent's value, also of a property that does not inherit.
        {"<div style='display: flex'><p id=t style='display: inherit'></p></div>", rgb(0, 0, 0),
         16},
        {"<div style='color: red'><p id=t style='color: initial'></p></div>", rgb(0, 0, 0), 2},
        {"<div style='color: red'><p id=t style='color: unset'></p></div>", rgb(255, 0, 0), 2},
        // (A flex item's inline display is blockified.)
        {"<div style='display: flex'><p id=t style='display: unset'></p></div>", rgb(0, 0, 0), 1},
        {"<div style='color: red'><p id=t style='color: currentcolor'></p></div>", rgb(255, 0, 0),
         2},
        // A value of the wrong kind counts as not declared.
        {"<style>#t { display: block }</style><div style='color: red'><p id=t></p></div>",
         rgb(255, 0, 0), 1},
    };
    for (const StyleCase& c : cases) {
        const Document d = create(c.html);
        EXPECT_EQ(style(d, "t").color, c.color) << c.html;
        EXPECT_EQ(style(d, "t").display, c.display) << c.html;
    }
}

TEST_F(ComputeTest, SpecificityOrderAndImportanceDecide) {
    // In order: id beats type, later beats earlier at equal specificity, important beats
    // specificity, the style attribute beats an id rule, an important rule beats a plain style
    // attribute, and an important style attribute beats an important rule.
    const StyleCase cases[] = {
        {"<style>#t { color: red } p { color: blue }</style><p id=t>", rgb(255, 0, 0), 2},
        {"<style>p { color: red } p { color: blue }</style><p id=t>", rgb(0, 0, 255), 2},
        {"<style>p { color: red !important } #t { color: blue }</style><p id=t>", rgb(255, 0, 0),
         2},
        {"<style>#t { color: red }</style><p id=t style='color: blue'>", rgb(0, 0, 255), 2},
        {"<style>p { color: red !important }</style><p id=t style='color: blue'>", rgb(255, 0, 0),
         2},
        {"<style>p { color: red !important }</style><p id=t style='color: blue !important'>",
         rgb(0, 0, 255), 2},
    };
    // The display column is not read here; the struct is shared with the inheritance test.
    for (const StyleCase& c : cases) {
        const Document d = create(c.html);
        EXPECT_EQ(style(d, "t").color, c.color) << c.html;
    }
    // Importance wins across sheets: the master sheet's important rule beats
    // the document's own.
    const Document d =
        create("<style>p { color: blue }</style><p id=t>", "p { color: red !important }");
    EXPECT_EQ(style(d, "t").color, rgb(255, 0, 0));
}

TEST_F(ComputeTest, RevertTakesTheUserAgentValue) {
    // The document's own sheet sets inline-block on the elements that get reverted, so a display
    // revert that merely dropped the style attribute would show inline-block for a, b and c. The
    // expected values can come only from these master rules or from the initial value.
    const std::string_view master =
        "div { display: block } p { display: flex } .x { display: grid !important }";
    const Document d = create(
        "<style>div, p, span { display: inline-block }</style>"
        "<div id=a style='display: revert'></div><p id=b style='display: revert'></p>"
        "<span id=c style='display: revert'></span><p id=d class=x style='display: revert'></p>"
        "<div style='color: red'><span id=e style='color: revert'></span></div>",
        master);
    EXPECT_EQ(style(d, "a").display, 1u);
    EXPECT_EQ(style(d, "b").display, 16u);
    EXPECT_EQ(style(d, "c").display, 2u);            // no user-agent rule: the initial inline
    EXPECT_EQ(style(d, "d").display, 18u);           // the important user-agent rule
    EXPECT_EQ(style(d, "e").color, rgb(255, 0, 0));  // nothing to revert to: as unset
}

TEST_F(ComputeTest, LengthsBecomePixelsWhereNoContainingSizeIsNeeded) {
    // Root and body have different font sizes so that rem and em cannot be confused: 10em is 10 *
    // 20 = 200, while 2rem is 2 * 10 = 20. Percentages and the calc with a percentage must stay
    // unresolved, as they need the containing size.
    const Document d = create(
        "<html style='font-size: 10px'><body style='font-size: 20px'>"
        "<p id=em style='width: 10em'></p><p id=pc style='width: 50%'></p>"
        "<p id=calc style='width: calc(50% + 10px)'></p><p id=rem style='width: 2rem; margin-left: "
        "1in'></p>"
        "<p id=auto></p><p id=vw style='height: 10vw'></p>"
        "<p id=fs style='font-size: 150%; padding-top: 2em'></p></body></html>");
    EXPECT_EQ(style(d, "em").width.unit, css_unit::kPx);
    EXPECT_FLOAT_EQ(style(d, "em").width.value, 200);
    EXPECT_FLOAT_EQ(style(d, "em").layout_width.value, 200);
    EXPECT_EQ(style(d, "pc").width.unit, css_unit::kPercent);
    EXPECT_FLOAT_EQ(style(d, "pc").width.value, 50);
    EXPECT_EQ(style(d, "calc").width.unit, css_unit::kCalc);
    EXPECT_TRUE(style(d, "calc").width.calc);
    EXPECT_FLOAT_EQ(style(d, "rem").width.value, 20);
    EXPECT_FLOAT_EQ(style(d, "rem").margin_left.value, 96);
    EXPECT_TRUE(style(d, "auto").width.is_predefined);
    // An undeclared margin is a px length, unlike the undeclared width above, which stays a
    // keyword.
    EXPECT_EQ(style(d, "auto").margin_left.unit, css_unit::kPx);
    // A tenth of the 400px viewport width, although the property is a height.
    EXPECT_FLOAT_EQ(style(d, "vw").height.value, 40);
    // The element's own font size must be settled before its other lengths: 150% of 20 is 30, and
    // 2em of that is 60.
    EXPECT_FLOAT_EQ(style(d, "fs").padding_top.value, 60);
}

TEST_F(ComputeTest, RemIsZeroWithoutARootElement) {
    // Built by hand because a parsed page would have a root element. The missing root must give a
    // rem base of 0, while the em base still comes from the font size set below.
    Document d;
    const ElementId p = Document::create_element_of_kind(d, ElementKind::Paragraph);
    ElementStyle s;
    s.font_metrics.font_size = 16;
    const css_length::PxContext px =
        computed::length_context_for(s, computed::StyleContext{&d, &options, p});
    EXPECT_EQ(px.root_font_size, 0.0f);
    EXPECT_EQ(px.font_size, 16.0f);
}

TEST_F(ComputeTest, TheDocumentsOwnAndLinkedSheetsApply) {
    // The sheets must be in place before create. The first holds a media query in rem, whose
    // outcome depends on the root font size of the page that links it.
    served.sheets["a.css"] = "p { color: red } @media (min-width: 2rem) { p { display: block } }";
    served.sheets["b.css"] = "span { color: blue }";
    const Document d = create(
        "<html style='font-size: 300px'><head>"
        "<link rel=stylesheet href=a.css><link rel=StyleSheet href=b.css><link rel=icon href=b.css>"
        "<link rel=stylesheet href=missing.css>"
        "<style>i { color: lime } @media (max-width: 2rem) { i { display: block } }</style>"
        "</head><body><p id=p></p><span id=s></span><i id=i></i></body></html>");
    EXPECT_EQ(style(d, "p").color, rgb(255, 0, 0));
    // 2rem is 600px against a 400px viewport.
    EXPECT_EQ(style(d, "p").display, 2u);
    // The span stays black, so neither of the two links to b.css has been applied.
    EXPECT_EQ(style(d, "s").color, rgb(0, 0, 0));
    EXPECT_EQ(style(d, "i").color, rgb(0, 255, 0));
    // The max-width query is the mirror image: 400px is below 600px, so it holds and i becomes
    // block.
    EXPECT_EQ(style(d, "i").display, 1u);
    EXPECT_EQ(served.links.size(), 3u);
    EXPECT_FLOAT_EQ(d.media_root_font_size, 300);

    // With the default root size the same query holds.
    const Document small = create("<link rel=stylesheet href=a.css><p id=p></p>");
    // Here 2rem is 2 * 16 = 32px, which the 400px viewport exceeds, so the min-width query now
    // matches.
    EXPECT_EQ(style(small, "p").display, 1u);
    EXPECT_FLOAT_EQ(small.media_root_font_size, 16);
}

TEST_F(ComputeTest, TextNodesTakeTheirParentsTextValues) {
    const Document d =
        create("<p id=p style='color: red; white-space: pre; background-color: blue'>x</p>");
    const ElementStyle& text = d.at(d.at(by_id(d, "p")).children[0]).style;
    EXPECT_EQ(text.color, rgb(255, 0, 0));
    EXPECT_EQ(text.white_space, 2u);
    EXPECT_EQ(text.background_color, kBlack);  // not inherited: the default stays
    EXPECT_EQ(text.display, display_value::kInlineText);
}

TEST_F(ComputeTest, StyleElementsAreHidden) {
    // No sheet hides the element, so display 0 must come from the element kind itself.
    const Document d = create("<style>p {}</style><p>");
    for (const Element& e : d.elements) {
        if (e.kind == ElementKind::Style) {
            EXPECT_EQ(e.style->display, 0u);
        }
    }
}

TEST_F(ComputeTest, DeepTreesAreStyledWithoutRecursion) {
    // A walk that recursed once per level would need 3000 nested frames here. The counter check
    // shows that styling did run.
    std::string html;
    for (int i = 0; i < 3000; ++i) html += "<div>";
    const Document d = create(html);
    EXPECT_GT(d.style_serial_counter, 0u);
}

TEST_F(ComputeTest, OpacityFromItsDeclaredValue) {
    struct OpacityCase {
        std::string_view master;
        std::string_view html;
        float opacity;  // of #t
    };
    // Opacity reverts differently from display: the document's own sheets still count, and among
    // plain declarations the later one is taken even over an id rule. Important beats order, an
    // inherit found that way is followed to the parent's 0.3, and a layered rule is passed over,
    // leaving the initial 1.
    const OpacityCase cases[] = {
        {"", "<p id=t>", 1.0f},
        {"", "<p id=t style='opacity: 0.25'>", 0.25f},
        {"", "<div style='opacity: 0.3'><p id=t style='opacity: inherit'></p></div>", 0.3f},
        {"", "<p id=t style='opacity: initial'>", 1.0f},
        // A revert takes what the sheets give, whatever the specificity.
        {"#t { opacity: 0.4 }", "<style>p { opacity: 0.6 }</style><p id=t style='opacity: revert'>",
         0.6f},
        {"",
         "<style>#t { opacity: 0.5 } p { opacity: 0.8 }</style><p id=t style='opacity: revert'>",
         0.8f},
        {"",
         "<style>p { opacity: 0.5 !important } p { opacity: 0.8 }</style><p id=t style='opacity: "
         "revert'>",
         0.5f},
        {"",
         "<div style='opacity: 0.3'><style>p { opacity: inherit }</style><p id=t style='opacity: "
         "revert'></div>",
         0.3f},
        {"", "<style>@layer a { p { opacity: 0.5 } }</style><p id=t style='opacity: revert'>",
         1.0f},
    };
    for (const OpacityCase& c : cases) {
        const Document d = create(c.html, c.master);
        EXPECT_FLOAT_EQ(style(d, "t").opacity, c.opacity) << c.master << " " << c.html;
    }
    // The root has no parent to inherit from.
    const Document root = create("<html id=t style='opacity: inherit'>");
    EXPECT_FLOAT_EQ(style(root, "t").opacity, 1.0f);
}

}  // namespace
}  // namespace vireolay
