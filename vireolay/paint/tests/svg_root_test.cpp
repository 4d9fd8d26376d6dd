/*
 * Tests how an svg root element is painted, from its viewport arithmetic to the reuse of its
 * picture between paints. The SvgViewportTest cases call the paint functions directly and need no
 * document. The SvgRootTest cases lay out a small page, paint the svg, and check either the
 * recorded calls or the picture held in the element's SvgState. That picture lasts from one paint
 * to the next, so the checks on repeats and budget depend on how many draws came before them and
 * in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/svg_root.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

struct ViewportCase {
    const char* name;
    std::optional<Rect> view_box;
    const char* aspect;
    paint::SvgViewport expected;
};

TEST(SvgViewportTest, ViewBoxAndAspect) {
    const Rect c{10, 20, 100, 50};
    // All cases use the 100x50 box at 10,20. A 10x10 viewBox could scale by 10 across and 5 down:
    // meet takes 5, leaving 50 spare px across, so centring gives tx 10 + 25 = 35 and xmax gives
    // 60. Slice takes 10. A viewBox origin of 5,5 at scale 5 subtracts 25 from both offsets,
    // giving -15 and -5.
    const ViewportCase cases[] = {
        {"no viewBox", std::nullopt, "xminymin slice", {1, 1, 10, 20}},
        {"meet centres", Rect{0, 0, 10, 10}, "", {5, 5, 35, 20}},
        {"slice at the corner", Rect{0, 0, 10, 10}, "xminymin slice", {10, 10, 10, 20}},
        {"none stretches", Rect{0, 0, 10, 10}, "none", {10, 5, 10, 20}},
        {"a text too short to read", Rect{0, 0, 10, 10}, "xma", {5, 5, 35, 20}},
        {"max corner", Rect{0, 0, 10, 10}, "xmaxymax", {5, 5, 60, 20}},
        {"viewBox origin moves the content", Rect{5, 5, 10, 10}, "xminymin", {5, 5, -15, -5}},
    };
    for (const ViewportCase& c0 : cases) {
        const paint::SvgViewport v = paint::svg_viewport(c, c0.view_box, c0.aspect);
        EXPECT_FLOAT_EQ(v.sx, c0.expected.sx) << c0.name;
        EXPECT_FLOAT_EQ(v.sy, c0.expected.sy) << c0.name;
        EXPECT_FLOAT_EQ(v.tx, c0.expected.tx) << c0.name;
        EXPECT_FLOAT_EQ(v.ty, c0.expected.ty) << c0.name;
    }
}

TEST(SvgViewportTest, UrlReferencesInAttributes) {
    std::vector<std::string> ids;
    // The list mixes a quoted reference with a space before the bracket, one with a file name
    // before the '#', one with no '#', which yields nothing, and a last one left unclosed, which
    // still yields its id.
    paint::attribute_url_references("url(#a) url(\"#b\" ) url(x.svg#c) url(plain) url(#d", ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
}

class SvgRootTest : public PaintTest {
  protected:
    // The outside markup goes before the svg, so it can hold elements that the svg refers to but
    // does not contain.
    Document page(const std::string& inner, const std::string& outside = "") {
        return laid_out(
            outside + "<svg id=s width=100 height=50 viewBox='0 0 10 10'>" + inner + "</svg>",
            "svg{display:block}");
    }
    // The picture is dereferenced without a check, so the tests draw the svg before they call
    // this.
    const SvgPicture& picture(Document& d) {
        return *std::get<SvgState>(d.at(by_id(d, "s")).kind_state).picture;
    }
};

TEST_F(SvgRootTest, TheContentIsDrawnClippedUnderTheViewportTransform) {
    Document d = page("<rect width='10' height='10' fill='red'/>");
    const Calls calls = draw(d, "s");
    // An ASSERT, because the lines below index the first five calls and must not run on a shorter
    // list.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "push_clip 0,0 100x50");
    // With a reuse threshold of 0 every cacheable picture is offered first.
    EXPECT_EQ(calls[1], "cached 0,0 100x50");
    EXPECT_EQ(calls[2], "content keyed 0,0 100x50");
    // The 10x10 viewBox in a 100x50 box scales by 5 and is centred across: (100 - 50) / 2 = 25.
    EXPECT_EQ(calls[3], "push_transform 5 0 0 5 25 0");
    EXPECT_TRUE(calls[4].starts_with("fill")) << calls[4];
    EXPECT_EQ(calls.back(), "pop_clip");
}

TEST_F(SvgRootTest, APaintThatCollectsThePaintOrderDrawsNoPicture) {
    Document d = page("<rect width='10' height='10' fill='red'/>");
    // An engaged paint_order, even an empty one, is what puts the paint into collecting mode.
    d.paint_state.paint_order.emplace();
    const Calls calls = draw(d, "s");
    d.paint_state.paint_order.reset();
    for (const std::string& c : calls)
        EXPECT_FALSE(c.starts_with("fill") || c.starts_with("push_clip")) << c;
}

TEST_F(SvgRootTest, AnUnchangedPictureIsOfferedToTheCacheOnItsThirdPaint) {
    paint.picture_threshold = 1;
    Document d = page("<rect width='10' height='10'/>");
    // Each call of this lambda paints the svg once, so the three expectations below are the first,
    // second and third paint.
    const auto offered = [&] {
        for (const std::string& c : draw(d, "s")) {
            if (c.starts_with("cached")) return true;
        }
        return false;
    };
    EXPECT_FALSE(offered());
    EXPECT_FALSE(offered());
    EXPECT_TRUE(offered());
    EXPECT_EQ(picture(d).repeats, 2u);
}

struct CacheableCase {
    const char* name;
    const char* inner;
    const char* outside;
    bool cacheable;
};

// A reference to something inside the svg does not by itself prevent caching: the inner gradient
// is accepted, while a use is refused even though its target is inside too.
TEST_F(SvgRootTest, OnlySelfContainedPicturesAreCacheable) {
    const CacheableCase cases[] = {
        {"plain shapes", "<rect width='5' height='5'/>", "", true},
        {"an image inside", "<image href='a.png' width='5' height='5'/>", "", false},
        {"a use inside", "<use href='#r'/><rect id=r width='5' height='5'/>", "", false},
        {"a gradient inside",
         "<linearGradient id=g></linearGradient><rect fill='url(#g)' width='5' height='5'/>", "",
         true},
        {"a gradient outside", "<rect fill='url(#g)' width='5' height='5'/>",
         "<svg width=0 height=0><linearGradient id=g></linearGradient></svg>", false},
    };
    for (const CacheableCase& c : cases) {
        Document d = page(c.inner, c.outside);
        draw(d, "s");
        EXPECT_EQ(picture(d).cacheable, c.cacheable) << c.name;
    }
}

TEST_F(SvgRootTest, OnlyTheFractionOfAMoveChangesTheKey) {
    paint.picture_threshold = 1;
    Document d = page("<rect width='10' height='10'/>");
    const RenderItemId item = item_of(d, "s");
    const ElementId s = by_id(d, "s");
    // Calls draw_element directly to control the offset. Going from x 0 to 1 is a whole pixel and
    // counts as a repeat; going on to 1.5 changes the fraction and sets repeats back to 0.
    paint::draw_element(d, paint, 0, 0, s, SurfaceHandle{}, std::nullopt, item);
    paint::draw_element(d, paint, 1, 0, s, SurfaceHandle{}, std::nullopt, item);
    EXPECT_EQ(picture(d).repeats, 1u);
    paint::draw_element(d, paint, 1.5f, 0, s, SurfaceHandle{}, std::nullopt, item);
    EXPECT_EQ(picture(d).repeats, 0u);
}

TEST_F(SvgRootTest, PicturesOfOnePassShareOneBudget) {
    // Lookups inside use expansions cost units of the budget.
    const std::string nested =
        "<defs><g id=A><use href='#R'/></g><rect id=R width='1' height='1'/></defs><use "
        "href='#A'/>";
    Document d = laid_out("<svg id=s width=20 height=20>" + nested + nested +
                              "</svg><svg id=t width=20 height=20>" + nested + "</svg>",
                          "svg{display:block}");
    draw(d, "s");
    const uint32_t first = std::get<SvgState>(d.at(by_id(d, "s")).kind_state).picture->allowance;
    EXPECT_GT(first, 0u);
    // The budget of a pass starts at 10000 and each picture's allowance is taken from it.
    EXPECT_EQ(d.svg_budget, 10000 - static_cast<int32_t>(first));
    draw(d, "s");  // the same pass: charged once
    EXPECT_EQ(d.svg_budget, 10000 - static_cast<int32_t>(first));
    draw(d, "t");
    const uint32_t second = std::get<SvgState>(d.at(by_id(d, "t")).kind_state).picture->allowance;
    EXPECT_EQ(d.svg_budget, 10000 - static_cast<int32_t>(first + second));
    // A new pass starts again from the full budget, so only the allowance of t, the one svg drawn
    // in it, is missing afterwards.
    advance_pass_number(d.render);
    draw(d, "t");
    EXPECT_EQ(d.svg_budget, 10000 - static_cast<int32_t>(second));
}

TEST_F(SvgRootTest, AnEmptyOrClippedAwayRootDrawsOnlyItsBox) {
    Document d = page("<rect width='10' height='10'/>");
    // The clip starts at x 200, well past the 100 px wide svg.
    EXPECT_TRUE(draw(d, "s", Rect{200, 0, 10, 10}).empty());
    Document empty = laid_out("<svg id=s width=0 height=50></svg>", "svg{display:block}");
    EXPECT_TRUE(draw(empty, "s").empty());
}

}  // namespace
}  // namespace vireolay
