/*
 * Checks which backgrounds are painted, in what order, and over which rectangles, by laying out
 * tiny documents and comparing the container calls that drawing them produces. Many tests go from
 * a CSS string through box_calls to a list of strings, one per call, so an expected value is the
 * exact text of a call or a chosen part of it. Others ask the paint functions directly for a style
 * source, a layer's geometry or an average colour. Image sizes come from the fixture's
 * container_data, which a test fills before it draws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/background.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

class BackgroundTest : public PaintTest {
  protected:
    // The calls of drawing #a, a 100 × 50 box at the origin with `css`.
    Calls box_calls(const std::string& css, float width = 100, float height = 50) {
        // The caller's css comes after the width and height, so a declaration in it can override
        // them. Padding and borders grow the box beyond the given size: 200 wide with 10px of
        // padding gives a 220 wide border box.
        Document d = laid_out("<div id=a></div>", "#a{width:" + testing_support::num(width) +
                                                      "px;height:" + testing_support::num(height) +
                                                      "px;" + css + "}");
        return draw(d, "a");
    }
};

// Results are compared by address: the function hands back a pointer to the style inside the same
// document, or null when the element paints no background. A body background taken over by the
// root must give null for the body, or it would be painted twice.
TEST_F(BackgroundTest, BodyBackgroundGoesToTheRootUnlessTheRootHasItsOwn) {
    {
        Document d = laid_out("", "body{background:#00ff00;height:10px}");
        const ElementId body = d.at(*d.root).children.back();
        EXPECT_EQ(paint::background_source(d, *d.root), &*d.at(body).style);
        EXPECT_EQ(paint::background_source(d, body), nullptr);
    }
    {
        Document d = laid_out("", "html{background:#ff0000}body{background:#00ff00;height:10px}");
        const ElementId body = d.at(*d.root).children.back();
        EXPECT_EQ(paint::background_source(d, *d.root), &*d.at(*d.root).style);
        EXPECT_EQ(paint::background_source(d, body), &*d.at(body).style);
    }
    {
        Document d = laid_out("<div id=a></div>", "");
        EXPECT_EQ(paint::background_source(d, *d.root), nullptr);
        EXPECT_EQ(paint::background_source(d, by_id(d, "a")), nullptr);
    }
}

TEST_F(BackgroundTest, LayersPaintColourFirstThenTheLastImageUp) {
    // CSS lists the topmost image first, so painting runs through the list backwards: c, b, then
    // a, with the colour beneath them all.
    const Calls calls =
        box_calls("background-image:url(a.png),url(b.png),url(c.png);background-color:#010203");
    // A fatal check, because the lines after it index four entries.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].starts_with("color #010203ff"));
    EXPECT_TRUE(calls[1].starts_with("image c.png"));
    EXPECT_TRUE(calls[2].starts_with("image b.png"));
    EXPECT_TRUE(calls[3].starts_with("image a.png"));
}

// One table row, shared by several tests that read `call` differently: the whole call in
// LayerGeometry, only its tail from " opaque" in ImageLayersKnowTheSidesThatHideThem, and the text
// before " |" in GradientFills.
struct LayerCase {
    const char* name;
    const char* css;
    const char* call;
};

TEST_F(BackgroundTest, LayerGeometry) {
    // With a 100 × 50 image in a 200 × 200 box, cover takes the larger of the scales 2 and 4 and
    // gives 400 × 200, while contain takes 2 and gives 200 × 100. A position of 100% uses the
    // space left over: 200 - 100 = 100 across and 200 - 50 = 150 down. The name none.png is not
    // registered, so that case has no natural size to work from.
    container_data.images["i.png"] = {100, 50};
    const LayerCase cases[] = {
        {"own size at the top left", "background:url(i.png) no-repeat",
         "image i.png border 0,0 200x200 clip 0,0 200x200 image 0,0 100x50 repeat 3"},
        {"cover", "background:url(i.png);background-size:cover",
         "image i.png border 0,0 200x200 clip 0,0 200x200 image 0,0 400x200"},
        {"contain", "background:url(i.png);background-size:contain",
         "image i.png border 0,0 200x200 clip 0,0 200x200 image 0,0 200x100"},
        {"explicit width keeps the ratio", "background:url(i.png);background-size:50px",
         "image i.png border 0,0 200x200 clip 0,0 200x200 image 0,0 50x25"},
        {"explicit height keeps the ratio", "background:url(i.png);background-size:auto 10px",
         "image i.png border 0,0 200x200 clip 0,0 200x200 image 0,0 20x10"},
        {"100% 100% puts the corner on the corner", "background:url(i.png) 100% 100%",
         "image i.png border 0,0 200x200 clip 0,0 200x200 image 100,150 100x50"},
        {"origin and clip by box",
         "padding:10px;background:url(i.png);background-origin:content-box;"
         "background-clip:padding-box",
         "image i.png border 0,0 220x220 clip 0,0 220x220 image 10,10 100x50"},
        {"unknown image fills the origin box", "background:url(none.png)",
         "image none.png border 0,0 200x200 clip 0,0 200x200 image 0,0 200x200"},
    };
    for (const LayerCase& c : cases) {
        const Calls calls = box_calls(c.css, 200, 200);
        // One call also shows that no colour call is made when the css sets no background colour.
        // A wrong count ends the whole test, so the later cases do not run.
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0], c.call) << c.name;
    }
}

// An image layer knows the sides of its box's border that hide what lies
// under them: solid and opaque, drawn by the box itself.
TEST_F(BackgroundTest, ImageLayersKnowTheSidesThatHideThem) {
    container_data.images["i.png"] = {10, 10};
    // The four numbers are border widths in the order left, top, right, bottom, as the left-only
    // case (3 0 0 0) and the transparent top (4 0 4 4) show. A side that does not hide the image
    // counts as 0, and when no side does the suffix is absent altogether.
    const LayerCase cases[] = {
        {"four solid sides", "border:4px solid #000", " opaque 4 4 4 4"},
        {"a translucent colour", "border:4px solid rgba(0,0,0,0.5)", ""},
        {"dashed sides", "border:4px dashed #000", ""},
        {"one solid side", "border-left:3px solid #000", " opaque 3 0 0 0"},
        {"a transparent side", "border:4px solid #000;border-top-color:transparent",
         " opaque 4 0 4 4"},
        {"a table draws no border of its own here", "display:table;border:4px solid #000", ""},
    };
    for (const LayerCase& c : cases) {
        const Calls calls = box_calls(std::string("background:url(i.png);") + c.css);
        ASSERT_EQ(calls.size(), 2u) << c.name;  // the image and the borders
        const std::string& image = calls[0];
        const size_t at = image.find(" opaque");
        // A missing suffix is turned into an empty string, so an empty `call` demands that no
        // sides were reported.
        EXPECT_EQ(at == std::string::npos ? "" : image.substr(at), c.call) << c.name;
    }
}

// The areas of one layer taken as a whole: the painting area by
// background-clip, the positioning area by background-origin.
TEST_F(BackgroundTest, LayerAreasFollowClipAndOrigin) {
    // The border box is 100 + 2 · (10 + 5) = 130 by 50 + 30 = 80. Taking off the 5px border leaves
    // 120 × 70 at 5,5, and taking off the padding as well leaves 100 × 50 at 15,15. The first case
    // pins the defaults: painting reaches the border box, positioning starts at the padding box.
    struct Case {
        const char* css;
        Rect painting;
        Rect positioning;
    } cases[] = {
        {"", {0, 0, 130, 80}, {5, 5, 120, 70}},
        {"background-origin:border-box", {0, 0, 130, 80}, {0, 0, 130, 80}},
        {"background-origin:content-box;background-clip:content-box",
         {15, 15, 100, 50},
         {15, 15, 100, 50}},
        {"background-clip:padding-box", {5, 5, 120, 70}, {5, 5, 120, 70}},
    };
    for (const Case& c : cases) {
        Document d =
            laid_out("<div id=a></div>",
                     std::string("#a{width:100px;height:50px;padding:10px;border:5px solid;"
                                 "background-image:linear-gradient(red,blue);") +
                         c.css + "}");
        const ElementId a = by_id(d, "a");
        const RenderItemId item = item_of(d, "a");
        // Here `paint::` is the namespace, while the bare `paint` argument is the fixture's
        // object; the two share a name but do not clash.
        const auto g = paint::background_layer_geometry(
            d.at(a).style, d, paint, 0, render_tree::document_rect(d, item), a, item);
        ASSERT_TRUE(g) << c.css;
        const Rect& p = g->paint.clip_box;
        // Comparing the rectangles as lists makes a failure print all four numbers at once.
        EXPECT_EQ(
            std::vector<float>({p.x, p.y, p.width, p.height}),
            std::vector<float>({c.painting.x, c.painting.y, c.painting.width, c.painting.height}))
            << c.css;
        const Rect& o = g->positioning_area;
        EXPECT_EQ(std::vector<float>({o.x, o.y, o.width, o.height}),
                  std::vector<float>({c.positioning.x, c.positioning.y, c.positioning.width,
                                      c.positioning.height}))
            << c.css;
    }
}

TEST_F(BackgroundTest, AOneEntryClipListAppliesToEveryLayer) {
    const Calls calls =
        box_calls("padding:5px;background:url(a.png),url(b.png) #000;background-clip:content-box");
    // Two images and the colour make three calls, and each must carry the content box, which
    // begins at 5,5 inside the padding.
    ASSERT_EQ(calls.size(), 3u);
    for (const std::string& c : calls) EXPECT_NE(c.find("clip 5,5 100x50"), std::string::npos) << c;
}

TEST_F(BackgroundTest, LayeredBackgroundsKeepOnlyTheirColour) {
    Document d =
        laid_out("<div id=a></div>", "#a{width:10px;height:10px;background:url(a.png) #000}");
    const std::set<ElementId> layered = {by_id(d, "a")};
    // Only the address of the set is stored, so `layered` has to stay alive until draw has run.
    paint.layered_backgrounds = &layered;
    EXPECT_EQ(draw(d, "a"), Calls{"color #000000ff border 0,0 10x10 clip 0,0 10x10"});
}

// The stops of a pattern a quarter of the line long, repeated four times. Each inner seam has two
// stops at one position, blue then red, which makes a hard edge.
constexpr const char* kQuarters =
    "linear 0 0 0 50 0#ff0000ff 0.25#0000ffff 0.25#ff0000ff 0.5#0000ffff 0.5#ff0000ff "
    "0.75#0000ffff 0.75#ff0000ff "
    "1#0000ffff";

TEST_F(BackgroundTest, GradientFills) {
    // The box is 100 × 50, so a downward line is 50 long and 10px becomes 0.2. At 45 degrees the
    // line runs 37.5 each way from the centre 50,25, hence 12.5,62.5 to 87.5,-12.5. For kQuarters,
    // 37.5px to 50px is 0.75 to 1 and is copied back to 0, while 75px to 87.5px is 1.5 to 1.75 and
    // is shifted onto the line first. The ellipse's radii are the half sides times √2, and the
    // conic reach is √(50² + 25²) = 55.9017.
    const LayerCase cases[] = {
        {"linear without a direction runs downwards", "background:linear-gradient(#f00,#00f)",
         "linear 0 0 0 50 0#ff0000ff 1#0000ffff"},
        {"90 degrees runs to the right", "background:linear-gradient(90deg,#f00,#00f)",
         "linear 0 0 100 0 0#ff0000ff 1#0000ffff"},
        {"to top", "background:linear-gradient(to top,#f00,#00f)",
         "linear 0 50 0 0 0#ff0000ff 1#0000ffff"},
        {"45 degrees projects the corners", "background:linear-gradient(45deg,#f00,#00f)",
         "linear 12.5 62.5 87.5 -12.5 0#ff0000ff 1#0000ffff"},
        {"a corner turns with the box", "background:linear-gradient(to top right,#f00,#00f)",
         "linear 30 65 70 -15 0#ff0000ff 1#0000ffff"},
        {"unpositioned ends and middles", "background:linear-gradient(#f00,#0f0 30%,#00f)",
         "linear 0 0 0 50 0#ff0000ff 0.3#00ff00ff 1#0000ffff"},
        {"positions never go back", "background:linear-gradient(#f00 50%,#00f 20%)",
         "linear 0 0 0 50 0#ff0000ff 0.5#ff0000ff 0.5#0000ffff 1#0000ffff"},
        {"lengths are fractions of the line", "background:linear-gradient(#f00 10px,#00f 40px)",
         "linear 0 0 0 50 0#ff0000ff 0.2#ff0000ff 0.8#0000ffff 1#0000ffff"},
        {"a hint takes both neighbours' colours", "background:linear-gradient(#f00,40%,#00f)",
         "linear 0 0 0 50 0#ff0000ff 0.4#ff0000ff 0.4#0000ffff 1#0000ffff"},
        {"a repeating pattern is spread over the line",
         "background:repeating-linear-gradient(#f00 0px,#00f 25px)",
         "linear 0 0 0 50 0#ff0000ff 0.5#0000ffff 0.5#ff0000ff 1#0000ffff"},
        {"a repeating pattern is copied back to 0",
         "background:repeating-linear-gradient(#f00 37.5px,#00f 50px)", kQuarters},
        {"a repeating pattern past the end is moved back",
         "background:repeating-linear-gradient(#f00 75px,#00f 87.5px)", kQuarters},
        {"a repeating pattern without length is its average colour",
         "background:repeating-linear-gradient(#f00 10px,#00f 10px)", "linear 0 0 0 50 0#0000ffff"},
        {"closest-side circle",
         "background:radial-gradient(circle closest-side at 20px 30px,#f00,#00f)",
         "radial 20 30 20 20 0#ff0000ff 1#0000ffff"},
        {"farthest-corner ellipse", "background:radial-gradient(#f00,#00f)",
         "radial 50 25 70.7107 35.3553 0#ff0000ff 1#0000ffff"},
        {"explicit circle radius", "background:radial-gradient(circle 10px at left top,#f00,#00f)",
         "radial 0 0 10 10 0#ff0000ff 1#0000ffff"},
        {"conic reach is the farthest corner",
         "background:conic-gradient(from 90deg,#f00,#00f 90deg)",
         "conic 50 25 90 55.9017 0#ff0000ff 0.25#0000ffff 1#0000ffff"},
    };
    for (const LayerCase& c : cases) {
        const Calls calls = box_calls(c.css);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        // Only the part before " |" is compared; if that mark is absent, find gives npos and
        // substr keeps the whole call.
        EXPECT_EQ(calls[0].substr(0, calls[0].find(" |")), c.call) << c.name;
    }
}

// Opaque red fills the first half and fully transparent blue the second. Alpha averages to 127.5,
// rounded to 128, and red stays 255 because the blue, at zero alpha, adds nothing to the colour.
// An unweighted mean would have mixed the blue in.
TEST(GradientAverageTest, AlphaWeightsTheChannels) {
    const std::vector<GradientStopArg> stops = {{0, WebColor::rgba(255, 0, 0, 255)},
                                                {0.5f, WebColor::rgba(255, 0, 0, 255)},
                                                {0.5f, WebColor::rgba(0, 0, 255, 0)},
                                                {1, WebColor::rgba(0, 0, 255, 0)}};
    EXPECT_EQ(paint::gradient_average_color(stops), WebColor::rgba(255, 0, 0, 128));
}

}  // namespace
}  // namespace vireolay
