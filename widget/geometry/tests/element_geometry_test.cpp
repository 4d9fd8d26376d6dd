/*
 * Lays out small HTML documents and checks the rectangles, edges and offsets that the geometry
 * functions read back from them. A test hands markup to the fixture, which prepends a fixed style
 * sheet, builds the tree and runs layout; the test then looks elements up by id and compares the
 * answers with numbers worked out by hand. Layout has to run before a query, and both use the
 * fixture's one context. SVG shapes go through a table of cases, while box transforms, box models,
 * pointer events, offset parents and scroll extents have tests of their own.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/tests/layout_fixture.h"
#include "widget/geometry/element_geometry.h"

namespace geometry {
namespace {

using vireolay::Rect;

class GeometryTest : public vireolay::testing_support::LayoutTest {
  protected:
    // The shared table is copied into a member because one entry is replaced. The container keeps
    // the address of that copy, so the copy has to live as long as the container is in use.
    GeometryTest() {
        ops = vireolay::testing_support::TestContainer::kOps;
        // Text is cut by split_words, so line breaks in these tests do not depend on what the
        // stock container does with text.
        ops.split_text = [](void*, std::string_view text, void* sink_context,
                            vireolay::TextPieceSink sink) {
            vireolay::split_words(text, sink_context, sink);
        };
        container.ops = &ops;
    }
    // The fixed sheet takes away the body margin and sets text lines of div, p and span to 10px,
    // which lets the tests state positions as plain sums. The test's own rules are appended after
    // it, so at equal specificity they win.
    Document laid_out(const std::string& html, std::string_view css = "") {
        Document d = build(
            html,
            std::string("body{margin:0}div,p,span{font-size:10px;line-height:10px}").append(css));
        vireolay::render_layout::layout_document(d, context);
        return d;
    }
    ElementRect rect_of(const Document& d, std::string_view id) {
        return element_rect(d, context, by_id(d, id));
    }
    vireolay::DocumentContainerOps ops;
};

// Stricter than ==, since it compares the stored bits: 0.0f and -0.0f are equal as numbers but
// differ here, and a NaN matches an identical NaN. Use it where a value must come through
// untouched, and expect_rect where arithmetic may round.
bool same_bits(const ElementRect& a, const ElementRect& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.width) == std::bit_cast<uint32_t>(b.width) &&
           std::bit_cast<uint32_t>(a.height) == std::bit_cast<uint32_t>(b.height);
}

void expect_rect(const ElementRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

// The first div takes 30px and the 5px margin follows, so the box starts at y = 35. Its width is 2
// + 3 + 50 + 3 + 2 = 60 and its height 2 + 3 + 20 + 3 + 2 = 30; the margin moves the rectangle but
// is not part of it.
TEST_F(GeometryTest, BoxWithoutFragmentsIsItsBorderBox) {
    const Document d = laid_out(
        "<div style='height:30px'></div>"
        "<div id=a style='margin:5px;padding:3px;border:2px solid;width:50px;height:20px'></div>");
    const Rect border = border_box(d, "a");
    const ElementRect r = rect_of(d, "a");
    expect_rect(r, border.x, border.y, border.width, border.height);
    expect_rect(r, 5, 35, 60, 30);
}

TEST_F(GeometryTest, InlineBoxIsTheUnionOfItsLineFragments) {
    const Document d =
        laid_out("<div style='width:60px'><span id=s>aaaa bbbb cccc dddd</span></div>");
    // The 60px parent forces the span onto several lines. The size check below must be an ASSERT,
    // because front() on an empty vector is undefined.
    const std::vector<ElementRect> fragments = fragment_rects(d, context, by_id(d, "s"));
    ASSERT_GE(fragments.size(), 2u);
    // Starting from 0 works because the content lies at or right of and below the origin. The loop
    // rebuilds the right and bottom edges of the union independently of element_rect.
    float right = 0, bottom = 0;
    for (const ElementRect& f : fragments) {
        EXPECT_TRUE(f.width > 0 || f.height > 0);
        right = std::max(right, f.x + f.width);
        bottom = std::max(bottom, f.y + f.height);
    }
    const ElementRect r = rect_of(d, "s");
    EXPECT_FLOAT_EQ(r.x + r.width, right);
    EXPECT_FLOAT_EQ(r.y + r.height, bottom);
    EXPECT_FLOAT_EQ(r.y, fragments.front().y);
    // A block has no fragments.
    EXPECT_TRUE(fragment_rects(d, context, d.at(by_id(d, "s")).parent.value()).empty());
}

// Element b is hidden through its parent, not by a style of its own, and must give the same answer
// as a. The bit comparison also demands positive zeros.
TEST_F(GeometryTest, ElementWithoutBoxIsAllZero) {
    const Document d = laid_out("<div id=a style='display:none'><p id=b>x</p></div>");
    EXPECT_TRUE(same_bits(rect_of(d, "a"), ElementRect{}));
    EXPECT_TRUE(same_bits(rect_of(d, "b"), ElementRect{}));
    EXPECT_TRUE(fragment_rects(d, context, by_id(d, "b")).empty());
}

struct SvgCase {
    const char* name;
    std::string svg_attributes;  // on a 200 x 200 svg root at (0, 0)
    std::string content;
    ElementRect expected;  // of #t
};

// Joins the layout fixture to gtest's parameter interface, so that a table entry gets a freshly
// built fixture and can call laid_out and rect_of.
class SvgRectTest : public GeometryTest, public ::testing::WithParamInterface<SvgCase> {};

TEST_P(SvgRectTest, ShapeBoundsThroughTransformsAndViewBox) {
    const SvgCase& c = GetParam();
    const Document d = laid_out(
        "<svg id=root width=200 height=200 " + c.svg_attributes + ">" + c.content + "</svg>",
        "svg{display:block}");
    // The root is checked first: the expected shape rectangles assume a 200 x 200 viewport at the
    // origin, and a misplaced root would otherwise look like a wrong shape transform.
    const ElementRect root = rect_of(d, "root");
    expect_rect(root, 0, 0, 200, 200);
    const ElementRect r = rect_of(d, "t");
    expect_rect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
}

// With viewBox 100 x 50 the axis scales are 200/100 = 2 and 200/50 = 4. The default takes the
// smaller: content is 100 high, 50 is left above it, and y = 10 lands at 50 + 20 = 70. Slice takes
// 4, making it 400 wide, and xMax puts its left edge at 200 - 400 = -200. None uses both, so (10,
// 10) becomes (20, 40). In the group case x = 10 doubles to 20 and then moves to 120. Rotation by
// 90 degrees maps (x, y) to (-y, x), so y from 20 to 60 becomes x from -60 to -20.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgRectTest,
    ::testing::Values(
        SvgCase{"NoViewBox", "", "<rect id=t x=10 y=20 width=30 height=40 />", {10, 20, 30, 40}},
        SvgCase{"MeetCentresVertically",
                "viewBox='0 0 100 50'",
                "<rect id=t x=10 y=10 width=20 height=10 />",
                {20, 70, 40, 20}},
        SvgCase{"SliceAlignsRightAndTop",
                "viewBox='0 0 100 50' preserveAspectRatio='xMaxYMin slice'",
                "<rect id=t x=0 y=0 width=100 height=50 />",
                {-200, 0, 400, 200}},
        SvgCase{"NoneStretches",
                "viewBox='0 0 100 50' preserveAspectRatio='none'",
                "<rect id=t x=10 y=10 width=20 height=10 />",
                {20, 40, 40, 40}},
        SvgCase{"ViewBoxOffset",
                "viewBox='10 10 200 200'",
                "<rect id=t x=10 y=10 width=20 height=10 />",
                {0, 0, 20, 10}},
        SvgCase{"ThreeNumbersIgnored",
                "viewBox='0 0 100'",
                "<rect id=t x=10 y=10 width=20 height=10 />",
                {10, 10, 20, 10}},
        SvgCase{"ZeroWidthViewBoxIgnored",
                "viewBox='0 0 0 50'",
                "<rect id=t x=10 y=10 width=20 height=10 />",
                {10, 10, 20, 10}},
        SvgCase{"GroupTransformsApplyAfterOwn",
                "",
                "<g transform='translate(100,0)'><rect id=t transform='scale(2)' x=10 y=10 "
                "width=20 height=10 "
                "/></g>",
                {120, 20, 40, 20}},
        SvgCase{"RotatedGroupBounds",
                "",
                "<g transform='rotate(90)'><rect id=t x=10 y=20 width=30 height=40 /></g>",
                {-60, 10, 40, 30}},
        SvgCase{"CircleCurveBounds", "", "<circle id=t cx=50 cy=60 r=10 />", {40, 50, 20, 20}},
        SvgCase{"LineBounds", "", "<line id=t x1=10 y1=90 x2=70 y2=30 />", {10, 30, 60, 60}},
        SvgCase{"ZeroWidthRectHasNoGeometry",
                "",
                "<rect id=t x=10 y=10 width=0 height=10 />",
                {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<SvgCase>& info) { return std::string(info.param.name); });

TEST_F(GeometryTest, BoxTransformsMapTheRectangle) {
    const Document d = laid_out(
        "<div id=outer style='transform:translate(10px,5px)'>"
        "<div id=inner style='width:20px;height:10px;transform:scale(2)'></div></div>"
        "<div id=plain style='width:20px;height:10px'></div>");
    // element_rect leaves box transforms out, so the inner box still reads as its laid-out 20 x
    // 10. The scaled corners would be (-10, -5) and (30, 15), and the outer shift of (10, 5)
    // brings them to (0, 0) and (40, 20).
    const ElementRect inner = rect_of(d, "inner");
    expect_rect(inner, 0, 0, 20, 10);
    // scale(2) about the centre (10, 5), then the outer translation.
    expect_rect(transformed_rect(d, context, by_id(d, "inner")), 0, 0, 40, 20);
    // These fractions are exact in binary. With no transform on the element or its ancestors the
    // rectangle has to come back bit for bit, without a detour through rounding arithmetic.
    const ElementRect input{1.25f, 2.5f, 3.75f, 4.125f};
    const ElementRect same = apply_box_transforms(d, context, by_id(d, "plain"), input);
    EXPECT_TRUE(same_bits(same, input));
}

TEST_F(GeometryTest, SvgShapeIgnoresTheCssTransformsOfItsRoot) {
    const Document d = laid_out(
        "<div style='transform:translate(50px,0)'><svg id=root width=100 height=100>"
        "<rect id=t x=10 y=10 width=20 height=10 /></svg></div>",
        "svg{display:block}");
    // For a shape inside an svg, transformed_rect must equal element_rect exactly, even though the
    // same call on the svg root includes the ancestor's 50px shift.
    const ElementRect r = rect_of(d, "t");
    EXPECT_TRUE(same_bits(transformed_rect(d, context, by_id(d, "t")), r));
    const ElementRect root = transformed_rect(d, context, by_id(d, "root"));
    expect_rect(root, 50, 0, 100, 100);
}

TEST_F(GeometryTest, BoxModelReordersEdges) {
    const Document d = laid_out(
        "<div id=a style='margin:1px 2px 3px 4px;padding:5px 6px 7px 8px;border-style:solid;"
        "border-width:9px 10px 11px 12px;width:30px;height:20px'></div><div "
        "style='height:1px'></div><div id=gone style='display:none'></div>");
    // The arrays run top, right, bottom, left, as in the CSS shorthand. Twelve different edge
    // values make a swapped side or a mixed-up array show. Width and height are those of the
    // content box, without padding or border.
    const BoxModel m = box_model(d, context, by_id(d, "a"));
    EXPECT_EQ(m.present, 1u);
    EXPECT_EQ((std::vector<float>{m.margin[0], m.margin[1], m.margin[2], m.margin[3]}),
              (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ((std::vector<float>{m.padding[0], m.padding[1], m.padding[2], m.padding[3]}),
              (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ((std::vector<float>{m.border[0], m.border[1], m.border[2], m.border[3]}),
              (std::vector<float>{9, 10, 11, 12}));
    EXPECT_FLOAT_EQ(m.width, 30);
    EXPECT_FLOAT_EQ(m.height, 20);
    // An element that is not displayed still counts as present; its measures are zero. Callers
    // cannot use present to tell whether there is a box.
    const BoxModel gone = box_model(d, context, by_id(d, "gone"));
    EXPECT_EQ(gone.present, 1u);
    EXPECT_EQ(gone.margin[0], 0);
    EXPECT_EQ(gone.width, 0);
}

// Covers a keyword with spaces around it, a child with no declaration, and unset, which acts as
// inherit because the property is inherited. The initial keyword breaks the chain and gives auto
// although the parent says none.
TEST_F(GeometryTest, PointerEventsInheritsThroughTheChain) {
    const Document d = laid_out(
        "<div id=none style='pointer-events:none'>"
        "<div id=inherit style='pointer-events: inherit '><p id=inner>x</p></div>"
        "<div id=initial style='pointer-events:initial'></div>"
        "<div id=unset style='pointer-events:unset'></div></div>"
        "<div id=free></div>");
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {{"none", "none"},    {"inherit", "none"}, {"inner", "none"},
                 {"initial", "auto"}, {"unset", "none"},   {"free", "auto"}};
    for (const auto& c : cases) {
        EXPECT_EQ(pointer_events(d, *names, by_id(d, c.id)), c.expected) << c.id;
    }
}

TEST_F(GeometryTest, OffsetMetricsAgainstTheOffsetParent) {
    const Document d = laid_out(
        "<div id=rel data-mwid=7 "
        "style='position:relative;left:3px;margin-left:10px;padding:4px;border:2px solid'>"
        "<div id=child style='margin-left:5.4px;height:10px'></div>"
        "<div id=abs "
        "style='position:absolute;left:1.5px;top:2.5px;width:5px;height:5px'></div></div>"
        "<table style='border-spacing:0'><tr><td id=cell style='padding:6px'><div id=in_cell "
        "style='height:5px'>"
        "</div></td></tr></table>"
        "<div id=fixed style='position:fixed;left:2.25px;top:3.5px;width:5px;height:5px'></div>"
        "<div id=plain style='margin-left:7px;height:5px'></div>");
    // Takes the render item of the element, unlike most helpers here, which are given the
    // element's own id.
    const auto metrics = [&](std::string_view id) {
        return offset_metrics(d, context, item_of(d, id));
    };

    // Offsets count from the padding edge of the offset parent, so its 2px border adds nothing: 4
    // + 5.4 = 9.4 becomes 9. The parent is reported because it carries data-mwid.
    const OffsetMetrics child = metrics("child");
    EXPECT_EQ(child.left, 9);  // 4 padding + 5.4 margin, rounded
    EXPECT_EQ(child.top, 4);
    EXPECT_EQ(child.parent, by_id(d, "rel"));

    const OffsetMetrics abs = metrics("abs");
    EXPECT_EQ(abs.left, 2);  // 1.5 and 2.5 from the padding edge, halves away from zero
    EXPECT_EQ(abs.top, 3);

    // A table cell serves as offset parent without being positioned, which is why the answer is
    // its 6px padding and not a distance from the body.
    const OffsetMetrics in_cell = metrics("in_cell");
    EXPECT_EQ(in_cell.left, 6);
    EXPECT_EQ(in_cell.top, 6);
    EXPECT_FALSE(in_cell.parent.has_value());  // the cell has no node id

    // A fixed box keeps its fractions; rounding as in the cases above would turn 2.25 into 2 and
    // 3.5 into 4.
    const OffsetMetrics fixed = metrics("fixed");
    EXPECT_DOUBLE_EQ(fixed.left, 2.25);
    EXPECT_DOUBLE_EQ(fixed.top, 3.5);
    EXPECT_FALSE(fixed.parent.has_value());

    // A plain body ends the search without counting as an offset parent.
    const OffsetMetrics plain = metrics("plain");
    EXPECT_EQ(plain.left, 7);
    EXPECT_FALSE(plain.parent.has_value());
}

TEST_F(GeometryTest, ScrollExtentReachesVisibleDescendants) {
    const Document d = laid_out(
        "<div id=box style='overflow:hidden;width:50px;height:50px'>"
        "<div style='width:80px;height:20px;margin-bottom:15px'>"
        "<div style='position:relative;left:100px;width:10px;height:10px'></div></div>"
        "<div style='overflow:hidden;width:20px;height:10px'><div "
        "style='width:300px;height:400px'></div></div>"
        "<div style='display:none;width:900px'></div></div>");
    // Right and bottom are running maxima that the caller seeds: the call raises them but does not
    // lower them. They are therefore reset between calls, and the 500 passed in last survives an
    // extent of 110. The 900px child adds nothing because it is not displayed.
    const vireolay::RenderItemId box = item_of(d, "box");
    float right = 0, bottom = 0;
    scroll_extent(d, context, box, right, bottom, true);
    // The relative grandchild reaches 110; the clipped subtree stays at its own 20 x 10.
    EXPECT_FLOAT_EQ(right, 110);
    EXPECT_FLOAT_EQ(bottom, 20 + 15 + 10 + 0);
    right = 0;
    bottom = 0;
    scroll_extent(d, context, box, right, bottom, false);
    EXPECT_FLOAT_EQ(bottom, 45);
    right = 500;
    scroll_extent(d, context, box, right, bottom, false);
    EXPECT_FLOAT_EQ(right, 500);
}

TEST_F(GeometryTest, NearestNodeElementWalksUp) {
    const Document d = laid_out(
        "<div id=outer data-mwid=12 style='height:10px'><p id=inner>text</p></div><div "
        "id=none></div>");
    // Seeded with ones so that an untouched rectangle would fail the check. The walk stops at the
    // first element carrying data-mwid, and the rectangle is that of the element found, not of the
    // one asked about.
    ElementRect rect{1, 1, 1, 1};
    EXPECT_EQ(nearest_node_element(d, context, by_id(d, "inner"), &rect), by_id(d, "outer"));
    expect_rect(rect, 0, 0, rect.width, 10);
    EXPECT_EQ(nearest_node_element(d, context, by_id(d, "none")), std::nullopt);
    EXPECT_EQ(nearest_node_element(d, context, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace geometry
