/*
 * Checks the path from svg markup to the shapes and text runs a container receives. The fixture
 * builds a document, fills a walk state and calls draw_shape or draw_text directly, without the
 * surrounding tree walk. A recording container keeps what arrives, and the tests compare its
 * fields with expected numbers. Geometry is also tested on its own through build_geometry, which
 * appends to a path builder and needs no container.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vireolay/el_svg/walk.h"
#include "vireolay/html/strings.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;
using testing_support::TestContainer;

// A container that keeps what it is asked to draw.
struct Recorder {
    struct Text {
        std::string text;
        WebColor color;
        Rect box;
    };
    std::vector<ShapePath> shapes;
    std::vector<Text> texts;
    // Shapes and text runs both append here in call order, so an index lines up with shapes only
    // when no text was drawn.
    std::vector<SurfaceHandle> origins;

    static void draw_svg_shape(void* self, SurfaceHandle surface, const ShapePath& path) {
        auto* r = static_cast<Recorder*>(self);
        r->shapes.push_back(path);
        r->origins.push_back(surface);
    }
    static void paint_text(void* self, SurfaceHandle surface, std::string_view text, uint64_t,
                           WebColor color, float x, float y, float width, float height,
                           std::span<const float>) {
        auto* r = static_cast<Recorder*>(self);
        r->texts.push_back({std::string(text), color, {x, y, width, height}});
        r->origins.push_back(surface);
    }
    static DocumentContainerOps make_ops() {
        // The copy keeps the test container's other operations, and just the two drawing calls are
        // redirected to the recorder.
        DocumentContainerOps ops = TestContainer::kOps;
        ops.draw_svg_shape = draw_svg_shape;
        ops.paint_text = paint_text;
        return ops;
    }
};

class SvgShapeTest : public LayoutTest {
  protected:
    // Builds `markup` inside an svg and draws the element #e into a 200 × 100
    // viewport; the drawing lands in `recorder`.
    void draw(const std::string& markup, const std::string& css = "", int32_t use_depth = 0,
              int32_t budget = 0) {
        document = build("<svg>" + markup + "</svg>", css);
        // Recorder and state start afresh on each call, so one test can draw several times without
        // earlier output or leftover budget leaking in.
        recorder = Recorder{};
        state = SvgWalkState{};
        // Two different values, so a swapped or dropped origin would show up in the recorded
        // surface.
        state.origin = {7, 9};
        state.viewport = {0, 0, 200, 100};
        state.document = &document;
        state.options = &options;
        state.container = &drawing;
        // A use depth above zero makes the drawing count as part of a use expansion, where long
        // paths are charged to the budget.
        state.lookup.use_depth = use_depth;
        state.lookup.budget = budget;
        const ElementId e = by_id(document, "e");
        // Text has its own entry point; any other tag is handed to draw_shape. The tag is lowered
        // first, as the comparison is exact.
        if (html::ascii_lower(Document::tag_name(document, *options.names, e)) == "text") {
            el_svg::draw_text(state, e);
        } else {
            el_svg::draw_shape(state, e);
        }
    }
    // Returns the single recorded shape. On any other count it reports a failure and resizes the
    // list to one, so the caller can still read a default shape instead of indexing an empty
    // vector. The reference points into the recorder and is valid only until the next draw().
    const ShapePath& only_shape() {
        if (recorder.shapes.size() != 1) {
            ADD_FAILURE() << recorder.shapes.size() << " shapes drawn";
            recorder.shapes.resize(1);
        }
        return recorder.shapes[0];
    }

    Document document;
    Recorder recorder;
    const DocumentContainerOps recorder_ops = Recorder::make_ops();
    // Holds the addresses of the recorder and its operations, which is why draw() assigns new
    // contents to the recorder instead of creating another one.
    DocumentContainer drawing{&recorder, &recorder_ops};
    SvgWalkState state;
};

TEST_F(SvgShapeTest, GeometryOfEachShape) {
    struct Case {
        const char* markup;
        size_t verbs;  // appended
        std::vector<float> first_points;
    };
    // The first points show the resolved lengths. With x=1, width=10 and ry=3, the top edge runs
    // from 1 + 3 = 4 to 1 + 10 - 3 = 8. A circle starts at its right side, so cx=10 and r=5 give
    // 15. Horizontal percentages use the width of 200 and vertical ones the height of 100. An odd
    // trailing number in points is dropped, and a lone polygon point is not closed.
    const Case cases[] = {
        {"<rect id=e x=1 y=2 width=10 height=10 ry=3 />", 10, {4, 2, 8, 2}},  // rx takes ry
        {"<rect id=e width=10 height=10 rx=-2 />", 5, {0, 0, 10, 0}},         // negative: square
        {"<rect id=e width=10 height=10 rx=4 ry=-1 />", 10, {4, 0, 6, 0}},    // ry takes rx
        {"<rect id=e width=0 height=10 />", 0, {}},
        {"<rect id=e width=50% height=10 />", 5, {0, 0, 100, 0}},  // half the viewport width
        {"<rect id=e width=10 height=5px />", 5, {0, 0, 10, 0}},
        {"<circle id=e r=0 />", 0, {}},
        {"<circle id=e cx=10 cy=20 r=5 />", 6, {15, 20}},
        {"<ellipse id=e rx=5 ry=0 />", 0, {}},
        {"<ellipse id=e cx=50% rx=5 ry=2 />", 6, {105, 0}},
        {"<line id=e x1=1 y1=2 x2=3 y2=50% />", 2, {1, 2, 3, 50}},
        {"<line id=e />", 2, {0, 0, 0, 0}},
        {"<polyline id=e points='1 2 3 4 5' />", 2, {1, 2, 3, 4}},
        {"<polygon id=e points='1 2' />", 1, {1, 2}},
        {"<polygon id=e points='1,2 3,4' />", 3, {1, 2, 3, 4}},
        {"<path id=e d='M1 2 L3 4' />", 2, {1, 2, 3, 4}},
        {"<path id=e />", 0, {}},
    };
    // The normalised diagonal, the square root of half the sum of the squared sides: for 200 by
    // 100 that is sqrt(25000), about 158.1.
    const float bd = std::sqrt((200.0f * 200 + 100 * 100) * 0.5f);
    for (const Case& c : cases) {
        document = build(std::string("<svg>") + c.markup + "</svg>");
        const ElementId e = by_id(document, "e");
        PathBuilder path;
        const std::string tag = html::ascii_lower(Document::tag_name(document, *options.names, e));
        // The result says whether the tag is a shape, not whether anything was appended: a
        // rectangle of zero width returns true with no verbs, while a g returns false.
        ASSERT_TRUE(el_svg::build_geometry(document, e, tag, 200, 100, bd, path)) << c.markup;
        EXPECT_EQ(path.verbs.size(), c.verbs) << c.markup;
        // Stops the test before the loop could read past the end. Only the leading points are
        // compared, since the curve points of round corners follow them.
        ASSERT_GE(path.points.size(), c.first_points.size()) << c.markup;
        for (size_t i = 0; i < c.first_points.size(); ++i)
            EXPECT_FLOAT_EQ(path.points[i], c.first_points[i]) << c.markup;
    }
    // A polygon of four numbers closes; a circle's percentage radius is of
    // the normalised diagonal.
    document = build("<svg><polygon id=p points='1,2 3,4' /><circle id=c r=50% /><g id=g /></svg>");
    PathBuilder polygon;
    el_svg::build_geometry(document, by_id(document, "p"), "polygon", 200, 100, bd, polygon);
    EXPECT_EQ(polygon.verbs.back(), PathVerb::Close);
    PathBuilder circle;
    el_svg::build_geometry(document, by_id(document, "c"), "circle", 200, 100, bd, circle);
    // The centre defaults to 0, so the first x equals the radius: half of about 158.1, or 79.1.
    EXPECT_FLOAT_EQ(circle.points[0], bd / 2);
    PathBuilder group;
    EXPECT_FALSE(el_svg::build_geometry(document, by_id(document, "g"), "g", 200, 100, bd, group));
    EXPECT_TRUE(group.verbs.empty());
}

TEST_F(SvgShapeTest, FillAndStrokeDecideWhatIsDrawn) {
    // Three ways to reach the container with nothing: no paint at all, a stroke whose width is
    // zero, and a visible fill on empty geometry.
    draw("<rect id=e width=10 height=10 fill=none />");
    EXPECT_TRUE(recorder.shapes.empty());
    draw("<rect id=e width=10 height=10 fill=none stroke=red stroke-width=0 />");
    EXPECT_TRUE(recorder.shapes.empty());
    draw("<rect id=e width=0 height=10 fill=red />");
    EXPECT_TRUE(recorder.shapes.empty());

    // With no paint attributes the initial values apply: an opaque black fill and no stroke.
    draw("<rect id=e width=10 height=10 />");
    const ShapePath& plain = only_shape();
    EXPECT_TRUE(plain.fill);
    EXPECT_FALSE(plain.stroke);
    EXPECT_EQ(plain.fill_color, WebColor::rgba(0, 0, 0));
    EXPECT_EQ(plain.fill_paint, svg_paint_server::kSolid);
    EXPECT_EQ(recorder.origins[0].first, 7u);
    EXPECT_EQ(recorder.origins[0].second, 9u);

    draw(
        "<rect id=e width=10 height=10 fill=none stroke=blue stroke-width=3 stroke-linecap=ROUND "
        "stroke-linejoin=bevel stroke-miterlimit=9 stroke-dasharray='5 10 15' stroke-dashoffset=2 "
        "/>");
    const ShapePath& stroke = only_shape();
    EXPECT_FALSE(stroke.fill);
    EXPECT_TRUE(stroke.stroke);
    EXPECT_EQ(stroke.stroke_color, WebColor::rgba(0, 0, 255));
    EXPECT_FLOAT_EQ(stroke.stroke_width, 3);
    EXPECT_EQ(stroke.line_cap, 1u);
    EXPECT_EQ(stroke.line_join, 2u);
    EXPECT_FLOAT_EQ(stroke.miter_limit, 9);
    EXPECT_FLOAT_EQ(stroke.dash_offset, 2);
    // A dash list of odd length is repeated once so that dashes and gaps pair up: three entries
    // become six.
    EXPECT_EQ(stroke.dash, (std::vector<float>{5, 10, 15, 5, 10, 15}));
}

TEST_F(SvgShapeTest, StrokeDetails) {
    struct Case {
        const char* attributes;
        float width;
        uint32_t cap, join;
        std::vector<float> dash;
        bool even_odd;
    };
    // A negative width becomes 0 and an unknown cap falls back to 0. In the third dash list -1 is
    // clamped to 0 and the percentage is skipped, which leaves 4, 0, 2; that odd count is then
    // doubled.
    const Case cases[] = {
        {"", 1, 0, 0, {}, false},
        {"stroke-width=-4 stroke-linecap=square stroke-linejoin=round", 0, 2, 1, {}, false},
        {"stroke-width=2px stroke-linecap=bogus stroke-dasharray='4px, -1, 10% 2'",
         2,
         0,
         0,
         {4, 0, 2, 4, 0, 2},
         false},
        {"stroke-dasharray='3 4' fill-rule=EvenOdd", 1, 0, 0, {3, 4}, true},
    };
    for (const Case& c : cases) {
        draw(std::string("<rect id=e width=10 height=10 stroke=red ") + c.attributes + " />");
        const ShapePath& s = only_shape();
        EXPECT_FLOAT_EQ(s.stroke_width, c.width) << c.attributes;
        // The default black fill still brings the shape to the container when the stroke has no
        // width, so the stroke flag can be checked in that case too.
        EXPECT_EQ(s.stroke, c.width > 0) << c.attributes;
        EXPECT_EQ(s.line_cap, c.cap) << c.attributes;
        EXPECT_EQ(s.line_join, c.join) << c.attributes;
        EXPECT_EQ(s.dash, c.dash) << c.attributes;
        EXPECT_EQ(s.fill_rule, c.even_odd ? 1 : 0) << c.attributes;
    }
}

TEST_F(SvgShapeTest, OpacityScalesAlpha) {
    struct Case {
        const char* attributes;
        uint8_t fill_alpha, stroke_alpha;
    };
    // Opacities are clamped to 0 to 1 and multiply the colour's own alpha, rounded to the nearest
    // step. So 0.25 × 255 = 63.75 gives 64, and a half-transparent fill at half opacity gives 64
    // as well.
    const Case cases[] = {
        {"fill-opacity=0.5", 128, 255},
        {"fill-opacity=50% stroke-opacity=0.25", 128, 64},
        {"fill-opacity=3 stroke-opacity=-1", 255, 0},
        {"fill='rgba(0,0,0,0.5)' fill-opacity=0.5", 64, 255},
    };
    for (const Case& c : cases) {
        draw(std::string("<rect id=e width=10 height=10 stroke=red ") + c.attributes + " />");
        const ShapePath& s = only_shape();
        EXPECT_EQ(s.fill_color.alpha, c.fill_alpha) << c.attributes;
        EXPECT_EQ(s.stroke_color.alpha, c.stroke_alpha) << c.attributes;
    }
}

TEST_F(SvgShapeTest, GradientsOnlyWithoutAColour) {
    const std::string defs =
        "<linearGradient id=g><stop offset=0 stop-color=red /><stop offset=1 stop-color=lime "
        "/></linearGradient>";
    // A colour after the reference wins: no paint server.
    draw(defs + "<rect id=e width=10 height=10 fill='url(#g) red' />");
    EXPECT_EQ(only_shape().fill_paint, svg_paint_server::kSolid);
    EXPECT_EQ(only_shape().fill_color, WebColor::rgba(255, 0, 0));

    // The rectangle spans x = 10 to 110, and the gradient's default ends follow that box. The fill
    // opacity of 0.5 has to reach the stops too, which is why their alpha is 128.
    draw(defs + "<rect id=e x=10 width=100 height=10 fill='url(#g)' fill-opacity=0.5 />");
    const ShapePath& g = only_shape();
    EXPECT_TRUE(g.fill);
    EXPECT_EQ(g.fill_paint, svg_paint_server::kLinear);
    EXPECT_FLOAT_EQ(g.fill_geometry[0], 10);   // x1 at the box's left
    EXPECT_FLOAT_EQ(g.fill_geometry[2], 110);  // x2 at its right
    ASSERT_EQ(g.fill_stops.size(), 2u);
    EXPECT_EQ(g.fill_stops[1].color, WebColor::rgba(0, 255, 0, 128));
    EXPECT_EQ(g.fill_color, WebColor::rgba(0, 255, 0, 128));  // the last stop's colour

    // A stroke gradient needs the reference on the stroke itself.
    draw(defs +
         "<radialGradient id=r><stop stop-color=blue /></radialGradient>"
         "<rect id=e width=10 height=10 fill=none stroke='url(#r)' />");
    EXPECT_EQ(only_shape().stroke_paint, svg_paint_server::kRadial);
    EXPECT_TRUE(only_shape().stroke);
    // A reference that resolves to nothing and has no colour after it leaves the stroke unpainted.
    // With fill=none there is then no shape to draw.
    draw(defs + "<rect id=e width=10 height=10 fill=none stroke='url(#missing)' />");
    EXPECT_TRUE(recorder.shapes.empty());
}

TEST_F(SvgShapeTest, PathsInsideUseExpansionsCostTheirLength) {
    std::string d = "M0 0";
    for (int i = 0; i < 200; ++i) d += " L" + std::to_string(i) + " 1";  // 402 coordinates: cost 1
    // A budget that exactly covers the cost still draws and ends at 0. One step less draws
    // nothing, and a budget that is already negative is set to 0 rather than lowered further.
    draw("<path id=e d='" + d + "' />", "", 1, 1);
    EXPECT_EQ(recorder.shapes.size(), 1u);
    EXPECT_EQ(state.lookup.budget, 0);
    draw("<path id=e d='" + d + "' />", "", 1, 0);
    EXPECT_TRUE(recorder.shapes.empty());
    draw("<path id=e d='" + d + "' />", "", 1, -5);
    EXPECT_TRUE(recorder.shapes.empty());
    EXPECT_EQ(state.lookup.budget, 0);
    // Outside expansions nothing is charged.
    draw("<path id=e d='" + d + "' />", "", 0, 0);
    EXPECT_EQ(recorder.shapes.size(), 1u);
}

TEST_F(SvgShapeTest, QuadraticSegmentsReachTheContainerAsCubics) {
    draw("<path id=e d='M0 0 Q 3 3 6 0 Z' />");
    const ShapePath& s = only_shape();
    EXPECT_EQ(s.verbs,
              (std::vector<uint8_t>{path_verb::kMove, path_verb::kCubic, path_verb::kClose}));
    // Each cubic control point lies two thirds of the way from an end point to the quadratic
    // control point (3, 3). From (0, 0) that is (2, 2), and from (6, 0) it is (4, 2).
    const std::vector<float> want = {0, 0, 2, 2, 4, 2, 6, 0};
    ASSERT_EQ(s.points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(s.points[i], want[i]) << i;
}

TEST_F(SvgShapeTest, TextRunsInTheirFillColours) {
    // Each run takes the fill of its own element, so the tspan's red overrides the none it would
    // inherit, and only B is painted.
    draw("<text id=e x=10 y=20 fill=none>A<tspan fill=red>B</tspan></text>");
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0].text, "B");
    EXPECT_EQ(recorder.texts[0].color, WebColor::rgba(255, 0, 0));
    draw("<text id=e fill=none>A</text>");
    EXPECT_TRUE(recorder.texts.empty());
    draw("<text id=e x=10 y=20 fill-opacity=0.5>AB</text>");
    ASSERT_EQ(recorder.texts.size(), 1u);
    // Fill opacity applies to text as it does to shapes: black at 0.5 gets alpha 128.
    EXPECT_EQ(recorder.texts[0].color, WebColor::rgba(0, 0, 0, 128));
    EXPECT_FLOAT_EQ(recorder.texts[0].box.x, 10);
    EXPECT_FLOAT_EQ(recorder.texts[0].box.width, 16);  // two glyphs of half of 16 px
    // Text reaches the container through paint_text alone and leaves no outlines among the shapes.
    EXPECT_TRUE(recorder.shapes.empty());
}

}  // namespace
}  // namespace vireolay
