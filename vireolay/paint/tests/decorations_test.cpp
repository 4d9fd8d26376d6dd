/*
 * Checks how an element's box is decorated: which shadows, backgrounds, borders and outlines are
 * drawn, in which order, and on which rectangles and radii. A first group calls the radius fitting
 * directly. The others lay out a small document, draw one element and compare the recorded calls
 * as text, some after changing the layout item or the device pixel ratio between layout and
 * drawing. The inline cases rest on three-letter words that are 15 px wide and 10 px high in a 20
 * px container, so that one word fits on a line and the box breaks into fragments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/decorations.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

// Radii before and after fitting to a box of the given size.
struct FitCase {
    const char* name;
    BorderRadii in;
    float width, height;
    BorderRadii out;
};

// Gives the four corners the same pair of radii. BorderRadii holds the horizontal and then the
// vertical radius of each corner, clockwise from the top left.
BorderRadii all(float x, float y) {
    return BorderRadii{x, y, x, y, x, y, x, y};
}

TEST(BorderRadiiTest, FittingScalesAllCornersByTheTightestSide) {
    // For each side the factor is its length over the sum of the two radii along it, and the
    // smallest one below 1 scales all eight values. In the case of the tighter side the top has 2
    // + 30 = 32 on 25 px, so f = 0.78125 and 30 becomes 23.4375. On a 40 px left side 50 + 30
    // gives f = 0.5. Negative radii are set to 0 first, apart from those within a small tolerance.
    const FitCase cases[] = {
        {"too large for a 12 px box", all(10, 10), 12, 12, all(6, 6)},
        {"exactly half stays", all(100, 50), 200, 100, all(100, 50)},
        {"a tiny negative stays", all(-0.00005f, 0), 20, 20, all(-0.00005f, 0)},
        {"a negative becomes 0", all(-0.5f, 3), 20, 20, all(0, 3)},
        // One large corner beside square ones may take more than half the box.
        {"a lone corner keeps the whole side", BorderRadii{20, 5, 0, 0, 0, 0, 0, 0}, 20, 40,
         BorderRadii{20, 5, 0, 0, 0, 0, 0, 0}},
        {"a lone corner past the side", BorderRadii{0, 0, 30, 30, 0, 0, 0, 0}, 25, 68,
         BorderRadii{0, 0, 25, 25, 0, 0, 0, 0}},
        // The top's 16 px on 12 shrinks the small bottom corners too.
        {"neighbours share the factor", BorderRadii{8, 8, 8, 8, 1, 1, 1, 1}, 12, 40,
         BorderRadii{6, 6, 6, 6, 0.75f, 0.75f, 0.75f, 0.75f}},
        {"the tighter of width and height", BorderRadii{2, 5, 30, 30, 2, 5, 30, 30}, 25, 68,
         BorderRadii{1.5625f, 3.90625f, 23.4375f, 23.4375f, 1.5625f, 3.90625f, 23.4375f, 23.4375f}},
        {"a vertical side decides", BorderRadii{0, 50, 0, 0, 0, 0, 0, 30}, 100, 40,
         BorderRadii{0, 25, 0, 0, 0, 0, 0, 15}},
        {"an empty box leaves no curve", all(4, 4), 0, 10, all(0, 0)},
    };
    for (const FitCase& c : cases) {
        BorderRadii r = c.in;
        paint::fit_border_radii(r, c.width, c.height);
        EXPECT_EQ(testing_support::radii_text(r), testing_support::radii_text(c.out)) << c.name;
    }
}

class DecorationsTest : public PaintTest {};

TEST_F(DecorationsTest, LayersAreDrawnShadowsBackgroundInsetBorderOutline) {
    // The border box is 50 + 2 × 5 + 2 × 2 = 64 by 34 px, and the inset shadow lies 2 px further
    // in, inside the border.
    Document d =
        laid_out("<div id=a></div>",
                 "#a{margin:10px;width:50px;height:20px;padding:5px;border:2px solid "
                 "#ff0000;background:#00ff00;"
                 "box-shadow:1px 2px 3px 4px #0000ff, inset 1px 1px #111111, 5px 5px #222222;"
                 "outline:3px solid #333333;outline-offset:-2px}");
    // The outer shadows appear in reverse of their CSS order, because the first one listed has to
    // end up on top. The inset shadow follows the background, which would otherwise cover it.
    const Calls expected = {
        "shadow 10,10 64x34 5,5 blur 0 spread 0 #222222ff",
        "shadow 10,10 64x34 1,2 blur 3 spread 4 #0000ffff",
        "color #00ff00ff border 10,10 64x34 clip 10,10 64x34",
        "inset 12,12 60x30 1,1 blur 0 spread 0 #111111ff",
        "borders 10,10 64x34 all 2:4#ff0000ff",
        "borders 9,9 66x36 all 3:4#333333ff",  // offset −2, width 3: 1 px outside
    };
    EXPECT_EQ(draw(d, "a"), expected);
}

TEST_F(DecorationsTest, RadiiShrinkForTheInsetShadowAndGrowForTheOutline) {
    Document d = laid_out("<div id=a></div>",
                          "#a{width:40px;height:40px;border:4px solid #000;border-radius:10px;"
                          "box-shadow:inset 0 0 2px #fff;outline:2px solid #f00}");
    // The inset shadow follows the inner edge of the border, so its radius is 10 - 4 = 6. The
    // outline's outer edge is 2 px outside the box, so its radius is 10 + 2 = 12.
    const Calls expected = {
        "inset 4,4 40x40 0,0 blur 2 spread 0 #ffffffff r6/6 6/6 6/6 6/6",
        "borders 0,0 48x48 all 4:4#000000ff r10/10 10/10 10/10 10/10",
        "borders -2,-2 52x52 all 2:4#ff0000ff r12/12 12/12 12/12 12/12",
    };
    EXPECT_EQ(draw(d, "a"), expected);
}

TEST_F(DecorationsTest, AnOutlineKeepsTheSquareCornersOfAPartlyRoundedBox) {
    Document d = laid_out("<div id=a></div>",
                          "#a{width:40px;height:40px;border-radius:10px 0 0 0 / 10px 5px 0 0;"
                          "outline:2px solid #f00;outline-offset:4px}");
    // The outline reaches 4 + 2 = 6 px out, and the round corner grows from 10 to 16. The second
    // corner has radii 0 and 5: with one of them 0 it is square, so neither value grows.
    EXPECT_EQ(draw(d, "a"), Calls{"borders -6,-6 52x52 all 2:4#ff0000ff r16/16 0/5 0/0 0/0"});
}

TEST_F(DecorationsTest, AnOutlineWithALargeNegativeOffsetLiesInside) {
    Document d = laid_out("<div id=a></div>",
                          "#a{width:20px;height:20px;outline:3px solid #000;outline-offset:-5px}");
    // The outer edge is at -5 + 3 = -2, which puts the whole outline 2 px inside the box: 20 - 4 =
    // 16.
    EXPECT_EQ(draw(d, "a"), Calls{"borders 2,2 16x16 all 3:4#000000ff"});
}

TEST_F(DecorationsTest, DevicePixelRatioSnapsTheBorderBox) {
    Document d = laid_out("<div id=a></div>",
                          "#a{margin-left:0.3px;width:10.4px;height:5px;background:#010203}");
    // Each edge is rounded to a device pixel by itself, 0.6 to 1 and 21.4 to 21 in device units.
    // The width follows from the edges and comes out as 10, not 10.4.
    paint.device_pixel_ratio = 2;
    // Edges 0.3 and 10.7 become 0.5 and 10.5.
    EXPECT_EQ(draw(d, "a"), Calls{"color #010203ff border 0.5,0 10x5 clip 0.5,0 10x5"});
}

TEST_F(DecorationsTest, ABoxOutsideTheClipDrawsNothingUnlessItsShadowReachesIn) {
    Document d = laid_out("<div id=a></div>",
                          "#a{width:20px;height:20px;background:#000;box-shadow:0 0 0 10px #f00}");
    // The spread carries the shadow to x = 30. A clip starting at 31 misses it, and then the
    // background is skipped as well.
    EXPECT_TRUE(draw(d, "a", Rect{31, 0, 10, 10}).empty());
    EXPECT_EQ(draw(d, "a", Rect{30, 0, 10, 10}).size(), 2u);  // touching the reach counts
}

TEST_F(DecorationsTest, TheRootPaintsItsBackgroundOverTheClipWherever) {
    Document d = laid_out("", "html{background:#123456;height:10px}");
    const ElementId root = *d.root;
    // The clip lies far below the 10 px high root, yet the background fills it. Its edge is
    // snapped like a box edge, 500.25 to 500.
    const Calls calls = draw_element(d, root, *d.render.root_item, Rect{500.25f, 500, 10, 10});
    EXPECT_EQ(calls, Calls{"color #123456ff border 500,500 10x10 clip 500,500 10x10 root"});
}

TEST_F(DecorationsTest, ColourLayerOfFourZeroBytesIsSkippedButAlphaZeroIsPassedOn) {
    Document d = laid_out("<div id=a></div><div id=b></div>",
                          "div{width:10px;height:10px;background-image:url(x.png)}"
                          "#a{background-color:transparent}#b{background-color:rgba(255,0,0,0)}");
    // `transparent` is four zero bytes and gives no colour call. The second element's colour also
    // has alpha 0 but a red of 255, so it reaches the container.
    EXPECT_EQ(draw(d, "a"), Calls{"image x.png border 0,0 10x10 clip 0,0 10x10 image 0,0 10x10"});
    EXPECT_EQ(draw(d, "b"),
              (Calls{"color #ff000000 border 0,10 10x10 clip 0,10 10x10",
                     "image x.png border 0,10 10x10 clip 0,10 10x10 image 0,10 10x10"}));
}

struct TableBorderCase {
    const char* name;
    const char* css;
    bool borders;
};

TEST_F(DecorationsTest, TablesDrawTheirBorderOnlyWhenSeparate) {
    const TableBorderCase cases[] = {
        {"separate", "#t{border:2px solid #000}", true},
        {"collapse", "#t{border:2px solid #000;border-collapse:collapse}", false},
    };
    for (const TableBorderCase& c : cases) {
        Document d = laid_out("<table id=t><tr><td id=c>x</td></tr></table>", c.css);
        const Calls calls = draw(d, "t");
        // The border is looked for at the end because it follows any background. The check for an
        // empty list must come first, as `back()` needs an element.
        const bool drawn = !calls.empty() && calls.back().starts_with("borders");
        EXPECT_EQ(drawn, c.borders) << c.name;
    }
}

TEST_F(DecorationsTest, ACellPaintedByItsTableDrawsNoBorder) {
    Document d = laid_out("<table><tr><td id=c>x</td></tr></table>", "#c{border:1px solid #000}");
    EXPECT_EQ(draw(d, "c").size(), 1u);
    // Set by hand on the finished layout item, this flag hands the cell's border to the table, and
    // the one call the cell made before is gone.
    render_arena::get(d.render, item_of(d, "c")).cell_borders_by_table = 1;
    EXPECT_TRUE(draw(d, "c").empty());
}

TEST_F(DecorationsTest, CollapsedSidesAreLeftToTheirNeighbour) {
    Document d = laid_out("<div id=a></div>", "#a{width:10px;height:10px;border:1px solid #000}");
    // Bit 1 stands for the left side and bit 8 for the bottom. A masked side keeps its width and
    // colour but gets style 0, and since the sides now differ they are written out one by one.
    render_arena::get(d.render, item_of(d, "a")).collapsed_border_mask = 1 | 8;
    EXPECT_EQ(
        draw(d, "a"),
        Calls{"borders 0,0 12x12 l 1:0#000000ff t 1:4#000000ff r 1:4#000000ff b 1:0#000000ff"});
}

TEST_F(DecorationsTest, AnInlineBoxOverThreeLinesHasItsEndsOnTheFirstAndLastFragments) {
    Document d = laid_out("<div style='width:20px'><span id=s>aaa bbb ccc</span></div>",
                          "#s{border:1px solid #000;border-radius:2px;background:#0f0}");
    const Calls calls = draw(d, "s");
    std::vector<std::string> borders;
    for (const std::string& c : calls) {
        // Cuts off the rectangle and keeps the sides and radii. This counts on the sides being
        // written singly: for a border in the short `all` form, `find` has no match and `substr`
        // throws.
        if (c.starts_with("borders")) borders.push_back(c.substr(c.find(" l ")));
    }
    // The left side and its two corners belong to the first fragment, the right side and its
    // corners to the last. The middle one has top and bottom only, and no radii.
    ASSERT_EQ(borders.size(), 3u);
    EXPECT_EQ(borders[0],
              " l 1:4#000000ff t 1:4#000000ff r 0:0#00000000 b 1:4#000000ff r2/2 0/0 0/0 2/2");
    EXPECT_EQ(borders[1], " l 0:0#00000000 t 1:4#000000ff r 0:0#00000000 b 1:4#000000ff");
    EXPECT_EQ(borders[2],
              " l 0:0#00000000 t 1:4#000000ff r 1:4#000000ff b 1:4#000000ff r0/0 2/2 2/2 0/0");
    EXPECT_EQ(calls.size(), 6u);  // a background and a border per fragment
}

// An inline box gets an outline as a block does, all round each of its
// fragments, curved at the ends it carries; with a border or without one.
TEST_F(DecorationsTest, AnInlineBoxIsOutlinedFragmentByFragment) {
    Document d = laid_out("<div style='width:20px'><span id=s>aaa bbb</span></div>",
                          "#s{outline:2px solid #f00;outline-offset:1px;border-radius:3px}");
    // The outline reaches 1 + 2 = 3 px out, so a 15x10 fragment gets one of 21x16. It has all four
    // sides even at a break, but the corners there stay square while the carried ones grow from 3
    // to 6.
    const Calls expected = {
        "borders 0,0 15x10 l 0:0#000000ff t 0:0#000000ff r 0:0#00000000 b 0:0#000000ff r3/3 0/0 "
        "0/0 3/3",
        "borders -3,-3 21x16 all 2:4#ff0000ff r6/6 0/0 0/0 6/6",
        "borders 0,10 15x10 l 0:0#00000000 t 0:0#000000ff r 0:0#000000ff b 0:0#000000ff r0/0 3/3 "
        "3/3 0/0",
        "borders -3,7 21x16 all 2:4#ff0000ff r0/0 6/6 6/6 0/0",
    };
    EXPECT_EQ(draw(d, "s"), expected);
    // Unbroken, the same box is written in the short form, with the 1 px outline directly around
    // the border.
    Document one =
        laid_out("<span id=s>ab</span>", "#s{border:1px solid #000;outline:1px dashed #00f}");
    EXPECT_EQ(draw(one, "s"), (Calls{"borders 0,-1 12x12 all 1:4#000000ff",
                                     "borders -1,-2 14x14 all 1:3#0000ffff"}));
}

struct UnbrokenCase {
    const char* name;
    const char* css;
    std::vector<std::string> layers;  // each fragment's gradient layer: border, clip, tile
};

// An inline box broken over lines lays its backgrounds out as one box, its
// fragments side by side in the order they are read, and each fragment
// shows its own part: a gradient runs on across the lines.
TEST_F(DecorationsTest, ABrokenInlineBoxLaysItsBackgroundsOutUnbroken) {
    const std::string gradient = "background:linear-gradient(#f00,#00f);border:1px solid #000;";
    // With padding the fragments are 18, 15 and 18 px wide, a row of 51, and the image fills it
    // inside the two borders: 49. A fragment's image starts at its own x, less the widths before
    // it, plus 1 for the border: 1, then 0 - 18 + 1 = -17, then 0 - 33 + 1 = -32. From right to
    // left the first fragment has the other two before it. With margins and no padding the row is
    // 16 + 15 + 16 = 47 and the image 45.
    const UnbrokenCase cases[] = {
        {"left to right",
         "padding:0 2px",
         {"border 0,-1 18x12 clip 0,-1 18x12 image 1,0 49x10",
          "border 0,9 15x12 clip 0,9 15x12 image -17,10 49x10",
          "border 0,19 18x12 clip 0,19 18x12 image -32,20 49x10"}},
        {"right to left: the first fragment ends the row",
         "padding:0 2px;direction:rtl;unicode-bidi:embed",
         {"border 0,-1 18x12 clip 0,-1 18x12 image -32,0 49x10",
          "border 0,9 15x12 clip 0,9 15x12 image -17,10 49x10",
          "border 0,19 18x12 clip 0,19 18x12 image 1,20 49x10"}},
        {"content clip: a middle fragment carries no side edges",
         "padding:0 2px;background-clip:content-box",
         {"border 0,-1 18x12 clip 3,0 15x10 image 1,0 49x10",
          "border 0,9 15x12 clip 0,10 15x10 image -17,10 49x10",
          "border 0,19 18x12 clip 0,20 15x10 image -32,20 49x10"}},
        {"margins stand outside the row",
         "margin:0 4px",
         {"border 4,-1 16x12 clip 4,-1 16x12 image 5,0 45x10",
          "border 0,9 15x12 clip 0,9 15x12 image -15,10 45x10",
          "border 0,19 16x12 clip 0,19 16x12 image -30,20 45x10"}},
    };
    for (const UnbrokenCase& c : cases) {
        Document d = laid_out("<div style='width:20px'><span id=s>aaa bbb ccc</span></div>",
                              "#s{" + gradient + c.css + "}");
        std::vector<std::string> layers;
        for (const std::string& call : draw(d, "s")) {
            // Keeps the gradient calls and, of these, the part behind the bar, which holds the
            // rectangles compared here.
            if (call.starts_with("linear")) layers.push_back(call.substr(call.find("| ") + 2));
        }
        EXPECT_EQ(layers, c.layers) << c.name;
    }
}

// Its shadows are the unbroken box's too, cut where its border is: a
// fragment shows none past a side it does not carry.
TEST_F(DecorationsTest, ABrokenInlineBoxCutsItsShadowsAtItsBreaks) {
    Document d = laid_out("<div style='width:20px'><span id=s>aaa bbb ccc</span></div>",
                          "#s{padding:0 2px;border:1px solid #000;box-shadow:0 0 0 5px #00f}");
    std::vector<std::string> shadows;
    for (const std::string& call : draw(d, "s")) {
        if (call.starts_with("push_clip") || call.starts_with("shadow")) shadows.push_back(call);
    }
    // Each shadow is that of the whole 51 px row, shifted left by the widths before the fragment:
    // 0, 18 and 33. The clip reaches 6 px, the spread and one more, past the sides a fragment
    // carries and stops flush at a break: the first runs from -6 to 18, the middle one from 0 to
    // 15.
    const std::vector<std::string> expected = {
        "push_clip -6,-7 24x24", "shadow 0,-1 51x12 0,0 blur 0 spread 5 #0000ffff",
        "push_clip 0,3 15x24",   "shadow -18,9 51x12 0,0 blur 0 spread 5 #0000ffff",
        "push_clip 0,13 24x24",  "shadow -33,19 51x12 0,0 blur 0 spread 5 #0000ffff",
    };
    EXPECT_EQ(shadows, expected);
}

TEST_F(DecorationsTest, ARowPaintsItsBackgroundPerCellWhereTheRowIs) {
    Document d = laid_out(
        "<table style='border-spacing:0'><tr><td>a</td></tr><tr "
        "id=r><td>a</td><td>b</td></tr></table>",
        "#r{background:#0f0}td{padding:0;width:20px}");
    // The row's background is drawn once for each cell, on the cell's rectangle: 20 px wide, and
    // at y = 10 below the first row. Of the two calls made per cell, the first is the one checked.
    const Calls calls = draw(d, "r");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].starts_with("color #00ff00ff border 0,10 20x10")) << calls[0];
    EXPECT_TRUE(calls[2].starts_with("color #00ff00ff border 20,10 20x10")) << calls[2];
}

}  // namespace
}  // namespace vireolay
