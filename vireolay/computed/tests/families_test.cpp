// Declared against computed values, family by family: declared values,
// the CSS-wide keywords, values of the wrong kind falling back to the
// initial value, and lengths resolved against the element and its parent.

#include <cmath>

#include "vireolay/computed/tests/fixture.h"

namespace vireolay::computed {}
using vireolay::computed::StyleContext;

namespace vireolay {
namespace {

class FamiliesTest : public testing_support::StyleTest {};

// Expected values are keyword indices. From the cases: display 0 is none, 1 block, 2 inline, 3
// inline-block, 5 list-item, 6 table, 16 flex, 17 inline-flex and 20 flow-root; float 0 is none
// and 1 left.
struct DisplayCase {
    std::string_view html;
    uint32_t display;
    uint32_t float_side;
};

TEST_F(FamiliesTest, TheDisplayFixUpMakesDisplayPositionAndFloatAgree) {
    // Floating turns inline and table-row into block and inline-table into table, while list-item,
    // inline-flex and flow-root keep their value. Absolute and fixed positioning blockify as well
    // but also clear the float, since the two cannot both apply; display none clears it too. An
    // img, canvas or svg computes to inline-block without a declaration, yet a floated img that
    // declares inline becomes block like other inline boxes.
    const DisplayCase cases[] = {
        {"<div><span id=t style='float: left'></span></div>", 1, 1},
        {"<div><span id=t style='float: left; display: inline-table'></span></div>", 6, 1},
        {"<div><span id=t style='float: left; display: inline-flex'></span></div>", 17, 1},
        {"<div><span id=t style='float: left; display: list-item'></span></div>", 5, 1},
        {"<div><span id=t style='float: left; display: table-row'></span></div>", 1, 1},
        {"<div><span id=t style='position: absolute; float: left'></span></div>", 1, 0},
        {"<div><span id=t style='position: fixed; float: right; display: "
         "inline-block'></span></div>",
         1, 0},
        {"<div><span id=t style='display: none; float: right'></span></div>", 0, 0},
        {"<div><img id=t></div>", 3, 0},
        {"<div><canvas id=t></canvas></div>", 3, 0},
        {"<div><svg id=t></svg></div>", 3, 0},
        {"<div><span id=t></span></div>", 2, 0},
        {"<div><span id=t style='float: sideways'></span></div>", 2,
         0},  // not a float keyword: initial
        {"<div><img id=t style='float: left; display: inline'></div>", 1, 1},
        {"<div><span id=t style='float: left; display: flow-root'></span></div>", 20, 1},
        {"<div><span id=t style='position: absolute; display: flow-root'></span></div>", 20, 0},
    };
    for (const DisplayCase& c : cases) {
        const Document d = create(c.html);
        EXPECT_EQ(style(d, "t").display, c.display) << c.html;
        // Both fields are checked for each case because the fix-up can change either: an absolute
        // box with float left must end with display 1 and float 0.
        EXPECT_EQ(style(d, "t").float_side, c.float_side) << c.html;
    }
}

TEST_F(FamiliesTest, TheRootElementIsBlockified) {
    // The root goes through a stricter conversion than a float: list-item becomes block here,
    // while a floated span keeps 5 above. Inline-table still becomes table, and flex and none pass
    // through unchanged.
    const std::pair<std::string_view, uint32_t> cases[] = {
        {"", 1},      {"inline-block", 1}, {"list-item", 1},  {"inline-table", 6},
        {"flex", 16}, {"none", 0},         {"table-cell", 1},
    };
    for (const auto& [declared, display] : cases) {
        const std::string html =
            "<html style='display: " + std::string(declared) + "'><body></body></html>";
        const Document d = create(html);
        // The root is optional, so this must hold before the next line dereferences it.
        ASSERT_TRUE(d.root);
        EXPECT_EQ(d.at(*d.root).style->display, display) << declared;
    }
}

// One row lists the container values and the item values of the same element, so a property that
// leaks in from the wrong role shows up as a mismatch. The field basis is compared only when
// basis_unit is not -1.
struct FlexCase {
    std::string_view html;
    uint32_t display;
    uint32_t justify_content;
    uint32_t align_items;
    uint32_t flex_direction;
    float flex_grow;
    int32_t basis_unit;  // -1: the keyword auto
    float basis;
};

TEST_F(FamiliesTest, FlexAndGridValuesApplyOnlyToContainersAndItems) {
    // Values that do not apply are reset, not kept: a block that declares justify-content center
    // still reports 1, and its flex-direction stays 0. The unused align-items is 2 for a
    // non-container but 1 for a flex or grid container. Flex-direction is dropped for grid as
    // well, although align-items center applies there. An unused flex-basis is 0 with no unit,
    // which differs from the auto of a real flex item.
    const FlexCase cases[] = {
        // Container properties only for containers.
        {"<div id=t style='display: block; justify-content: center; flex-direction: column'></div>",
         1, 1, 2, 0, 0, css_unit::kNone, 0},
        {"<div id=t style='display: flex; justify-content: center; flex-direction: column'></div>",
         16, 3, 1, 2, 0, css_unit::kNone, 0},
        {"<div id=t style='display: flex'></div>", 16, 1, 1, 0, 0, css_unit::kNone, 0},
        {"<div id=t style='display: grid; align-items: center; flex-direction: column'></div>", 18,
         1, 4, 0, 0, css_unit::kNone, 0},
        {"<div id=t style='display: flex; justify-content: inherit'></div>", 16, 1, 1, 0, 0,
         css_unit::kNone, 0},
        // Item properties only for items, which are blockified.
        {"<div style='display: flex'><span id=t style='flex-grow: 2; flex-basis: 0'></span></div>",
         1, 1, 2, 0, 2, css_unit::kPx, 0},
        {"<div style='display: flex'><span id=t style='flex-basis: 5'></span></div>", 1, 1, 2, 0, 0,
         -1, 0},
        {"<div style='display: flex; font-size: 10px'><span id=t style='flex-basis: "
         "2em'></span></div>",
         1, 1, 2, 0, 0, css_unit::kPx, 20},
        {"<div style='display: flex'><span id=t style='flex-basis: 30%'></span></div>", 1, 1, 2, 0,
         0, css_unit::kPercent, 30},
        {"<div style='display: flex'><span id=t></span></div>", 1, 1, 2, 0, 0, -1, 0},
        {"<div style='display: flex'><span id=t style='flex-grow: red'></span></div>", 1, 1, 2, 0,
         0, -1, 0},
        {"<div><span id=t style='flex-grow: 2; flex-basis: 2em'></span></div>", 2, 1, 2, 0, 0,
         css_unit::kNone, 0},
        {"<div style='display: flex'><span id=t style='display: inline-grid'></span></div>", 19, 1,
         1, 0, 0, -1, 0},
        {"<div style='display: grid'><span id=t style='display: inline-grid'></span></div>", 18, 1,
         1, 0, 0, css_unit::kNone, 0},
        {"<div style='display: grid'><span id=t style='display: inline-table'></span></div>", 6, 1,
         2, 0, 0, css_unit::kNone, 0},
        {"<div style='display: flex'><span id=t style='display: inline-flex'></span></div>", 16, 1,
         1, 0, 0, -1, 0},
    };
    for (const FlexCase& c : cases) {
        const Document d = create(c.html);
        // Items show how the parent's kind matters. Inside a flex container inline-flex becomes
        // flex, 16, while inline-grid stays 19; inside a grid container inline-grid becomes grid,
        // 18, and inline-table becomes table, 6. A grid item is no flex item, so its flex-basis
        // remains unset.
        const ElementStyle& s = style(d, "t");
        EXPECT_EQ(s.display, c.display) << c.html;
        EXPECT_EQ(s.justify_content, c.justify_content) << c.html;
        EXPECT_EQ(s.align_items, c.align_items) << c.html;
        EXPECT_EQ(s.flex_direction, c.flex_direction) << c.html;
        EXPECT_EQ(s.flex_grow, c.flex_grow) << c.html;
        // A basis of 5 without a unit is no valid length and falls back to auto, whereas a bare 0
        // is accepted as 0px. The 2em case gives 20 because the item inherits the container's 10px
        // font.
        if (c.basis_unit < 0) {
            EXPECT_TRUE(s.flex_basis.is_predefined) << c.html;
        } else {
            EXPECT_FALSE(s.flex_basis.is_predefined) << c.html;
            EXPECT_EQ(s.flex_basis.unit, c.basis_unit) << c.html;
            EXPECT_EQ(s.flex_basis.value, c.basis) << c.html;
        }
    }
    // Justify-items needs a grid container and justify-self a grid item. The span u declares the
    // same value as t, but its parent is a plain div, so it keeps 0.
    const Document d = create(
        "<div id=g style='display: grid; justify-items: center'><span id=t "
        "style='justify-self: end'></span></div><div><span id=u style='justify-self: "
        "end'></span></div>");
    EXPECT_NE(style(d, "g").justify_items, 1u);
    EXPECT_NE(style(d, "t").justify_self, 0u);
    EXPECT_EQ(style(d, "u").justify_self, 0u);
}

struct LengthCase {
    std::string_view html;  // #t is read
    int32_t unit;
    float value;
};

// Rejects keyword lengths first, since the value of a keyword says nothing about a length. Callers
// outside the table tests pass a hand-made case whose html field is just a label for the failure
// message.
void expect_length(const CssLength& l, const LengthCase& c) {
    EXPECT_FALSE(l.is_predefined) << c.html;
    EXPECT_EQ(l.unit, c.unit) << c.html;
    EXPECT_FLOAT_EQ(l.value, c.value) << c.html;
}

TEST_F(FamiliesTest, BorderWidthsFollowTheStyleAndSnapToHalfPixels) {
    // The style decides first: without one, or with none or hidden, the width is 0 whatever is
    // declared. Otherwise widths round down to half pixels, so 1.7 gives 1.5 and 2.25 gives 2,
    // while a thin but visible 0.3 is raised to 0.5 so that it does not vanish. An invalid width
    // falls back to 3, the same as no width at all.
    const LengthCase cases[] = {
        {"<p id=t style='border-left-style: solid'>", css_unit::kPx, 3},
        {"<p id=t style='border-left-style: none; border-left-width: 10px'>", css_unit::kPx, 0},
        {"<p id=t style='border-left-style: hidden; border-left-width: 10px'>", css_unit::kPx, 0},
        {"<p id=t style='border-left-width: 10px'>", css_unit::kPx, 0},
        {"<p id=t style='border-left-style: solid; border-left-width: 0.3px'>", css_unit::kPx,
         0.5f},
        {"<p id=t style='border-left-style: solid; border-left-width: 0.0002px'>", css_unit::kPx,
         0.5f},
        {"<p id=t style='border-left-style: solid; border-left-width: 0.00005px'>", css_unit::kPx,
         0},
        {"<p id=t style='border-left-style: solid; border-left-width: 0.49995px'>", css_unit::kPx,
         0},
        {"<p id=t style='border-left-style: solid; border-left-width: 1.7px'>", css_unit::kPx,
         1.5f},
        {"<p id=t style='border-left-style: solid; border-left-width: 2.25px'>", css_unit::kPx, 2},
        {"<p id=t style='border-left-style: solid; border-left-width: 0.5px'>", css_unit::kPx,
         0.5f},
        {"<p id=t style='border-left-style: solid; border-left-width: thick'>", css_unit::kPx, 5},
        {"<p id=t style='border-left-style: solid; border-left-width: red'>", css_unit::kPx, 3},
        {"<p id=t style='font-size: 10px; border-left-style: solid; border-left-width: 0.25em'>",
         css_unit::kPx, 2.5f},
        {"<p id=t style='border-left-style: solid; border-left-width: 0.1rem'>", css_unit::kPx,
         1.5f},
    };
    for (const LengthCase& c : cases) {
        // The root size is fixed at 16px so that 0.1rem is 1.6, which then rounds down to 1.5. Em
        // lengths use the element's own font: 0.25em at 10px is 2.5.
        const Document d =
            create("<html style='font-size: 16px'>" + std::string(c.html) + "</html>");
        expect_length(style(d, "t").border_left_width, c);
    }
}

TEST_F(FamiliesTest, BorderColoursAndRadii) {
    // The outer div supplies a blue text colour, a 10px corner and a 10px font. The paragraphs
    // below it show which of those reach a child by inheritance, which need an explicit inherit,
    // and which serve only as the base for em.
    const Document d = create(
        "<div id=p style='color: rgb(0, 0, 255); border-top-left-radius: 10px; font-size: 10px'>"
        "<p id=a style='color: red'></p>"
        "<p id=b style='border-top-color: currentcolor; border-left-color: lime; "
        "border-top-left-radius: 2em 30%'></p>"
        "<p id=c style='border-top-left-radius: inherit; border-top-color: inherit; "
        "border-right-color: 12px'></p>"
        "<p id=r style='border-radius: 3px 4px 5px 6px / 7px'>"
        "<i id=ri style='border-radius: inherit'></i>"
        "<i id=rc style='border-radius: 1px; border-bottom-right-radius: inherit; "
        "border-top-right-radius: initial'></i>"
        "</p></div>");
    EXPECT_EQ(style(d, "a").border_top_color, testing_support::rgb(255, 0, 0));
    // Currentcolor resolves against the text colour of the element itself, which b inherits as
    // blue.
    EXPECT_EQ(style(d, "b").border_top_color, testing_support::rgb(0, 0, 255));
    EXPECT_EQ(style(d, "b").border_left_color, testing_support::rgb(0, 255, 0));
    EXPECT_EQ(style(d, "c").border_right_color,
              testing_support::rgb(0, 0, 255));  // not a colour: initial
    EXPECT_EQ(style(d, "p").border_top_left_radius_x.value, 10);
    expect_length(style(d, "a").border_top_left_radius_x,
                  {"a", css_unit::kPx, 0});  // not inherited
    // Two values after a corner property are its horizontal and vertical radius. 2em at the
    // inherited 10px font is 20, and the percentage stays a percentage.
    expect_length(style(d, "b").border_top_left_radius_x, {"b x", css_unit::kPx, 20});
    expect_length(style(d, "b").border_top_left_radius_y, {"b y", css_unit::kPercent, 30});
    // A corner's keyword reaches both of its longhands.
    expect_length(style(d, "c").border_top_left_radius_x, {"c x", css_unit::kPx, 10});
    expect_length(style(d, "c").border_top_left_radius_y, {"c y", css_unit::kPx, 10});
    // Inheriting the shorthand must copy corner by corner. The parent uses four different
    // horizontal radii so that a swapped corner is noticed, and a separate vertical 7 so that
    // mixed-up axes are noticed.
    const ElementStyle& ri = style(d, "ri");
    expect_length(ri.border_top_left_radius_x, {"ri top left x", css_unit::kPx, 3});
    expect_length(ri.border_top_right_radius_x, {"ri top right x", css_unit::kPx, 4});
    expect_length(ri.border_bottom_right_radius_x, {"ri bottom right x", css_unit::kPx, 5});
    expect_length(ri.border_bottom_left_radius_x, {"ri bottom left x", css_unit::kPx, 6});
    expect_length(ri.border_bottom_left_radius_y, {"ri bottom left y", css_unit::kPx, 7});
    // Later longhands override single corners of the shorthand before them: the top left keeps 1,
    // the bottom right takes the parent's 5 and 7, and the top right goes back to 0.
    const ElementStyle& rc = style(d, "rc");
    expect_length(rc.border_top_left_radius_x, {"rc top left", css_unit::kPx, 1});
    expect_length(rc.border_bottom_right_radius_x, {"rc bottom right x", css_unit::kPx, 5});
    expect_length(rc.border_bottom_right_radius_y, {"rc bottom right y", css_unit::kPx, 7});
    expect_length(rc.border_top_right_radius_y, {"rc top right", css_unit::kPx, 0});
}

TEST_F(FamiliesTest, AlignmentsThatMoveBlocksStopAtATableElement) {
    // The reset depends on the element being a table, not on its display value, which is why a div
    // with display table is included. Plain blocks such as the paragraph inherit the alignment
    // unchanged.
    const Document d = create(
        "<div style='text-align: -webkit-center'><p id=p></p><table id=t><tr><td id=c></td>"
        "</tr></table><div id=dt style='display: table'></div></div>"
        "<div style='text-align: -webkit-right'><table id=r style='text-align: -webkit-right'>"
        "</table></div>");
    EXPECT_EQ(style(d, "p").text_align, 9u);  // -webkit-center, inherited
    EXPECT_EQ(style(d, "t").text_align, 4u);  // start again
    // The cell inherits from the table, so it sees the value after the reset and not the one on
    // the outer div.
    EXPECT_EQ(style(d, "c").text_align, 4u);
    EXPECT_EQ(style(d, "dt").text_align, 9u);  // not a table element
    EXPECT_EQ(style(d, "r").text_align, 4u);   // even when set on the table itself
}

TEST_F(FamiliesTest, TextDirectionAlignmentAndLineHeight) {
    // Most paragraphs carry a dir attribute and sit in an explicitly left-to-right div, so a
    // direction of 1 must come from their own text. The rest of the page covers the table-header
    // alignment and the ways a line height is inherited.
    const Document d = create(
        "<div style='direction: ltr'><p id=a dir=AUTO style='direction: ltr'>\u05d0\u05d1 abc</p>"
        "<p id=b dir=auto>123 abc</p><p id=c dir=auto>123</p><p id=d dir=rtl>x</p><p id=e "
        "dir=auto></p>"
        "<p id=f dir=auto><span>12</span>\u0627</p></div>"
        "<div style='text-align: right'><p id=g style='text-align: -internal-th-center'></p></div>"
        "<div><p id=h style='text-align: -internal-th-center'></p></div>"
        "<div style='font-size: 20px; line-height: 1.5'><p id=i></p><p id=j style='font-size: "
        "10px'></p></div>"
        "<div style='font-size: 20px; line-height: 150%'><p id=k style='font-size: 10px'></p></div>"
        "<p id=l style='font-size: 10px; line-height: 2em'></p><p id=m style='line-height: "
        "red'></p>");
    // Direction auto is matched without regard to case and looks for the first strongly
    // directional character. The Hebrew letters come first, so the result is right-to-left even
    // though the style attribute says ltr.
    EXPECT_EQ(style(d, "a").direction, 1u);
    // Digits have no strong direction and are skipped, so the Latin letters decide. With digits
    // alone, or with no text at all, the result is left-to-right.
    EXPECT_EQ(style(d, "b").direction, 0u);
    EXPECT_EQ(style(d, "c").direction, 0u);
    EXPECT_EQ(style(d, "d").direction, 0u);  // left to the sheet, which has no dir rule here
    EXPECT_EQ(style(d, "e").direction, 0u);
    // The search continues past the nested span: its digits are skipped and the Arabic letter
    // after it decides.
    EXPECT_EQ(style(d, "f").direction, 1u);
    // The internal header alignment takes over a parent's alignment that has been set, here right.
    // In h the parent sets none, and the result is center.
    EXPECT_EQ(style(d, "g").text_align, 1u);  // right
    EXPECT_EQ(style(d, "h").text_align, 2u);  // center
    // A number is inherited as a factor and applied to each element's own font: 1.5 * 20 = 30 for
    // i and 1.5 * 10 = 15 for j. Its unit must therefore stay kNone.
    EXPECT_FLOAT_EQ(style(d, "i").line_height_px, 30);
    EXPECT_EQ(style(d, "i").line_height.unit, css_unit::kNone);
    EXPECT_FLOAT_EQ(style(d, "j").line_height_px, 15);
    // A percentage is turned into px where it is declared, 150% of 20 = 30, and k inherits that
    // length although its own font is only 10px.
    EXPECT_FLOAT_EQ(style(d, "k").line_height_px, 30);
    expect_length(style(d, "k").line_height, {"k", css_unit::kPx, 30});
    EXPECT_FLOAT_EQ(style(d, "l").line_height_px, 20);
    // A value that is no line height falls back to the keyword and not to a length.
    EXPECT_TRUE(style(d, "m").line_height.is_predefined);
}

// The inline sides of an element, left then right: margins, paddings,
// border widths and offsets.
struct InlineSidesCase {
    std::string_view html;  // #t is read
    std::string_view expected;
};

// Flattens eight lengths into one string so that a case can state them together. The value "3 5 0
// 0 0 0 a a" means margins 3 and 5, no padding or borders, and both offsets auto. Keywords print
// as a. Numbers are cut to whole pixels and units are not shown, so cases should use whole px
// values.
std::string inline_sides(const ElementStyle& s) {
    std::string out;
    // Only the first entry names std::pair; the braces after it convert to the same type, which
    // works because each field is a CssLength. The pointers refer into s and are not kept beyond
    // the loop.
    for (const auto& [left, right] : {std::pair{&s.margin_left, &s.margin_right},
                                      {&s.padding_left, &s.padding_right},
                                      {&s.border_left_width, &s.border_right_width},
                                      {&s.left, &s.right}}) {
        for (const CssLength* l : {left, right}) {
            if (!out.empty()) out += ' ';
            out += l->is_predefined ? std::string("a") : std::to_string(static_cast<int>(l->value));
        }
    }
    return out;
}

TEST_F(FamiliesTest, InlineSidesFollowTheDirection) {
    // Start means left in left-to-right text and right in right-to-left text, so the final
    // direction must be known before a flow-relative side can be mapped. That direction may be
    // declared, inherited, or found by dir=auto from the text. With rtl, padding-inline 4px 1px
    // puts 4 on the right and 1 on the left, giving "0 0 1 4".
    const InlineSidesCase cases[] = {
        {"<p id=t style='margin-inline-start: 3px; margin-inline-end: 5px'>", "3 5 0 0 0 0 a a"},
        {"<p id=t style='direction: rtl; margin-inline-start: 3px; margin-inline-end: 5px'>",
         "5 3 0 0 0 0 a a"},
        // The direction is inherited.
        {"<div style='direction: rtl'><p id=t style='padding-inline: 4px 1px'></div>",
         "0 0 1 4 0 0 a a"},
        {"<p id=t dir=auto style='padding-inline-start: 4px'>\u05d0</p>", "0 0 0 4 0 0 a a"},
        // The later of a physical side and the flow-relative one naming it wins.
        {"<p id=t style='direction: rtl; margin-right: 1px; margin-inline-start: 2px'>",
         "0 2 0 0 0 0 a a"},
        {"<p id=t style='direction: rtl; margin-inline-start: 2px; margin-right: 1px'>",
         "0 1 0 0 0 0 a a"},
        {"<p id=t style='direction: rtl; margin-left: 1px; margin-inline-start: 2px'>",
         "1 2 0 0 0 0 a a"},
        {"<p id=t style='margin-inline-start: 2px; margin-right: 1px'>", "2 1 0 0 0 0 a a"},
        {"<p id=t style='direction: rtl; margin: 1px; margin-inline: 2px 3px'>", "3 2 0 0 0 0 a a"},
        {"<p id=t style='direction: rtl; margin-inline: 2px 3px; margin: 1px'>", "1 1 0 0 0 0 a a"},
        // An important declaration wins over a later plain one.
        {"<p id=t style='direction: rtl; margin-right: 1px !important; margin-inline-start: 2px'>",
         "0 1 0 0 0 0 a a"},
        {"<p id=t style='direction: rtl; margin-inline-start: 2px !important; margin-right: 1px'>",
         "0 2 0 0 0 0 a a"},
        // Rules apply in the cascade's order.
        {"<style>#t { margin-inline-start: 6px } p { margin-right: 1px }</style>"
         "<p id=t style='direction: rtl'>",
         "0 6 0 0 0 0 a a"},
        {"<style>#t { margin-right: 1px } p { margin-inline-start: 6px }</style>"
         "<p id=t style='direction: rtl'>",
         "0 1 0 0 0 0 a a"},
        // Borders and offsets.
        {"<p id=t style='direction: rtl; border-inline-start: 2px solid; border-inline-end: 1px "
         "dotted'>",
         "0 0 0 0 1 2 a a"},
        {"<p id=t style='direction: rtl; border-inline-width: 4px 5px; border-inline-style: solid "
         "none'>",
         "0 0 0 0 0 4 a a"},
        {"<p id=t style='direction: rtl; position: relative; inset-inline: 1px 2px'>",
         "0 0 0 0 0 0 2 1"},
        {"<p id=t style='direction: rtl; position: relative; inset-inline-end: 7px; left: 3px'>",
         "0 0 0 0 0 0 3 a"},
        // A substituted value keeps its declaration's place.
        {"<p id=t style='--a: 7px; direction: rtl; margin-right: 1px; margin-inline-start: "
         "var(--a)'>",
         "0 7 0 0 0 0 a a"},
        {"<p id=t style='--a: 7px; direction: rtl; margin-inline-start: var(--a); margin-right: "
         "1px'>",
         "0 1 0 0 0 0 a a"},
        {"<p id=t style='--a: 7px; --b: 2px; margin-left: var(--a); margin: var(--b)'>",
         "2 2 0 0 0 0 a a"},
        {"<div style='direction: rtl; margin-inline-start: 9px'><p id=t "
         "style='margin-inline-start: "
         "inherit'></div>",
         "0 9 0 0 0 0 a a"},
    };
    for (const InlineSidesCase& c : cases) {
        // A physical side and the flow-relative property that maps onto it compete as if they were
        // one property, using importance, then specificity, then order. With rtl, margin-right 1px
        // followed by margin-inline-start 2px gives 2 on the right; in the reverse order it gives
        // 1. With margin-left 1px nothing collides, and both values survive as "1 2".
        const Document d = create(c.html);
        // Comparing the whole string also catches a value that lands on a second side. In the
        // border case with styles solid and none, the 5px end width must disappear while the start
        // side keeps 4. In the inherit case the child takes the parent's right margin of 9, the
        // side its start maps to.
        EXPECT_EQ(inline_sides(style(d, "t")), c.expected) << c.html;
    }
}

// The corner radii, x then y, from the top left corner clockwise.
std::string corners(const ElementStyle& s) {
    std::string out;
    for (const CssLength* l : {&s.border_top_left_radius_x, &s.border_top_right_radius_x,
                               &s.border_bottom_right_radius_x, &s.border_bottom_left_radius_x,
                               &s.border_top_left_radius_y, &s.border_top_right_radius_y,
                               &s.border_bottom_right_radius_y, &s.border_bottom_left_radius_y}) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<int>(l->value));
    }
    return out;
}

TEST_F(FamiliesTest, FlowRelativeCornersFollowTheDirection) {
    // The first word of a flow-relative corner picks top or bottom and the second picks the inline
    // side. In left-to-right text start-start is top left and end-end bottom right; with rtl they
    // become top right and bottom left. So 3px and 4px 5px move from "3 0 4 0 3 0 5 0" to "0 3 0 4
    // 0 3 0 5".
    const InlineSidesCase cases[] = {
        {"<p id=t style='border-start-start-radius: 3px; border-end-end-radius: 4px 5px'>",
         "3 0 4 0 3 0 5 0"},
        {"<p id=t style='direction: rtl; border-start-start-radius: 3px; border-end-end-radius: "
         "4px 5px'>",
         "0 3 0 4 0 3 0 5"},
        {"<div style='direction: rtl'><p id=t style='border-start-end-radius: 2px; "
         "border-end-start-radius: 6px'></div>",
         "2 0 6 0 2 0 6 0"},
        // The later of a physical corner and the flow-relative one naming it wins.
        {"<p id=t style='direction: rtl; border-top-right-radius: 1px; border-start-start-radius: "
         "2px'>",
         "0 2 0 0 0 2 0 0"},
        {"<p id=t style='direction: rtl; border-start-start-radius: 2px; border-radius: 1px'>",
         "1 1 1 1 1 1 1 1"},
        {"<p id=t style='direction: rtl; border-start-start-radius: 2px !important; "
         "border-top-right-radius: 1px'>",
         "0 2 0 0 0 2 0 0"},
        {"<p id=t style='--r: 7px; direction: rtl; border-start-start-radius: var(--r)'>",
         "0 7 0 0 0 7 0 0"},
        {"<div style='direction: rtl; border-top-right-radius: 8px'><p id=t style='direction: rtl; "
         "border-start-start-radius: inherit'></div>",
         "0 8 0 0 0 8 0 0"},
    };
    for (const InlineSidesCase& c : cases) {
        // As with the margins, the winner is decided per corner after mapping. A later
        // border-radius of 1px replaces the flow-relative 2px on the top right as well, giving
        // eight ones, while an important 2px stays ahead of a later physical 1px.
        const Document d = create(c.html);
        EXPECT_EQ(corners(style(d, "t")), c.expected) << c.html;
    }
}

TEST_F(FamiliesTest, LengthPropertiesFollowTheCssWideKeywords) {
    // The div declares one property that does not inherit and one that does. Its four children
    // then cover no declaration, unset, revert and initial, so the two kinds of property can be
    // compared under the same keywords.
    const Document d = create(
        "<div style='border-top-left-radius: 10px; letter-spacing: 3px'>"
        "<p id=a></p><p id=b style='border-top-left-radius: unset; letter-spacing: unset'></p>"
        "<p id=c style='border-top-left-radius: revert; letter-spacing: revert'></p>"
        "<p id=d style='letter-spacing: initial'></p></div>");
    // The element given here is a placeholder; the loop sets it before each call.
    StyleContext context{&d, &options, 0};
    struct Case {
        std::string_view id;
        float radius;
        float spacing;  // -1: the keyword normal
    };
    const Case cases[] = {{"a", 0, 3}, {"b", 0, 3}, {"c", 0, 3}, {"d", 0, -1}};
    for (const Case& c : cases) {
        context.element = by_id(d, c.id);
        // The resolver is called directly, with the initial value and an accessor for the field to
        // read. False goes with the radius, which does not inherit, so a, b and c give the
        // fallback of 0px although the parent has 10.
        const CssLength radius = computed::resolve_length_property(
            context, 189, false, px_length(0),
            [](const ElementStyle& s) -> const CssLength& { return s.border_top_left_radius_x; });
        EXPECT_EQ(radius.value, c.radius) << c.id;
        // True goes with letter-spacing, which inherits. No declaration, unset and revert all give
        // the parent's 3px, while initial gives the keyword passed as the fallback.
        const CssLength spacing = computed::resolve_length_property(
            context, 302, true, keyword_length(0), computed::letter_spacing_field);
        if (c.spacing < 0) {
            EXPECT_TRUE(spacing.is_predefined) << c.id;
        } else {
            EXPECT_EQ(spacing.value, c.spacing) << c.id;
        }
    }
    // The root has no parent whose lines could be added, and the resolver must cope with that and
    // return no lines.
    context.element = *d.root;
    EXPECT_EQ(computed::resolve_decoration_line(context, true), 0u);
}

// The size is in px, and the weight is the resolved number even when the case declares bold,
// bolder or lighter.
struct FontCase {
    std::string_view html;  // #t is read
    float size;
    float weight;
};

TEST_F(FamiliesTest, FontSizesFamiliesAndWeights) {
    // Relative sizes refer to the parent: 150% of 10 is 15, larger than 20 is 20 * 1.2 = 24, and
    // smaller is 20 / 1.2. A huge percentage is capped at 33554432 so that the result stays
    // finite.
    const FontCase cases[] = {
        {"<p id=t style='font-size: small'>", 13, 400},
        {"<p id=t style='font-size: x-large'>", 24, 400},
        {"<div style='font-size: 20px'><p id=t style='font-size: larger'></div>", 24, 400},
        {"<div style='font-size: 20px'><p id=t style='font-size: smaller'></div>", 20 / 1.2f, 400},
        {"<div style='font-size: 10px'><p id=t style='font-size: 150%'></div>", 15, 400},
        {"<div style='font-size: 10px'><p id=t style='font-size: 2em'></div>", 20, 400},
        {"<div style='font-size: 10px'><p id=t style='font-size: 2ex'></div>", 20, 400},
        {"<p id=t style='font-size: 1e30%'>", 33554432, 400},
        {"<div style='font-size: 10px'><p id=t style='font-size: red'></div>", 10,
         400},  // not a length: inherited
        {"<p id=t style='font-family: monospace'>", 13, 400},
        {"<p id=t style='font-family: \"MonoSpace\"'>", 13, 400},
        {"<p id=t style='font-family: monospace, serif'>", 16, 400},
        {"<p id=t style='font-family: monospace; font-size: 20px'>", 20, 400},
        {"<div style='font-family: monospace'><p id=t style='font-family: serif'></div>", 16, 400},
        {"<div style='font-family: monospace'><p id=t></div>", 13, 400},
        {"<p id=t style='font-weight: bold'>", 16, 700},
        {"<div style='font-weight: 500'><p id=t style='font-weight: bolder'></div>", 16, 700},
        {"<div style='font-weight: 600'><p id=t style='font-weight: bolder'></div>", 16, 900},
        {"<div style='font-weight: 300'><p id=t style='font-weight: lighter'></div>", 16, 100},
        {"<div style='font-weight: 300'><p id=t style='font-weight: red'></div>", 16, 300},
        {"<div style='font-weight: 300'><p id=t style='font-weight: initial'></div>", 16, 400},
    };
    for (const FontCase& c : cases) {
        // The default size depends on the family: monospace alone gives 13, quoted or not and in
        // any letter case, but a list such as monospace, serif gives 16. This default is worked
        // out anew per element, so a serif child of a monospace parent returns to 16 instead of
        // inheriting 13. A declared size wins over both defaults.
        const Document d = create("<html><body>" + std::string(c.html) + "</body></html>");
        const ElementStyle& s = style(d, "t");
        EXPECT_FLOAT_EQ(s.font_size.value, c.size) << c.html;
        EXPECT_EQ(s.font_size.unit, css_unit::kPx) << c.html;
        // Relative weights move in steps from the parent's value: bolder takes 500 to 700 and 600
        // to 900, and lighter takes 300 to 100. An invalid weight inherits, while initial gives
        // 400.
        EXPECT_FLOAT_EQ(s.font_weight.value, c.weight) << c.html;
    }
    // Bolder on the root has no parent to step from and starts at the initial 400, so the expected
    // weight is 700.
    const Document d = create(
        "<html style='font-weight: bolder'><p id=a style='font-family: serif'>"
        "<p id=b style='font-family: initial'></html>");
    EXPECT_EQ(d.at(*d.root).style->font_weight.value, 700);
    EXPECT_EQ(style(d, "a").font_family, "serif");
    EXPECT_EQ(style(d, "b").font_family, "-apple-system, system-ui, sans-serif");
    // Keyword sizes scale the first argument: index 3 returns it unchanged, index 6 doubles it,
    // and index 2 takes 8/9 of it, about 17.8 for 20. Index 8 works on the third argument instead:
    // 30 * 1.2 = 36.
    EXPECT_EQ(computed::keyword_font_size(20, 2, 30), 8 * 20.0f / 9);
    EXPECT_EQ(computed::keyword_font_size(20, 6, 30), 40);
    EXPECT_EQ(computed::keyword_font_size(20, 3, 30), 20);
    EXPECT_FLOAT_EQ(computed::keyword_font_size(20, 8, 30), 36);
}

// Propagation combines line bits, so an in-flow span that underlines itself inside an overlined
// div reports both. Absolute, floated and inline-block boxes cut this off and keep only their own
// lines.
TEST_F(FamiliesTest, DecorationsPropagateToInFlowDescendants) {
    struct Case {
        std::string_view span;
        uint32_t lines;
        WebColor color;
    };
    // The line values are read from two unrelated elements first, so the cases can combine them
    // without fixing the numbers here.
    const Document base = create(
        "<div id=o style='text-decoration-line: overline'></div><span id=u "
        "style='text-decoration-line: underline'></span>");
    const uint32_t over = style(base, "o").text_decoration_line;
    const uint32_t under = style(base, "u").text_decoration_line;
    // If both keywords computed to the same bits, the combined expectations below would prove
    // nothing.
    ASSERT_NE(over, under);
    // The colour shows where the decoration comes from. While the parent's lines propagate, the
    // computed colour is the parent's red; once cut off, a span with its own line uses its text
    // colour, blue. With neither, the lines are 0 and the colour stays the unresolved
    // currentcolor. Setting the line to initial does not stop the parent's overline.
    const Case cases[] = {
        {"text-decoration-line: underline", over | under, testing_support::rgb(255, 0, 0)},
        {"text-decoration-line: underline; position: absolute", under,
         testing_support::rgb(0, 0, 255)},
        {"text-decoration-line: underline; float: left", under, testing_support::rgb(0, 0, 255)},
        {"text-decoration-line: underline; display: inline-block", under,
         testing_support::rgb(0, 0, 255)},
        {"", over, testing_support::rgb(255, 0, 0)},
        {"text-decoration-line: initial", over, testing_support::rgb(255, 0, 0)},
        {"position: absolute", 0, WebColor::current()},
    };
    for (const Case& c : cases) {
        const Document d = create(
            "<div style='text-decoration-line: overline; text-decoration-color: red'><span id=t "
            "style='color: blue; " +
            std::string(c.span) + "'></span></div>");
        EXPECT_EQ(style(d, "t").text_decoration_line, c.lines) << c.span;
        EXPECT_EQ(style(d, "t").text_decoration_color, c.color) << c.span;
    }
}

// Every box that declares lines adds them in its own look to what its
// in-flow descendants draw, after those of the boxes around it.
TEST_F(FamiliesTest, EachDecoratingBoxKeepsItsLook) {
    // The nesting runs from the wavy red div through the dotted blue span to boxes that add
    // nothing, add a line, or repeat one. The last child is absolute, so its list must start
    // afresh without the div's look.
    const Document d = create(
        "<div id=d style='text-decoration: underline wavy red'>"
        "<span id=s style='text-decoration: overline dotted blue'><b id=b>x</b>"
        "<i id=i style='text-decoration: line-through'>y</i>"
        "<i id=h style='text-decoration: line-through; text-decoration-color: inherit'>y</i>"
        "<u id=u style='text-decoration: underline dashed; text-decoration-thickness: 50%'>z</u>"
        "</span><em id=p style='position: absolute; text-decoration: overline'>w</em></div>");
    // One bit per line, so that the union of lines can be written with a bitwise or.
    const uint32_t under = 1, over = 2, through = 4;
    const WebColor red = testing_support::rgb(255, 0, 0), blue = testing_support::rgb(0, 0, 255);
    const WebColor black = testing_support::rgb(0, 0, 0);
    // The initialisers give thickness, lines, style and colour. By the declarations above, style 4
    // is wavy, 2 dotted, 3 dashed and 0 the initial solid.
    const DecorationLook div{0, under, 4, red}, span{0, over, 2, blue};
    // Underline offsets are left out of this comparison; the next test checks them.
    const auto same = [](const DecorationLook& a, const DecorationLook& b) {
        return a.lines == b.lines && a.style == b.style && a.color == b.color &&
               a.thickness == b.thickness;
    };
    // The list runs from the outermost box to the innermost. In u the underline bit is already set
    // by the div, so lines do not change, but a third look is still added. Its 50% thickness is
    // half of the 16px font, 8. In h the explicit inherit fetches the span's blue, where i gets
    // black from its own text colour.
    const struct {
        const char* id;
        uint32_t lines;
        std::vector<DecorationLook> decorations;
    } cases[] = {
        {"d", under, {div}},
        {"s", under | over, {div, span}},
        {"b", under | over, {div, span}},  // declares none
        // What a box that declares lines leaves out is the initial value,
        // not the look of the box around it.
        {"i", under | over | through, {div, span, {0, through, 0, black}}},
        {"h", under | over | through, {div, span, {0, through, 0, blue}}},
        // Its thickness in px at its own font size.
        {"u", under | over, {div, span, {8, under, 3, black}}},
        {"p", over, {{0, over, 0, black}}},  // nothing propagates to it
    };
    for (const auto& c : cases) {
        const ElementStyle& st = style(d, c.id);
        EXPECT_EQ(st.text_decoration_line, c.lines) << c.id;
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(st.decorations.size(), c.decorations.size()) << c.id;
        for (size_t i = 0; i < c.decorations.size(); ++i)
            EXPECT_TRUE(same(st.decorations[i], c.decorations[i])) << c.id << " " << i;
    }
    // The computed values keep falling back to the parent's.
    EXPECT_EQ(style(d, "i").text_decoration_color, blue);
    EXPECT_EQ(style(d, "i").text_decoration_style, 2u);
}

// An underline keeps the text-underline-offset of the box that draws it:
// inherited, its lengths of the font taken where it is declared, a
// percentage of that box's 1em.
TEST_F(FamiliesTest, UnderlineOffsetsAreTheDecoratingBoxes) {
    // The fonts are chosen so that a wrong base shows: 0.4em is 8px on the 20px div but would be
    // 4px if the 10px span resolved it again. The three underlined children replace the offset
    // with a percentage, a negative length and auto.
    const Document d = create(
        "<div id=d style='font-size: 20px; text-decoration: underline; "
        "text-underline-offset: 0.4em'><span id=s style='font-size: 10px'>x</span>"
        "<u id=p style='text-decoration: underline; text-underline-offset: 25%'>y</u><u id=n "
        "style='text-decoration: underline; text-underline-offset: -3px'>z</u><u id=a "
        "style='text-decoration: underline; text-underline-offset: "
        "auto'>w</u></div>");
    const struct {
        const char* id;
        bool offset_auto;
        float offset;  // px, of the innermost decorating box
    } cases[] = {
        {"d", false, 8}, {"s", false, 8},  // the div's, whatever the span's font
        {"p", false, 5}, {"n", false, -3}, {"a", true, 0},
    };
    for (const auto& c : cases) {
        // The innermost decorating box comes last in the list. For the span, which declares no
        // lines, that is the div's look.
        const std::vector<DecorationLook>& looks = style(d, c.id).decorations;
        ASSERT_FALSE(looks.empty()) << c.id;
        EXPECT_EQ(looks.back().underline_offset_auto, c.offset_auto) << c.id;
        if (!c.offset_auto) {
            EXPECT_FLOAT_EQ(looks.back().underline_offset, c.offset) << c.id;
        }
    }
    // The span inherits the offset as the div computed it.
    const CssLength& inherited = style(d, "s").text_underline_offset;
    // Px here means the em was resolved on the div; had the em itself been inherited, the span's
    // smaller font would change it.
    EXPECT_EQ(inherited.unit, css_unit::kPx);
    EXPECT_FLOAT_EQ(inherited.value, 8);
}

TEST_F(FamiliesTest, SpacingEmphasisAndTextShadows) {
    // The div has a 20px font and two children use 10px, so em values resolved on the wrong
    // element come out at half or double the expected number.
    const Document d = create(
        "<div style='font-size: 20px; letter-spacing: 0.1em; text-emphasis-color: red; "
        "text-shadow: 1em 2px red'>"
        "<p id=a style='font-size: 10px'></p><p id=b style='letter-spacing: normal; text-shadow: "
        "initial'></p>"
        "<p id=c style='text-emphasis-color: black; text-shadow: 1em 2px 3px; font-size: 10px'></p>"
        "<p id=d style='text-shadow: 1px'></p></div>");
    // 0.1em of 20 is 2; resolving it again at 10px would give 1.
    EXPECT_FLOAT_EQ(style(d, "a").letter_spacing.value, 2);  // the parent's px value, not its em
    EXPECT_EQ(style(d, "b").letter_spacing.value, 0);
    EXPECT_EQ(style(d, "c").text_emphasis_color, testing_support::rgb(255, 0, 0));
    ASSERT_EQ(style(d, "a").text_shadows.size(), 1u);
    EXPECT_EQ(style(d, "a").text_shadows[0].offset_x.value, 20);  // inherited as computed
    ASSERT_EQ(style(d, "b").text_shadows.size(), 1u);             // initial copies too
    ASSERT_EQ(style(d, "c").text_shadows.size(), 1u);
    // This shadow is declared on c itself, so 1em is 10 at its own font size, unlike the inherited
    // 20 above.
    EXPECT_EQ(style(d, "c").text_shadows[0].offset_x.value, 10);
    EXPECT_EQ(style(d, "c").text_shadows[0].blur.value, 3);
    // A malformed list does not fall back to the div's shadow, even though a paragraph with no
    // declaration inherits it.
    EXPECT_TRUE(style(d, "d").text_shadows.empty());  // malformed: empty
    EXPECT_TRUE(d.at(*d.root).style->text_shadows.empty());
}

TEST_F(FamiliesTest, GapsContainmentOutlineAndBoxShadows) {
    // Without a master sheet the paragraphs are inline, which is why those testing containment set
    // a display of their own.
    const Document d = create(
        "<div style='font-size: 16px; color: red; box-shadow: 1px 1px blue'>"
        "<p id=a style='row-gap: normal; column-gap: 10%'></p><p id=b style='row-gap: 2em; "
        "column-gap: red'></p>"
        "<span id=c style='contain: paint'></span><p id=d style='display: block; contain: "
        "paint'></p>"
        "<p id=e style='display: table-cell; contain: strict'></p><p id=f style='display: "
        "table-row; contain: size'></p>"
        "<p id=g style='outline-style: solid; outline-width: 0.3px'></p>"
        "<p id=h style='outline-style: solid; outline-width: 1.75px; outline-offset: 1em'></p>"
        "<p id=i style='outline-width: 5px'></p><p id=j style='outline-style: solid; "
        "outline-width: thin'></p>"
        "<p id=k style='box-shadow: inherit'></p><p id=l style='box-shadow: 1em 2px 3px 4px "
        "inset'></p>"
        "<p id=m style='box-shadow: 1px'></p><p id=n style='accent-color: currentcolor'><b "
        "id=o></b></p>"
        "<p id=q style='aspect-ratio: 2'></p></div>");
    // For gaps, normal is stored as 0px and so is an invalid value. Percentages stay, and 2em at
    // 16px is 32.
    expect_length(style(d, "a").row_gap, {"a", css_unit::kPx, 0});
    expect_length(style(d, "a").column_gap, {"a", css_unit::kPercent, 10});
    expect_length(style(d, "b").row_gap, {"b", css_unit::kPx, 32});
    expect_length(style(d, "b").column_gap, {"b", css_unit::kPx, 0});
    // Containment applies according to the box: paint is dropped for the inline span but kept as
    // 16 for a block. A table-cell accepts strict, whose 28 includes that 16, while a table-row
    // ignores size containment.
    EXPECT_EQ(style(d, "c").contain, 0u);
    EXPECT_EQ(style(d, "d").contain, 16u);
    EXPECT_EQ(style(d, "e").contain, 28u);
    EXPECT_EQ(style(d, "f").contain, 0u);
    // Outline widths follow the same half-pixel rule as borders: 0.3 is raised to 0.5 and 1.75 is
    // cut to 1.5. Without an outline style a declared 5px counts as 0. The offset is not tied to
    // that rule and is simply 1em, 16.
    expect_length(style(d, "g").outline_width, {"g", css_unit::kPx, 0.5f});
    expect_length(style(d, "h").outline_width, {"h", css_unit::kPx, 1.5f});
    expect_length(style(d, "h").outline_offset, {"h", css_unit::kPx, 16});
    expect_length(style(d, "i").outline_width, {"i", css_unit::kPx, 0});
    EXPECT_EQ(style(d, "i").outline_color, testing_support::rgb(255, 0, 0));
    EXPECT_EQ(style(d, "j").outline_width.value, 1);  // thin arrives as 1px
    EXPECT_TRUE(style(d, "k").box_shadows.empty());
    ASSERT_EQ(style(d, "l").box_shadows.size(), 1u);
    // At 16px, 1em is 16. The inset shadow names no colour, so it takes the inherited red text
    // colour.
    EXPECT_EQ(style(d, "l").box_shadows[0].offset_x.value, 16);
    EXPECT_EQ(style(d, "l").box_shadows[0].spread.value, 4);
    EXPECT_EQ(style(d, "l").box_shadows[0].color, testing_support::rgb(255, 0, 0));
    EXPECT_TRUE(style(d, "m").box_shadows.empty());
    // Accent-color keeps currentcolor unresolved, and the child inherits it in that form, so it
    // can still follow the child's own text colour.
    EXPECT_TRUE(style(d, "n").accent_color.is_current());
    EXPECT_TRUE(style(d, "o").accent_color.is_current());
    // A ratio that was not declared is stored as 0.
    EXPECT_EQ(style(d, "q").aspect_ratio, 2);
    EXPECT_EQ(style(d, "a").aspect_ratio, 0);
}

// Shape 0 means no clip; the cases show 1 for inset, 2 for circle, 3 for ellipse and 4 for
// polygon. The numbers are bare values in stored order with their units dropped, so 50 may mean
// 50%.
struct ClipCase {
    std::string_view value;
    uint8_t shape;
    std::vector<float> numbers;
};

TEST_F(FamiliesTest, ClipShapesAndTheTransformOrigin) {
    // Inset expands like the other four-sided shorthands, so 1px 2px 3px repeats the second value
    // on the left, and a radius after round is appended as a fifth number. A circle stores its
    // radius and then its centre, which defaults to 50 and 50. An ellipse at right bottom ends in
    // 100 and 100. A polygon needs at least three points.
    const ClipCase cases[] = {
        {"inset(10px)", 1, {10, 10, 10, 10}},
        {"inset(1px 2px 3px)", 1, {1, 2, 3, 2}},
        {"inset(1px round 4px)", 1, {1, 1, 1, 1, 4}},
        {"inset(1em 2px)", 1, {10, 2, 10, 2}},
        {"inset(1px round)", 0, {}},
        {"inset(1px 2px 3px 4px 5px)", 0, {}},
        {"circle(50%)", 2, {50, 50, 50}},
        {"circle(10px at left top)", 2, {10, 0, 0}},
        {"circle(10px at top left)", 0, {}},
        {"circle(-1px)", 0, {}},
        {"circle()", 0, {}},
        {"ellipse(10px 20px at right bottom)", 3, {10, 20, 100, 100}},
        {"polygon(evenodd, 0 0, 10px 0, 0 10px)", 4, {0, 0, 10, 0, 0, 10}},
        {"polygon(0 0, 10px 0)", 0, {}},
        {"polygon(0 0, 10px 0, 0 10px,)", 0, {}},
        {"url(#a)", 0, {}},
        {"inherit", 0, {}},
    };
    for (const ClipCase& c : cases) {
        const Document d =
            create("<p id=t style='font-size: 10px; clip-path: " + std::string(c.value) + "'></p>");
        const ElementStyle& s = style(d, "t");
        // A value that fails anywhere leaves no shape and no numbers at all: a fifth inset offset,
        // round without a radius or a trailing comma in a polygon each give 0 and an empty list.
        // The 10px font turns the 1em inset into 10.
        EXPECT_EQ(s.clip_shape, c.shape) << c.value;
        std::vector<float> numbers;
        for (const CssLength& l : s.clip_shape_values) numbers.push_back(l.value);
        EXPECT_EQ(numbers, c.numbers) << c.value;
    }
    const Document e = create("<p id=t style='clip-path: polygon(evenodd, 0 0, 1px 0, 0 1px)'>");
    // The fill rule is a separate flag, which is why the polygon's number list above starts
    // directly with the first point.
    EXPECT_EQ(style(e, "t").clip_fill_evenodd, 1);

    // Units are checked next to the values because 10px and 10% would otherwise look the same.
    struct Origin {
        std::string_view value;
        int32_t x_unit;
        float x;
        int32_t y_unit;
        float y;
    };
    // Keywords become percentages: left and top are 0, right and bottom 100, and an unset origin
    // is 50 on both axes. A third value, such as the 5px after left top, changes neither x nor y.
    // 2em at the 10px font is 20px.
    const Origin origins[] = {
        {"right 10px", css_unit::kPercent, 100, css_unit::kPx, 10},
        {"top 10px", css_unit::kPercent, 50, css_unit::kPx, 10},
        {"10px right", css_unit::kPercent, 100, css_unit::kPercent, 50},
        {"left top 5px", css_unit::kPercent, 0, css_unit::kPercent, 0},
        {"2em bottom", css_unit::kPx, 20, css_unit::kPercent, 100},
        {"inherit", css_unit::kPercent, 50, css_unit::kPercent, 50},
    };
    for (const Origin& o : origins) {
        const Document d =
            create("<p id=t style='font-size: 10px; transform-origin: " + std::string(o.value) +
                   "; transform-box: stroke-box'></p>");
        const ElementStyle& s = style(d, "t");
        EXPECT_EQ(s.transform_origin_x.unit, o.x_unit) << o.value;
        EXPECT_EQ(s.transform_origin_x.value, o.x) << o.value;
        EXPECT_EQ(s.transform_origin_y.unit, o.y_unit) << o.value;
        EXPECT_EQ(s.transform_origin_y.value, o.y) << o.value;
        // Stroke-box sets the flag here, and view-box leaves it at 0 in the document below.
        EXPECT_EQ(s.transform_box_fill, 1) << o.value;
    }
    const Document f = create("<p id=t style='transform-box: view-box'></p>");
    EXPECT_EQ(style(f, "t").transform_box_fill, 0);
}

// The fields x_unit and x are read only if the list starts with a translate; in other rows they
// merely fill the place.
struct TransformCase {
    std::string_view declarations;
    std::vector<uint8_t> kinds;
    int32_t x_unit;  // of the first function
    float x;
};

TEST_F(FamiliesTest, TheTransformListComesFromTheIndividualPropertiesThenTransform) {
    // The order is fixed as translate, rotate, scale and then the functions of transform, whatever
    // the order of the declarations, because transforms do not commute. A property set to none
    // adds no entry.
    const TransformCase cases[] = {
        {"transform: rotate(45deg) translate(10px, 20%)",
         {TransformFunction::kRotate, TransformFunction::kTranslate},
         css_unit::kNone,
         0},
        {"translate: 10px 20px; rotate: 45deg; transform: scale(2)",
         {TransformFunction::kTranslate, TransformFunction::kRotate, TransformFunction::kScale},
         css_unit::kPx,
         10},
        {"scale: none; rotate: none", {}, css_unit::kNone, 0},
        {"translate: 2em", {TransformFunction::kTranslate}, css_unit::kPx, 20},
        {"translate: 50%", {TransformFunction::kTranslate}, css_unit::kPercent, 50},
        {"transform: translate(1rem)", {TransformFunction::kTranslate}, css_unit::kPx, 16},
        {"transform: translate(10vw)", {TransformFunction::kTranslate}, css_unit::kPx, 40},
        {"transform: inherit", {}, css_unit::kNone, 0},
        {"transform: initial; scale: 2", {TransformFunction::kScale}, css_unit::kNone, 0},
        {"transform: rotate(1deg) bogus(2)", {}, css_unit::kNone, 0},
        {"transform: rotate(1deg) bogus(2); scale: 3",
         {TransformFunction::kScale},
         css_unit::kNone,
         0},
        {"transform: none", {}, css_unit::kNone, 0},
    };
    // The parent's scale(3) must not show up in a child that declares no transform list of its
    // own. One unknown function voids the whole transform value, yet a separate scale property
    // still applies, so bogus(2) with scale 3 leaves a single scale.
    for (const TransformCase& c : cases) {
        const std::string html =
            "<html style='font-size: 16px'><div style='font-size: 10px; transform: scale(3)'><p "
            "id=t style='" +
            std::string(c.declarations) + "'></p></div></html>";
        const Document d = create(html);
        const ElementStyle& s = style(d, "t");
        std::vector<uint8_t> kinds;
        for (const TransformFunction& f : s.transforms) kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.kinds) << c.declarations;
        // Guards the index into the list, and skips first functions that have no translation to
        // compare. Lengths are resolved to px: 2em at 10px is 20, 1rem is 16, and 10vw of the
        // 400px viewport is 40. A percentage is left alone.
        if (!s.transforms.empty() && s.transforms[0].kind == TransformFunction::kTranslate) {
            EXPECT_EQ(s.transforms[0].x.unit, c.x_unit) << c.declarations;
            EXPECT_FLOAT_EQ(s.transforms[0].x.value, c.x) << c.declarations;
        }
    }
    const Document d = create("<p id=t style='transform: rotate(45deg) translate(10px, 20%)'></p>");
    const ElementStyle& s = style(d, "t");
    ASSERT_EQ(s.transforms.size(), 2u);
    // 45 degrees comes out as pi / 4, so angles are stored in radians.
    EXPECT_FLOAT_EQ(s.transforms[0].a, 0.7853982f);
    EXPECT_EQ(s.transforms[1].x.unit, css_unit::kPx);
    EXPECT_EQ(s.transforms[1].x.value, 10);
    EXPECT_EQ(s.transforms[1].y.unit, css_unit::kPercent);
    EXPECT_EQ(s.transforms[1].y.value, 20);
}

// The amount belongs to the first function. It is not read when the list is empty, and it is
// degrees for hue-rotate.
struct FilterCase {
    std::string_view value;
    std::vector<FilterKind> kinds;  // empty: the initial, empty list
    float amount;                   // of the first function
};

// Produces count copies of a valid function, each followed by a space, so the length of the list
// is the sole thing that can get it rejected.
std::string repeated_filter(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "sepia(1) ";
    return text;
}

TEST_F(FamiliesTest, FilterListsAreValidatedAsAWhole) {
    using K = FilterKind;
    // Amounts are stored as fractions, so brightness(200%) is 2 and calc(20% + 30%) is 0.5.
    // Grayscale, invert, opacity and sepia are capped at 1, which brings invert(3) down to 1,
    // while brightness may exceed it. Missing arguments of brightness mean 1. Negative amounts and
    // amounts with a length unit are invalid, and one invalid function empties the whole list,
    // even after a valid blur(2px).
    const FilterCase cases[] = {
        {"none", {}, 0},
        {"NONE", {}, 0},
        {"grayscale(200%)", {K::kGrayscale}, 1},
        {"brightness(200%)", {K::kBrightness}, 2},
        {"brightness()", {K::kBrightness}, 1},
        {"BRIGHTNESS(0.25) contrast(3)", {K::kBrightness, K::kContrast}, 0.25f},
        {"brightness(-1)", {}, 0},
        {"brightness(1px)", {}, 0},
        {"brightness(1, 2)", {}, 0},
        {"brightness(calc(20% + 30%))", {K::kBrightness}, 0.5f},
        {"invert(3) opacity(50%) saturate(4) sepia(2)",
         {K::kInvert, K::kOpacity, K::kSaturate, K::kSepia},
         1},
        {"blur(2px) foo(1)", {}, 0},
        {"blur(2px) 3px", {}, 0},
        {"blur(-1px)", {}, 0},
        {"blur(1%)", {}, 0},
        {"blur(calc(10% + 5px))", {}, 0},
        {"blur(calc(10% + 1em))", {}, 0},
        {"hue-rotate(0)", {K::kHueRotate}, 0},
        {"hue-rotate(90)", {}, 0},
        {"hue-rotate(10%)", {}, 0},
        {"hue-rotate(0.5turn)", {K::kHueRotate}, 180},
        {"hue-rotate(200grad)", {K::kHueRotate}, 180},
        {"drop-shadow(red 2px 3px 4px)", {K::kDropShadow}, 0},
        {"drop-shadow(2px)", {}, 0},
        {"drop-shadow(2px 3px -1px)", {}, 0},
        {"drop-shadow(2px 3px 4px 5px)", {}, 0},
        {"drop-shadow(red blue 2px 3px)", {}, 0},
        {"drop-shadow()", {}, 0},
        {"inherit", {}, 0},
        {"initial", {}, 0},
        {"url(#f)", {}, 0},
    };
    // Angles need a unit except for zero: half a turn and 200grad are both 180 degrees, but a bare
    // 90 is refused. A drop-shadow needs two offsets and may have a blur that is not negative and
    // one colour; a fourth length, which box shadows would read as spread, is refused.
    for (const FilterCase& c : cases) {
        const Document d =
            create("<div style='filter: blur(1px)'><p id=t style='filter: " + std::string(c.value) +
                   "'></p></div>");
        const ElementStyle& s = style(d, "t");
        std::vector<FilterKind> kinds;
        for (const FilterFunction& f : s.filters) kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.kinds) << c.value;
        if (!s.filters.empty()) {
            EXPECT_FLOAT_EQ(s.filters[0].amount, c.amount) << c.value;
        }
        // The two filter properties have separate lists, and filter must not write to the other
        // one.
        EXPECT_TRUE(s.backdrop_filters.empty()) << c.value;
    }
    // Pins the limit from both sides: 32 functions are accepted, and one more drops the list
    // entirely instead of cutting it to 32.
    const Document limit = create("<p id=a style='filter: " + repeated_filter(32) +
                                  "'></p><p id=b style='filter: " + repeated_filter(33) + "'></p>");
    EXPECT_EQ(style(limit, "a").filters.size(), 32u);
    EXPECT_TRUE(style(limit, "b").filters.empty());
}

// Rows for blur leave both offsets at 0, and rows for a drop-shadow without a blur expect a blur
// of 0.
struct FilterLengthCase {
    std::string_view value;
    float offset_x, offset_y, blur;
};

TEST_F(FamiliesTest, FilterLengthsResolveToClampedPixels) {
    // Offsets are limited to 1024 in either direction and blurs to 256, so -5000px becomes -1024
    // and 900px becomes 256. A negative blur written directly is invalid, but one that results
    // from calc is raised to 0: 1em - 2rem is 10 - 16 = -6.
    const FilterLengthCase cases[] = {
        {"drop-shadow(2px 3px)", 2, 3, 0},
        {"drop-shadow(5000px 0 900px)", 1024, 0, 256},
        {"drop-shadow(-5000px 1em 2rem)", -1024, 10, 16},
        {"drop-shadow(1vw 1vh calc(2px * 3))", 4, 3, 6},
        {"blur(2em)", 0, 0, 20},
        {"blur(1000px)", 0, 0, 256},
        {"blur()", 0, 0, 0},
        {"blur(0)", 0, 0, 0},
        // Font-relative units inside calc() are resolved with the element's font.
        {"blur(calc(1em + 1rem))", 0, 0, 18},
        {"drop-shadow(calc(1em + 2px) 0)", 12, 0, 0},
        {"drop-shadow(calc(1em + 2px) calc(2rem - 1em))", 12, 6, 0},
        {"blur(calc(1em - 2rem))", 0, 0, 0},  // a negative blur is none
    };
    for (const FilterLengthCase& c : cases) {
        // Root and element fonts differ, so calc(1em + 1rem) must give 10 + 8 = 18. Viewport units
        // come from the 400 by 300 viewport: 1vw is 4 and 1vh is 3.
        const Document d = create(
            "<html style='font-size: 8px'><div style='font-size: 10px; color: red'><p id=t "
            "style='filter: " +
            std::string(c.value) + "'></p></div></html>");
        const ElementStyle& s = style(d, "t");
        ASSERT_EQ(s.filters.size(), 1u) << c.value;
        const FilterFunction& f = s.filters[0];
        // Nothing may remain in another unit or as a calc tree, so the stored lengths can be used
        // without a font or a containing size.
        for (const CssLength* l : {&f.offset_x, &f.offset_y, &f.blur}) {
            EXPECT_EQ(l->unit, css_unit::kPx) << c.value;
            EXPECT_EQ(l->calc, nullptr) << c.value;
        }
        EXPECT_FLOAT_EQ(f.offset_x.value, c.offset_x) << c.value;
        EXPECT_FLOAT_EQ(f.offset_y.value, c.offset_y) << c.value;
        EXPECT_FLOAT_EQ(f.blur.value, c.blur) << c.value;
        // None of these cases names a colour, so the shadow takes the text colour inherited from
        // the div.
        if (f.kind == FilterKind::kDropShadow) {
            EXPECT_EQ(f.color, testing_support::rgb(255, 0, 0)) << c.value;
        }
    }
    // A colour may stand before or after the lengths and may itself be a function containing
    // commas, which must not split the filter list.
    const Document d = create(
        "<p id=t style='color: red; filter: drop-shadow(#00f 1px 1px) drop-shadow(1px 1px hsl(120, "
        "100%, 50%))'></p>");
    ASSERT_EQ(style(d, "t").filters.size(), 2u);
    EXPECT_EQ(style(d, "t").filters[0].color, testing_support::rgb(0, 0, 255));
    EXPECT_EQ(style(d, "t").filters[1].color, testing_support::rgb(0, 255, 0));
}

TEST_F(FamiliesTest, ABackdropFilterMarksTheDocument) {
    // Neither none nor an invalid value may mark the document, and an ordinary filter must not
    // either. The flag depends on a backdrop filter that was accepted, not on the property being
    // mentioned.
    const Document plain = create(
        "<p style='filter: blur(1px); backdrop-filter: none'></p><p style='backdrop-filter: "
        "blur(-1px)'></p>");
    EXPECT_EQ(plain.has_backdrop_filter, 0);
    const Document marked = create("<p id=a style='backdrop-filter: blur(1px)'></p><p id=b></p>");
    EXPECT_EQ(marked.has_backdrop_filter, 1);
    ASSERT_EQ(style(marked, "a").backdrop_filters.size(), 1u);
    EXPECT_EQ(style(marked, "a").backdrop_filters[0].blur.value, 1);
    EXPECT_TRUE(style(marked, "a").filters.empty());
    // The property is not inherited and belongs to its element alone, although the flag covers the
    // whole document.
    EXPECT_TRUE(style(marked, "b").backdrop_filters.empty());
    const Document prefixed = create("<p id=a style='-webkit-backdrop-filter: saturate(2)'></p>");
    // The prefixed name feeds the same list and the same flag.
    EXPECT_EQ(prefixed.has_backdrop_filter, 1);
    ASSERT_EQ(style(prefixed, "a").backdrop_filters.size(), 1u);
    EXPECT_EQ(style(prefixed, "a").backdrop_filters[0].kind, FilterKind::kSaturate);
}

// The container and its item are checked together, since the container's display decides whether
// the placement of the item counts. A first_unit of -1 means that no track is read.
struct GridCase {
    std::string_view html;
    size_t columns;      // explicit column tracks of #t
    int32_t first_unit;  // unit of the first column's maximum, -1 when there is none
    float first;         // its value
    std::string_view
        column;  // placement of #i: "start / end", each "auto", a number, or "span" and a number
    std::string_view row;
    uint32_t justify_self;
};

// Writes one edge as text so that a placement can be compared as a string. Auto is tested first,
// because such an edge has no number worth printing. A name shows only as the word name, so the
// text tells whether an edge is named but not which name it has.
std::string edge_text(const vireolay::GridLine& e) {
    if (e.is_auto()) return "auto";
    return (e.span ? "span " : "") + std::to_string(e.number) +
           (e.name != kNoGridLineName ? " name" : "");
}

std::string placement_text(const GridLinePlacement& p) {
    return edge_text(p.start) + " / " + edge_text(p.end);
}

TEST_F(FamiliesTest, GridTrackListsAndPlacements) {
    // In a grid-area the four values are row start, column start, row end and column end, so 1 / 2
    // / 3 / 4 gives column 2 / 4 and row 1 / 3. Ends that are left out become auto, and this also
    // overwrites an earlier longhand: grid-column-end 5 followed by grid-column 2 gives 2 / auto.
    const GridCase cases[] = {
        // Track sizes convert to px against the container's font; percentages,
        // keywords and fr stay.
        {"<div id=t style='display: grid; font-size: 16px; grid-template-columns: 10em 25% auto "
         "1fr'><p id=i></p></div>",
         4, css_unit::kPx, 160, "auto / auto", "auto / auto", 0},
        {"<div id=t style='display: grid; grid-template-columns: 25% 1fr'><p id=i></p></div>", 2,
         css_unit::kPercent, 25, "auto / auto", "auto / auto", 0},
        {"<div id=t style='display: inline-grid; grid-template-columns: repeat(3, 2rem)'><p "
         "id=i></p></div>",
         3, css_unit::kPx, 32, "auto / auto", "auto / auto", 0},  // the root's 16px
        // Neither inherited nor reverted, and only for grid containers.
        {"<div style='display: grid; grid-template-columns: 5px'><div id=t style='display: grid; "
         "grid-template-columns: inherit'><p id=i></p></div></div>",
         0, -1, 0, "auto / auto", "auto / auto", 0},
        {"<div id=t style='display: block; grid-template-columns: 5px'><p id=i style='grid-column: "
         "2 / 4'></p></div>",
         0, -1, 0, "auto / auto", "auto / auto", 0},
        {"<div id=t style='display: flex; grid-template-columns: 5px'><p id=i style='justify-self: "
         "center'></p></div>",
         0, -1, 0, "auto / auto", "auto / auto", 0},
        // Placements: the shorthands set every longhand, and the later
        // declaration of each longhand wins.
        {"<div id=t style='display: grid'><p id=i style='grid-column: 2 / 4; justify-self: "
         "center'></p></div>",
         0, -1, 0, "2 / 4", "auto / auto", 4},
        {"<div id=t style='display: grid'><p id=i style='grid-column-end: 5; grid-column: 2 / "
         "4'></p></div>",
         0, -1, 0, "2 / 4", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column: 2 / 4; grid-column-end: "
         "5'></p></div>",
         0, -1, 0, "2 / 5", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column-end: 5; grid-column: "
         "2'></p></div>",
         0, -1, 0, "2 / auto", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column-start: span 3; "
         "grid-column-end: 3'></p></div>",
         0, -1, 0, "span 3 / 3", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-row: 1 / 3; grid-row-start: "
         "0'></p></div>",
         0, -1, 0, "auto / auto", "1 / 3", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column: 1 / 2px; grid-column-end: "
         "3'></p></div>",
         0, -1, 0, "auto / 3", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-area: 1 / 2 / 3 / 4; grid-row: "
         "5'></p></div>",
         0, -1, 0, "2 / 4", "5 / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-row: 5; grid-area: 1 / 2 / 3 / "
         "4'></p></div>",
         0, -1, 0, "2 / 4", "1 / 3", 0},
        {"<style>p { grid-area: 1 / 2 } .late { grid-column-end: 7 }</style><div id=t "
         "style='display: grid'>"
         "<p id=i class=late></p></div>",
         0, -1, 0, "2 / 7", "1 / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column: 1 / foo; grid-column-end: "
         "3'></p></div>",
         0, -1, 0, "1 / 3", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column: a / span 2 b'></p></div>", 0,
         -1, 0, "1 name / span 2 name", "auto / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-column: inherit; grid-row: span 2 / "
         "7'></p></div>",
         0, -1, 0, "auto / auto", "span 2 / 7", 0},
        // A var() value is split once substituted; a CSS-wide keyword reaches
        // every longhand.
        {"<div id=t style='display: grid'><p id=i style='--p: 2 / 3; grid-column-end: 9; "
         "grid-area: var(--p)'></p></div>",
         0, -1, 0, "3 / auto", "2 / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='--p: 2 / 3; grid-area: var(--p); "
         "grid-column-end: 9'></p></div>",
         0, -1, 0, "3 / 9", "2 / auto", 0},
        {"<div id=t style='display: grid'><p id=i style='grid-area: 1 / 2 / 3 / 4; grid-area: "
         "initial'></p></div>",
         0, -1, 0, "auto / auto", "auto / auto", 0},
    };
    for (const GridCase& c : cases) {
        // An invalid declaration is dropped as a whole and earlier ones stay in force. A row start
        // of 0 is no valid line, so 1 / 3 survives; in 1 / 2px the bad end discards the start too,
        // and the later end of 3 leaves auto / 3. The variable holding 2 / 3 is split after
        // substitution into row start 2 and column start 3.
        const Document d = create(c.html);
        const ElementStyle& t = style(d, "t");
        // A fixed repetition is written out, so repeat(3, 2rem) counts as three tracks. Containers
        // that are not grids report none.
        EXPECT_EQ(t.grid_template_columns.tracks.size(), c.columns) << c.html;
        if (c.first_unit >= 0 && !t.grid_template_columns.tracks.empty()) {
            const GridTrack& first = t.grid_template_columns.tracks[0];
            EXPECT_EQ(first.max.unit, c.first_unit) << c.html;
            EXPECT_FLOAT_EQ(first.max.value, c.first) << c.html;
            // A track given as a single length or percentage has the same lower and upper bound,
            // so the minimum must carry the same unit.
            EXPECT_EQ(first.min.unit, c.first_unit) << c.html;
        }
        const ElementStyle& i = style(d, "i");
        EXPECT_EQ(placement_text(i.grid_column), c.column) << c.html;
        EXPECT_EQ(placement_text(i.grid_row), c.row) << c.html;
        EXPECT_EQ(i.justify_self, c.justify_self) << c.html;
    }
}

TEST_F(FamiliesTest, GridTracksOfEveryListConvertIncludingAutoRepetitions) {
    // Puts em lengths in four different places, a minmax bound, a calc inside fit-content, an
    // implicit row and an automatic repetition, to show that the conversion reaches them all.
    const Document d = create(
        "<div id=t style='display: grid; font-size: 10px; grid-template-rows: minmax(2em, 1fr) "
        "fit-content(calc(10% + 1em));"
        " grid-auto-rows: 3em; grid-template-columns: repeat(auto-fit, minmax(5em, 50%))'></div>");
    const ElementStyle& t = style(d, "t");
    ASSERT_EQ(t.grid_template_rows.tracks.size(), 2u);
    // The two bounds of a track are converted separately: 2em becomes 20px while 1fr stays a
    // flexible maximum.
    EXPECT_EQ(t.grid_template_rows.tracks[0].min.unit, css_unit::kPx);
    EXPECT_FLOAT_EQ(t.grid_template_rows.tracks[0].min.value, 20);
    EXPECT_EQ(t.grid_template_rows.tracks[0].max_kind, GridTrack::kFlex);
    EXPECT_EQ(t.grid_template_rows.tracks[1].min_kind, GridTrack::kAuto);
    EXPECT_EQ(t.grid_template_rows.tracks[1].max.unit,
              css_unit::kCalc);  // the percentage keeps the tree
    ASSERT_TRUE(t.grid_template_rows.tracks[1].max.calc);
    // Against a base of 100 the result is 10 + 10 = 20. Since the second argument is null, the 1em
    // inside the tree must already have become 10px.
    EXPECT_FLOAT_EQ(css_length::evaluate(*t.grid_template_rows.tracks[1].max.calc, nullptr, 100),
                    20);
    ASSERT_EQ(t.grid_auto_rows.tracks.size(), 1u);
    EXPECT_FLOAT_EQ(t.grid_auto_rows.tracks[0].max.value, 30);
    // An automatic repetition cannot be written out before the container's size is known. Its
    // pattern is kept in auto_tracks, with its position among the other tracks in auto_index, and
    // 5em is already converted to 50px there.
    EXPECT_EQ(t.grid_template_columns.auto_index, 0);
    EXPECT_TRUE(t.grid_template_columns.auto_fit);
    ASSERT_EQ(t.grid_template_columns.auto_tracks.size(), 1u);
    EXPECT_EQ(t.grid_template_columns.auto_tracks[0].min.unit, css_unit::kPx);
    EXPECT_FLOAT_EQ(t.grid_template_columns.auto_tracks[0].min.value, 50);
    EXPECT_EQ(t.grid_template_columns.auto_tracks[0].max.unit, css_unit::kPercent);
}

TEST_F(FamiliesTest, AlignmentsKeepTheirBaselineAndOverflowFlags) {
    // The low bits hold the keyword and higher bits the modifiers: from the cases, 0x100 is first,
    // 0x200 last, 0x400 unsafe and 0x800 safe. Last baseline is therefore 0x200 + 3, and safe
    // center is 0x800 + 4.
    const std::pair<std::string_view, uint32_t> cases[] = {
        {"align-self: last baseline", 0x203},
        {"align-self: first baseline", 0x103},
        {"align-self: safe center", 0x804},
        {"align-self: unsafe end", 0x406},
        {"align-self: center", 4},
        {"align-self: middle", 0},  // not a keyword: initial auto
    };
    for (const auto& [declared, expected] : cases) {
        const Document d = create("<div style='display: flex'><p id=t style='" +
                                  std::string(declared) + "'></p></div>");
        EXPECT_EQ(style(d, "t").align_self, expected) << declared;
    }
    const Document grid = create(
        "<div id=g style='display: grid; align-items: safe start; justify-items: last baseline'>"
        "<p id=t style='justify-self: unsafe center'></p></div>");
    // The container properties use the same encoding as align-self: safe start is 0x800 + 5. Code
    // that compares just the keyword has to mask the modifier bits off.
    EXPECT_EQ(style(grid, "g").align_items, 0x805u);
    EXPECT_EQ(style(grid, "g").justify_items, 0x203u);
    EXPECT_EQ(style(grid, "t").justify_self, 0x404u);
}

// Replaces the fixture's container with one that records image requests, so that tests can check
// which images were announced and with which base.
class BackgroundsTest : public FamiliesTest {
  protected:
    // Holds copies of the strings, because the views and pointers passed to the callback need not
    // outlive the call.
    struct Loaded {
        std::string source;
        std::string base;
        bool redraw;
    };
    // Static because the callback is a plain function that ignores its context pointer and so has
    // no fixture to write to.
    static inline std::vector<Loaded> loaded;
    static void load_image(void*, std::string_view source, const std::string* base, bool redraw) {
        // A missing base is recorded as text, which keeps a null pointer distinguishable from an
        // empty base.
        loaded.push_back({std::string(source), base != nullptr ? *base : "(none)", redraw});
    }
    // The lambda lets the table be a constant while load_image is set by name after the six
    // positional members. Apart from that callback, only the viewport entry is filled.
    static constexpr DocumentContainerOps kImageOps = [] {
        DocumentContainerOps ops{nullptr, nullptr, nullptr, viewport, nullptr, nullptr};
        ops.load_image = load_image;
        return ops;
    }();
    DocumentContainer images{nullptr, &kImageOps};

    // Must happen before create, since styling a document is what triggers the requests. The
    // framework builds a new fixture object for each test, so clearing the static list here keeps
    // requests from an earlier test out.
    BackgroundsTest() {
        options.container = &images;
        loaded.clear();
    }
};

// Gives a length a short text form: k and an index for a keyword, calc for a tree, otherwise the
// number and its unit. Units other than px and percent print as a question mark, so an em left
// unconverted shows up in the comparison.
std::string length_text(const CssLength& l) {
    if (l.is_predefined) return "k" + std::to_string(l.keyword_index());
    if (l.unit == css_unit::kCalc) return "calc";
    const char* unit = l.unit == css_unit::kPx ? "px" : l.unit == css_unit::kPercent ? "%" : "?";
    std::string number = std::to_string(l.value);
    // The text has six decimals, so 7.000000 is first cut to 7. and then to 7. The decimal point
    // stops the trimming, which is why 20 keeps its zero.
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number + unit;
}

// Lists the layer properties as labelled brackets with one entry per layer, so the string shows
// both the values and the length of each list. An image prints its kind followed by its url:
// 1a.png is a url image and 0 is none.
std::string layers_text(const ElementStyle& s) {
    std::string out;
    const auto add = [&out](std::string_view what, const std::string& text) {
        out += std::string(what) + "[" + text + "] ";
    };
    const auto join = [](const auto& list, auto item) {
        std::string text;
        // The comma goes in as soon as there is text before it, which relies on no item printing
        // as an empty string.
        for (const auto& entry : list) text += (text.empty() ? "" : ",") + item(entry);
        return text;
    };
    const auto number = [](uint32_t k) { return std::to_string(k); };
    add("x", join(s.background_position_x, length_text));
    add("y", join(s.background_position_y, length_text));
    add("size", join(s.background_size, [](const BackgroundSize& b) {
            return length_text(b.width) + " " + length_text(b.height);
        }));
    add("att", join(s.background_attachment, number));
    add("rep", join(s.background_repeat, number));
    add("clip", join(s.background_clip, number));
    add("orig", join(s.background_origin, number));
    add("img",
        join(s.background_image, [](const CssImage& i) { return std::to_string(i.kind) + i.url; }));
    // Removes the space that the last call of add left at the end.
    out.pop_back();
    return out;
}

// The initial lists have one layer each. K0 for the size is auto. The initial origin is 1,
// padding-box, while the initial clip is 0, so the two must not share a default.
constexpr std::string_view kDefaultLayers =
    "x[0%] y[0%] size[k0 k0] att[0] rep[0] clip[0] orig[1] img[0]";

TEST_F(BackgroundsTest, LayerListsFromDeclarationsInheritanceAndInitialValues) {
    // Lists keep the lengths they were declared with: two positions and two sizes stand next to a
    // single attachment, and nothing is repeated to match. The shorthand sets the lists together,
    // so two url layers give two entries everywhere. A single box keyword in a layer sets both
    // clip and origin: content-box gives 2 and 2 for the first layer.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", kDefaultLayers},
        {"background: none", kDefaultLayers},
        {"font-size: 10px; background-position: 2em 50%, right 5px; background-size: 3em auto, "
         "cover",
         "x[20px,100%] y[50%,5px] size[30px k0,k1 k1] att[0] rep[0] clip[0] orig[1] img[0]"},
        {"background: url(a.png) no-repeat fixed content-box, url(b.png)",
         "x[0%,0%] y[0%,0%] size[k0 k0,k0 k0] att[1,0] rep[3,0] clip[2,0] orig[2,1] "
         "img[1a.png,1b.png]"},
        {"background-repeat: repeat-x, repeat-y; background-clip: padding-box",
         "x[0%] y[0%] size[k0 k0] att[0] rep[1,2] clip[1] orig[1] img[0]"},
        {"background-origin: inherit; background-attachment: initial",
         "x[0%] y[0%] size[k0 k0] att[0] rep[0] clip[0] orig[2] img[0]"},
        {"background-size: inherit; background-position-x: unset",
         "x[0%] y[0%] size[7px k0] att[0] rep[0] clip[0] orig[1] img[0]"},
        {"background-repeat: sideways; background-size: -5px",
         kDefaultLayers},  // invalid: not declared
        {"background-image: inherit",
         "x[0%] y[0%] size[k0 k0] att[0] rep[0] clip[0] orig[1] img[1p.png]"},
    };
    for (const auto& [declared, expected] : cases) {
        // The parent's image, size, clip and origin differ from the defaults, so an unwanted
        // inheritance is visible. With an explicit inherit, only the named list is copied: the
        // size becomes 7px and the origin 2 while the rest stay initial. Its 20px font would also
        // reveal em lengths resolved against the wrong element, as 2em must give 20 and not 40.
        const std::string html =
            "<div style='background: url(p.png) 0 0 / 7px content-box; font-size: 20px'><p id=t "
            "style='" +
            std::string(declared) + "'></p></div>";
        const Document d = create(html);
        EXPECT_EQ(layers_text(style(d, "t")), expected) << declared;
    }
}

TEST_F(BackgroundsTest, TheBackgroundColour) {
    // The colour is not inherited, so no declaration, unset and an invalid value all give
    // transparent and not the parent's blue. Currentcolor takes the element's own green, and the
    // shorthand sets the colour too.
    const std::pair<std::string_view, WebColor> cases[] = {
        {"", kTransparent},
        {"background-color: currentcolor", testing_support::rgb(0, 128, 0)},
        {"background-color: inherit", testing_support::rgb(0, 0, 255)},
        {"background: red", testing_support::rgb(255, 0, 0)},
        {"background-color: 5px", kTransparent},
        {"background-color: unset", kTransparent},
    };
    for (const auto& [declared, expected] : cases) {
        const std::string html =
            "<div style='background-color: blue'><p id=t style='color: green; " +
            std::string(declared) + "'></p></div>";
        const Document d = create(html);
        EXPECT_EQ(style(d, "t").background_color, expected) << declared;
    }
}

TEST_F(BackgroundsTest, UrlLayersAreAnnouncedAndGradientStopsConverted) {
    const Document d = create(
        "<div id=t style='font-size: 10px; background-image: url(a.png), url(\"\"), url(c.png), "
        "none'></div>"
        "<div id=g style='font-size: 10px; background-image: linear-gradient(red 2em, blue 30%, "
        "green calc(10% + 5px),"
        " black)'></div>");
    // Four layers are declared but only two are requested: the second and the none layer stay
    // silent, and the gradient on the other div adds no request.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].source, "a.png");
    EXPECT_EQ(loaded[1].source, "c.png");
    // The base handed to the container must be the one stored in the style, so that both lead to
    // the same address when the source is relative.
    EXPECT_EQ(loaded[0].base, style(d, "t").background_image_baseurl);
    EXPECT_TRUE(loaded[0].redraw);
    // Layers that request nothing still keep their place in the list, because the other background
    // lists pair with it by index.
    ASSERT_EQ(style(d, "t").background_image.size(), 4u);
    const std::vector<CssImage>& layers = style(d, "g").background_image;
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].kind, 2);
    const std::vector<GradientStop>& stops = layers[0].gradient.stops;
    ASSERT_EQ(stops.size(), 4u);
    // The positions are optional, so they are checked before being dereferenced below.
    ASSERT_TRUE(stops[0].position && stops[1].position && stops[2].position);
    // Stop positions follow the usual rule for lengths: 2em at 10px becomes 20px, a percentage
    // stays, and a mix of both remains a calc. A stop without a position stays unset and is not
    // given a number here.
    EXPECT_EQ(length_text(*stops[0].position), "20px");
    EXPECT_EQ(length_text(*stops[1].position), "30%");
    EXPECT_EQ(length_text(*stops[2].position), "calc");
    EXPECT_FALSE(stops[3].position);
}

TEST_F(BackgroundsTest, TheListImageIsAnnouncedWithItsBase) {
    const Document d =
        create("<ul style='list-style-image: url(m.png)'><li id=t></li></ul><ol id=n></ol>");
    // The list and its item (which inherits the image) each announce it.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].source, "m.png");
    EXPECT_EQ(loaded[1].source, "m.png");
    // The item inherits the base along with the image, so the relative name still refers to where
    // it was declared.
    EXPECT_EQ(loaded[1].base, style(d, "t").list_style_image_baseurl);
    // The ordered list is a sibling and inherits nothing from the first one, which also explains
    // why there is no third request.
    EXPECT_TRUE(style(d, "n").list_style_image.empty());
}

}  // namespace
}  // namespace vireolay
