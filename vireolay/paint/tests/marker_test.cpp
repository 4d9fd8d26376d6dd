#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/box_step.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

class MarkerTest : public PaintTest {
  protected:
    // The calls of drawing the first list item #i of `list`; items are 100
    // px wide at x 40, text 10 px.
    Calls item_calls(const std::string& list, const std::string& css = "") {
        Document d = laid_out(
            list,
            "ul,ol{margin:0;padding-left:40px}ol{list-style-type:decimal}li{width:100px}" + css);
        return draw(d, "i");
    }
};

struct TextMarkerCase {
    const char* name;
    const char* list;
    const char* text;
};

TEST_F(MarkerTest, NumbersAreDrawnAsTextEndingOneSpaceLeftOfTheContent) {
    const TextMarkerCase cases[] = {
        {"decimal", "<ol><li id=i>x</li></ol>", "1."},
        {"start attribute", "<ol start=41><li>x</li><li id=i>x</li></ol>", "42."},
        {"lower-alpha falls back at 0",
         "<ol start=0 style='list-style-type:lower-alpha'><li id=i>x</li></ol>", "0."},
        {"upper-roman below 0",
         "<ol start=-3 style='list-style-type:upper-roman'><li id=i>x</li></ol>", "-3."},
        {"lower-roman at the limit",
         "<ol start=3999 style='list-style-type:lower-roman'><li id=i>x</li></ol>", "mmmcmxcix."},
        {"lower-roman past the limit",
         "<ol start=4000 style='list-style-type:lower-roman'><li id=i>x</li></ol>", "4000."},
        {"leading zero",
         "<ol start=7 style='list-style-type:decimal-leading-zero'><li id=i>x</li></ol>", "07."},
        {"leading zero and a sign",
         "<ol start=-5 style='list-style-type:decimal-leading-zero'><li id=i>x</li></ol>", "-5."},
        {"greek", "<ol start=25 style='list-style-type:lower-greek'><li id=i>x</li></ol>", "αα."},
    };
    for (const TextMarkerCase& c : cases) {
        const Calls calls = item_calls(c.list);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_TRUE(calls[0].starts_with(std::string("text '") + c.text + "'"))
            << c.name << ": " << calls[0];
    }
}

TEST_F(MarkerTest, TheNumberEndsAtTheMarkerBoxRightEdge) {
    // Outside: a space is 5 px, so the box is (40 − 10, 5 wide); "1." is 10
    // px and ends at 35. The box is the font's height tall at the baseline.
    EXPECT_EQ(item_calls("<ol><li id=i>x</li></ol>"), Calls{"text '1.' #000000ff 25,0 10x10"});
    // Inside: the number starts the first line, in the room layout gave it.
    EXPECT_EQ(item_calls("<ol style='list-style-position:inside'><li id=i>x</li></ol>"),
              Calls{"text '1.' #000000ff 40,0 10x10"});
}

TEST_F(MarkerTest, BulletsAreSizedAndPlacedAsTheBrowserDrawsThem) {
    // From the reference browser's screenshots with an ascent of 0.8 em:
    // the side and the drop below the text's top follow the whole ascent;
    // outside, the bullet ends 7 px and its side left of the content.
    const struct {
        const char* style;
        const char* call;
    } cases[] = {
        {"font-size:16px;line-height:20px", "marker 2 25,9 4x4"},
        {"font-size:16px", "marker 2 25,7 4x4"},
        {"font-size:24px;list-style-type:square", "marker 3 21,10 6x6"},
        {"font-size:30px;list-style-type:circle", "marker 1 17,12 8x8"},
        {"font-size:12px;list-style-position:inside", "marker 2 40,6 3x3"},
        {"font-size:20px;list-style-position:inside", "marker 2 40,9 5x5"},
    };
    for (const auto& c : cases) {
        const Calls calls =
            item_calls(std::string("<ul><li id=i style='") + c.style + "'>x</li></ul>",
                       "li{line-height:normal}");
        EXPECT_EQ(calls, Calls{c.call}) << c.style;
    }
}

TEST_F(MarkerTest, SystemsWithoutSymbolsGoThroughTheMarkerSlotWithTheirType) {
    EXPECT_EQ(item_calls("<ol style='list-style-type:hebrew'><li id=i>x</li></ol>"),
              Calls{"marker 11 30,0 5x10 #1"});
    EXPECT_EQ(item_calls("<ol style='list-style-type:georgian' start=3><li id=i>x</li></ol>"),
              Calls{"marker 10 30,0 5x10 #3"});
}

TEST_F(MarkerTest, AnImageWithoutATypeIsDrawnAndNoneWithoutOneDrawsNothing) {
    container_data.images["m.png"] = {8, 6};
    // The image box grows to the image, moved left by what it is wider than
    // sz, then the font size further for outside.
    EXPECT_EQ(item_calls("<ul><li id=i style='list-style:none url(m.png)'>x</li></ul>"),
              Calls{"marker 0 25.3333,3.33333 8x6 url m.png"});
    EXPECT_TRUE(item_calls("<ul><li id=i style='list-style:none'>x</li></ul>").empty());
    EXPECT_TRUE(
        item_calls("<ul><li id=i style='list-style:none;overflow:hidden'>x</li></ul>").empty());
}

TEST_F(MarkerTest, AnImageWithANumberedTypeDrawsTheNumber) {
    container_data.images["m.png"] = {8, 6};
    const Calls calls = item_calls("<ol><li id=i style='list-style-image:url(m.png)'>x</li></ol>");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("text '1.'")) << calls[0];
}

TEST_F(MarkerTest, AClippingItemClipsItsMarkerToTheContentBox) {
    const Calls calls =
        item_calls("<ul><li id=i>x</li></ul>",
                   "#i{overflow:hidden;border:2px solid #000;padding:3px;border-radius:10px 4px}");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], "push_clip 45,5 100x10 r5/5 0/0 5/5 0/0");
    EXPECT_TRUE(calls[2].starts_with("marker 2")) << calls[2];
    EXPECT_EQ(calls[3], "pop_clip");
}

}  // namespace
}  // namespace vireolay
