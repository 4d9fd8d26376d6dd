/*
 * Builds small SVG documents from markup, lays out or queries their text, and compares positions
 * with numbers derived from the test container's fixed font measures. A parameterised table covers
 * white space, pen movement, tspan nesting and anchoring, and the tests after it cover a container
 * without fonts, the bounds, the raw position attributes and the paint-property lookup. The lookup
 * tests hand in use expansions as plain entries, so they do not depend on any use element being
 * resolved. Elements are found by their id attribute, which is why nearly all markup here carries
 * ids.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "vireolay/render_tree/tests/layout_fixture.h"
#include "vireolay/svg_text/svg_text.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// The test container's fonts: 0.5 em per byte, ascent 0.8 em, height 1 em;
// the default size is 16 px.
struct ExpectedRun {
    const char* text;
    const char* element;  // id attribute of the run's element
    float x;
    // Top edge, not baseline: with the default font it is the baseline less 12.8, so text without
    // a y sits at -12.8.
    float y;
    // Counts the collapsed bytes, a leading space included: " B" is 16 wide at the default size.
    float width;
    float height;
};

// One row of the table: the markup and style sheet to build, and the runs expected from them in
// layout order.
struct LayoutCase {
    const char* name;
    const char* svg;  // inside <svg>; the text element is #t
    const char* css;
    std::vector<ExpectedRun> runs;  // empty: no layout

    // Found by GoogleTest through argument-dependent lookup; without it a failure would dump the
    // raw bytes of the struct.
    friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
};

// LayoutTest is a fixture already, so only the parameter interface is mixed in; TestWithParam
// would bring a second testing::Test base.
class SvgTextLayoutTest : public LayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

// Compares each run with its row and then the bounds with the union of the expected rectangles.
TEST_P(SvgTextLayoutTest, PlacesRuns) {
    const LayoutCase& c = GetParam();
    const Document d = build(std::string("<svg>") + c.svg + "</svg>", c.css);
    const std::optional<el_svg::SvgTextLayout> layout =
        el_svg::layout_text(d, context, {}, by_id(d, "t"));
    // Must return here, since the checks below dereference the layout.
    if (c.runs.empty()) {
        EXPECT_FALSE(layout.has_value());
        return;
    }
    ASSERT_TRUE(layout.has_value());
    // An ASSERT rather than an EXPECT, because the loop indexes the actual runs by the expected
    // count.
    ASSERT_EQ(layout->runs.size(), c.runs.size());
    // The union is built from the expected values, not from the layout's runs, so the bounds are
    // checked independently of them. The start values lie far outside every coordinate in the
    // table, so the first run replaces them.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        const el_svg::SvgTextRun& run = layout->runs[i];
        const ExpectedRun& want = c.runs[i];
        // Adds the run's index to any failure message from this pass of the loop.
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(run.text, want.text);
        // Tells a reopened parent from its tspan, which text and position alone might not do.
        EXPECT_EQ(run.element, by_id(d, want.element));
        EXPECT_FLOAT_EQ(run.x, want.x);
        EXPECT_FLOAT_EQ(run.y, want.y);
        EXPECT_FLOAT_EQ(run.width, want.width);
        EXPECT_FLOAT_EQ(run.height, want.height);
        left = std::min(left, want.x);
        top = std::min(top, want.y);
        right = std::max(right, want.x + want.width);
        bottom = std::max(bottom, want.y + want.height);
    }
    EXPECT_FLOAT_EQ(layout->bounds.x, left);
    EXPECT_FLOAT_EQ(layout->bounds.y, top);
    EXPECT_FLOAT_EQ(layout->bounds.width, right - left);
    EXPECT_FLOAT_EQ(layout->bounds.height, bottom - top);
}

// Some sums behind the rows. "A  B" collapses to 3 bytes, 3 * 8 = 24 wide, with its top at 20 -
// 12.8 = 7.2. A dx of 2em on a 20 px tspan is 40, added to the 8 that A took: 48. In anchor_middle
// five bytes at 20 px make 50, so both runs move left by 25, from 100 to 75 and from 130 to 105. A
// dy stays in force after its tspan closes, so in dy_accumulates C keeps the top edge of B. Text
// within the a element yields no run, and A and B around it share one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgTextLayoutTest,
    ::testing::Values(
        LayoutCase{"inner_spaces_collapse",
                   "<text id=t x=10 y=20>A  B</text>",
                   "",
                   {{"A B", "t", 10, 7.2f, 24, 16}}},
        LayoutCase{"leading_and_trailing_spaces_go",
                   "<text id=t>  A \n </text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16}}},
        LayoutCase{"tspan_shifts_and_parent_resumes",
                   "<text id=t>A<tspan id=s dx=5>B</tspan>C</text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16},
                    {"B", "s", 13, -12.8f, 8, 16},
                    {"C", "t", 21, -12.8f, 8, 16}}},
        LayoutCase{"empty_tspan_moves_the_pen",
                   "<text id=t>A<tspan x=50></tspan>B</text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16}, {"B", "t", 50, -12.8f, 8, 16}}},
        LayoutCase{"hidden_tspan_and_other_elements_skipped",
                   "<text id=t>A<tspan style='display:none' "
                   "x=90>X</tspan><a><tspan>Y</tspan>Z</a>B</text>",
                   "",
                   {{"AB", "t", 0, -12.8f, 16, 16}}},
        LayoutCase{"space_between_children_opens_the_later_one",
                   "<text id=t>A <tspan id=s>B</tspan></text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16}, {" B", "s", 8, -12.8f, 16, 16}}},
        LayoutCase{"nested_tspans_reopen_their_parents",
                   "<text id=t>A<tspan id=s>B<tspan id=u>C</tspan>D</tspan>E</text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16},
                    {"B", "s", 8, -12.8f, 8, 16},
                    {"C", "u", 16, -12.8f, 8, 16},
                    {"D", "s", 24, -12.8f, 8, 16},
                    {"E", "t", 32, -12.8f, 8, 16}}},
        LayoutCase{"dy_in_em_uses_the_font_size",
                   "<text id=t dy=1em>A</text>",
                   "",
                   {{"A", "t", 0, 3.2f, 8, 16}}},
        LayoutCase{"dy_in_em_after_a_point",
                   "<text id=t dy=1.em>A</text>",
                   "",
                   {{"A", "t", 0, 3.2f, 8, 16}}},
        LayoutCase{"dy_in_px", "<text id=t dy=1px>A</text>", "", {{"A", "t", 0, -11.8f, 8, 16}}},
        LayoutCase{"x_in_em_is_not_converted",
                   "<text id=t x=1em>A</text>",
                   "",
                   {{"A", "t", 1, -12.8f, 8, 16}}},
        LayoutCase{"dx_in_em_of_the_tspans_own_font",
                   "<text id=t>A<tspan id=s dx=2em style='font-size:20px'>B</tspan></text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16}, {"B", "s", 48, -16, 10, 20}}},
        LayoutCase{
            "dy_accumulates",
            "<text id=t y=10>A<tspan id=s dy=5>B</tspan>C</text>",
            "",
            {{"A", "t", 0, -2.8f, 8, 16}, {"B", "s", 8, 2.2f, 8, 16}, {"C", "t", 16, 2.2f, 8, 16}}},
        LayoutCase{"only_the_first_number_counts",
                   "<text id=t x='10 20 30' y='5,6'>A</text>",
                   "",
                   {{"A", "t", 10, -7.8f, 8, 16}}},
        LayoutCase{"malformed_numbers_count_as_zero",
                   "<text id=t x=zz dx=abc dy=''>A</text>",
                   "",
                   {{"A", "t", 0, -12.8f, 8, 16}}},
        LayoutCase{"anchor_middle",
                   "<text id=t x=100 style='text-anchor:middle;font-size:20px'>AAA<tspan "
                   "id=s>BB</tspan></text>",
                   "",
                   {{"AAA", "t", 75, -16, 30, 20}, {"BB", "s", 105, -16, 20, 20}}},
        LayoutCase{"anchor_end_spans_from_the_first_position_to_the_pen",
                   "<text id=t x=10>A<tspan id=s x=50>B</tspan></text>",
                   "text { text-anchor: end }",
                   {{"A", "t", -38, -12.8f, 8, 16}, {"B", "s", 2, -12.8f, 8, 16}}},
        LayoutCase{"anchor_attribute_inherited_in_any_case",
                   "<g text-anchor='End'><text id=t x=100>AB</text></g>",
                   "",
                   {{"AB", "t", 84, -12.8f, 16, 16}}},
        LayoutCase{"anchor_attribute_with_var",
                   "<g style='--a: middle'><text id=t x=100 text-anchor='var(--a)'>AB</text></g>",
                   "",
                   {{"AB", "t", 92, -12.8f, 16, 16}}},
        LayoutCase{"anchor_attribute_with_var_fallback",
                   "<text id=t x=100 text-anchor='var(--none, middle)'>AB</text>",
                   "",
                   {{"AB", "t", 92, -12.8f, 16, 16}}},
        LayoutCase{"anchor_attribute_with_unreplaceable_var_is_empty",
                   "<g text-anchor=end><text id=t x=100 text-anchor='var(--none)'>AB</text></g>",
                   "",
                   {{"AB", "t", 100, -12.8f, 16, 16}}},
        LayoutCase{
            "anchor_attribute_with_a_bad_fallback_is_empty",
            "<g text-anchor=end><text id=t x=100 text-anchor='var(--none, middle !)'>AB</text></g>",
            "",
            {{"AB", "t", 100, -12.8f, 16, 16}}},
        LayoutCase{"unknown_anchor_does_not_shift",
                   "<text id=t x=100 text-anchor='\"end\"'>AB</text>",
                   "",
                   {{"AB", "t", 100, -12.8f, 16, 16}}},
        LayoutCase{
            "only_whitespace_gives_no_layout", "<text id=t>  \n <tspan> </tspan></text>", "", {}},
        LayoutCase{
            "no_text_gives_no_layout", "<text id=t x=5><tspan dx=3></tspan></text>", "", {}}),
    testing_support::case_name<LayoutCase>);

// A style whose font is 0 makes layout_text skip the run, and with no runs left there is neither a
// layout nor a bounding rectangle.
TEST_F(LayoutTest, SvgTextWithoutAFontHasNoLayout) {
    // The container keeps only a pointer to its table, so the changed copy is static and outlives
    // the test body. Just font creation is taken out; the other operations stay as they were.
    static const DocumentContainerOps kNoFonts = [] {
        DocumentContainerOps ops = testing_support::TestContainer::kOps;
        ops.create_font = nullptr;
        return ops;
    }();
    // Has to come before build: the document is const afterwards, so the fonts its styles refer to
    // are settled by then.
    container.ops = &kNoFonts;
    const Document d = build("<svg><text id=t x=10>AB</text></svg>");
    EXPECT_FALSE(el_svg::layout_text(d, context, {}, by_id(d, "t")).has_value());
    EXPECT_FALSE(el_svg::text_bounds(d, by_id(d, "t"), context).has_value());
}

// AB runs from x 10 to 26 with its top at 20 - 12.8 = 7.2. C follows up to 34 on a baseline 4
// lower, so its bottom is at 11.2 + 16 = 27.2. The union is 24 wide and 20 high.
TEST_F(LayoutTest, SvgTextBoundsAreTheLayoutsBounds) {
    const Document d =
        build("<svg><text id=t x=10 y=20>AB<tspan dy=4>C</tspan></text><text id=e> </text></svg>");
    const std::optional<Rect> bounds = el_svg::text_bounds(d, by_id(d, "t"), context);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_FLOAT_EQ(bounds->x, 10);
    EXPECT_FLOAT_EQ(bounds->y, 7.2f);
    EXPECT_FLOAT_EQ(bounds->width, 24);
    EXPECT_FLOAT_EQ(bounds->height, 20);
    // Element e holds nothing but a space, which collapses away, so it has no bounds even though
    // it has a font.
    EXPECT_FALSE(el_svg::text_bounds(d, by_id(d, "e"), context).has_value());
}

// Values come back as written, units included; turning them into lengths is left to layout_text.
TEST_F(LayoutTest, SvgTextPositionAttributes) {
    const Document d = build("<svg><text id=t X=1 dy='2em'>A</text></svg>");
    const el_svg::TextPositionContext c = el_svg::read_position_attributes(d, by_id(d, "t"));
    EXPECT_EQ(c.element, by_id(d, "t"));
    // The text stays empty although the element contains "A", since only the gathering walk fills
    // it in.
    EXPECT_TRUE(c.text.empty());
    // The attribute is written X in the markup, yet the reader looks up exactly "x", so this also
    // relies on names being lower-cased when the document is built.
    EXPECT_EQ(c.x, std::optional<std::string>("1"));
    EXPECT_FALSE(c.y.has_value());
    EXPECT_FALSE(c.dx.has_value());
    EXPECT_EQ(c.dy, std::optional<std::string>("2em"));
    // The child is the text node "A", which is no element box and so returns before any attribute
    // is looked up.
    const ElementId text_node = d.at(by_id(d, "t")).children.front();
    const el_svg::TextPositionContext none = el_svg::read_position_attributes(d, text_node);
    EXPECT_FALSE(none.x || none.y || none.dx || none.dy);
}

// A use element shows #target; paint properties of what it shows inherit
// from the use element, not from the target's own parent.
TEST_F(LayoutTest, SvgPaintPropertiesInheritThroughUseExpansions) {
    const Document d = build(
        "<svg><defs text-anchor=middle><g id=target><text id=t x=100>AB</text></g></defs>"
        "<g text-anchor=end><use id=u></use></g></svg>");
    const StringId anchor = string_id::intern(*names, "text-anchor");
    const ElementId t = by_id(d, "t");
    // States that the group is shown by the use element. The search from t then goes to the group,
    // on to the use element and up to the g with "end"; without the entry it goes from the group
    // to defs and finds "middle".
    const std::vector<SvgUseEntry> through_use{{by_id(d, "target"), by_id(d, "u")}};
    EXPECT_EQ(svg_paint::property_text(d, options, through_use, t, anchor), "end");
    EXPECT_EQ(svg_paint::property_text(d, options, {}, t, anchor), "middle");
    const auto shown = el_svg::layout_text(d, context, through_use, t);
    ASSERT_TRUE(shown.has_value());
    // AB is 16 wide, so anchoring its end at 100 puts the left edge at 84; the stack given to
    // layout_text does reach the anchor lookup.
    EXPECT_FLOAT_EQ(shown->runs.front().x, 84);

    // An entry that names its own target ends, and the search goes on up
    // the tree.
    const std::vector<SvgUseEntry> looped{{t, t}, {by_id(d, "target"), by_id(d, "target")}};
    // At t the first entry matches and leads back to t, but it also closes itself and the entry
    // after it. The second visit to t therefore goes to its parent, and from there past the
    // group's own entry to defs, where "middle" is found. Without that closing the search would
    // circle at t for ever.
    EXPECT_EQ(svg_paint::property_text(d, options, looped, t, anchor), "middle");

    // Without inheritance only the element's own values count.
    EXPECT_TRUE(svg_paint::property_values(d, options, through_use, t, anchor, false).empty());
    // The use element has no text-anchor of its own, so with inheritance on the tokens come from
    // the g around it.
    const std::vector<ComponentValue> own =
        svg_paint::property_values(d, options, {}, by_id(d, "u"), anchor, true);
    // Guards the call to front() below.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front().text, "end");
}

// A presentation attribute's var() is substituted at most 32 levels deep:
// each fallback taken is one level more.
TEST_F(LayoutTest, SvgPaintVarNestingEndsAt32) {
    const StringId anchor = string_id::intern(*names, "text-anchor");
    // Tries both sides of the limit, so an error of one level either way fails the test.
    for (const int nesting : {32, 33}) {
        std::string value = "middle";
        // Wraps from the inside out: one pass gives var(--none, middle), and two give var(--none,
        // var(--none, middle)). The property --none is not defined, so each level has to take its
        // fallback.
        for (int k = 0; k < nesting; ++k) value = "var(--none, " + value + ")";
        const Document d = build("<svg><text id=t text-anchor='" + value + "'>A</text></svg>");
        // Beyond the limit the attribute counts as present but empty, so the lookup ends there
        // with an empty text and does not go on to the parent.
        EXPECT_EQ(svg_paint::property_text(d, options, {}, by_id(d, "t"), anchor),
                  nesting == 32 ? "middle" : "")
            << nesting;
    }
}

// The style attribute's value is returned before the presentation attribute is looked at, so "end"
// plays no part. property_text lower-cases the identifier, hence "middle" for "Middle".
TEST_F(LayoutTest, SvgPaintDeclaredRawValueBeatsTheAttribute) {
    const Document d =
        build("<svg><text id=t text-anchor=end style='text-anchor: Middle'>A</text></svg>");
    EXPECT_EQ(svg_paint::property_text(d, options, {}, by_id(d, "t"),
                                       string_id::intern(*names, "text-anchor")),
              "middle");
}

}  // namespace
}  // namespace vireolay
