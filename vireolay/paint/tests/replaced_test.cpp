/*
 * Checks the fitting and placing of replaced images, first by calling the placement functions
 * directly, then by painting. The painting tests lay out a single img whose natural size comes
 * from the container's image table, and compare the recorded lines, where the border box, clip and
 * image rect stand side by side. The image's own preference reaches painting through log.fit,
 * which a test sets before it draws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/replaced.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

struct PlacementCase {
    const char* name;
    const char* fit;
    const char* position;
    ImageSize natural;
    paint::ImagePlacement placed;
};

TEST(ImagePlacementTest, FitAndPosition) {
    const Rect box{0, 0, 100, 100};
    // Contain takes the smaller scale: 200x100 shrinks by 0.5 to 100x50, and half of the 50 px
    // left over gives y 25. Cover takes the larger, 1, so the 100 px too many put x at -50. A
    // percentage is a share of the free space: 20% of 100 - 50 is 10.
    const PlacementCase cases[] = {
        {"no fit stretches", "", "", {200, 100}, {0, 0, 100, 100}},
        {"fill stretches", "fill", "left top", {200, 100}, {0, 0, 100, 100}},
        {"contain centres", "contain", "", {200, 100}, {0, 25, 100, 50}},
        {"cover centres", "cover", "", {200, 100}, {-50, 0, 200, 100}},
        {"scale-down never enlarges", "scale-down", "", {50, 50}, {25, 25, 50, 50}},
        {"scale-down shrinks", "scale-down", "", {400, 200}, {0, 25, 100, 50}},
        {"none with px and percent", "none", "10px 20%", {50, 50}, {10, 10, 50, 50}},
        {"a lone top is read twice", "none", "top", {50, 50}, {0, 0, 50, 50}},
        {"a lone bottom is read twice", "none", "bottom", {50, 50}, {50, 50, 50, 50}},
        {"a lone left centres vertically", "none", "left", {50, 50}, {0, 25, 50, 50}},
        {"a vertical word first is swapped", "none", "bottom left", {50, 50}, {0, 50, 50, 50}},
        {"top right is swapped too", "none", "top right", {50, 50}, {50, 0, 50, 50}},
        {"keywords ignore their axis", "none", "left right", {50, 50}, {0, 50, 50, 50}},
        {"only spaces separate", "none", "right\tbottom", {50, 50}, {0, 25, 50, 50}},
        {"other fits draw at natural size", "stretch", "", {50, 50}, {25, 25, 50, 50}},
        {"an unknown image stretches", "contain", "", {0, 0}, {0, 0, 100, 100}},
        {"a piece without a number is 0", "none", "auto 50%", {50, 50}, {0, 25, 50, 50}},
    };
    for (const PlacementCase& c : cases) {
        const paint::ImagePlacement p = paint::place_image(box, c.fit, c.position, c.natural);
        EXPECT_FLOAT_EQ(p.x, c.placed.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.placed.y) << c.name;
        EXPECT_FLOAT_EQ(p.width, c.placed.width) << c.name;
        EXPECT_FLOAT_EQ(p.height, c.placed.height) << c.name;
    }
}

TEST(ImagePlacementTest, AspectPreferences) {
    EXPECT_EQ(paint::fit_from_aspect_preference("xMidYMid slice"), "cover");
    // A preference of "none" still gives contain, not a stretched image.
    EXPECT_EQ(paint::fit_from_aspect_preference("none"), "contain");
    EXPECT_EQ(paint::position_from_aspect_preference("xminymax meet"), "left bottom");
    EXPECT_EQ(paint::position_from_aspect_preference("xMaxYMin"),
              "center center");  // lower case only
}

class ReplacedTest : public PaintTest {
  protected:
    // Twice as wide as high, so in the square box fill and contain give different rects. Cover and
    // none do not: both come to 200x100.
    ReplacedTest() { container_data.images["p.png"] = {200, 100}; }
    Calls image_calls(const std::string& style, std::optional<Rect> clip = std::nullopt) {
        // The test's style comes after the 100px sizes, so a width given there overrides them. The
        // attribute is in single quotes, which the style therefore must not contain.
        Document d = laid_out("<img id=i src=p.png style='display:block;width:100px;height:100px;" +
                              style + "'>");
        return draw(d, "i", clip);
    }
};

TEST_F(ReplacedTest, TheImageIsDrawnAfterTheElementBoxClippedToTheContentBox) {
    const Calls calls =
        image_calls("padding:2px;border:1px solid #000;border-radius:8px;object-fit:contain");
    // Padding 2 and border 1 on both sides make 100 into 106 and put the content at 3,3. The
    // contained image is 50 high, so it starts at 3 + 25 = 28.
    const Calls expected = {
        "borders 0,0 106x106 all 1:4#000000ff r8/8 8/8 8/8 8/8",
        "image p.png border 0,0 106x106 clip 3,3 100x100 r8/8 8/8 8/8 8/8 image 3,28 100x50 repeat "
        "3",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(ReplacedTest, DeclaredFitIsTrimmedAndLowerCased) {
    EXPECT_EQ(image_calls("object-fit: COVER ").back(),
              "image p.png border 0,0 100x100 clip 0,0 100x100 image -50,0 200x100 repeat 3");
    EXPECT_EQ(image_calls("").back(),
              "image p.png border 0,0 100x100 clip 0,0 100x100 image 0,0 100x100 repeat 3");
    // The free space is 100 - 200 = -100, and RIGHT takes all of it: x is -100.
    EXPECT_EQ(image_calls("object-fit:none;object-position:RIGHT TOP").back(),
              "image p.png border 0,0 100x100 clip 0,0 100x100 image -100,0 200x100 repeat 3");
}

TEST_F(ReplacedTest, TheImagesOwnPreferenceReplacesFill) {
    log.fit = "xMinYMin slice";
    // "xmin" is not matched in "xMin": the position stays centred.
    EXPECT_EQ(image_calls("").back(),
              "image p.png border 0,0 100x100 clip 0,0 100x100 image -50,0 200x100 repeat 3");
    log.fit = "xminymax meet";
    // Meet gives 100x50, and ymax moves it down by the whole 50 px left. A declared fill gives way
    // to the preference just as a missing fit does.
    EXPECT_EQ(image_calls("object-fit:fill").back(),
              "image p.png border 0,0 100x100 clip 0,0 100x100 image 0,50 100x50 repeat 3");
    // A declared fit other than fill keeps its own way.
    EXPECT_EQ(image_calls("object-fit:none").back(),
              "image p.png border 0,0 100x100 clip 0,0 100x100 image -50,0 200x100 repeat 3");
}

TEST_F(ReplacedTest, EmptyOrClippedAwayBoxesDrawNoImage) {
    // The box ends at x = 100, so a clip from 101 misses it and not even the element's own box is
    // logged.
    EXPECT_TRUE(image_calls("", Rect{101, 0, 10, 10}).empty());
    EXPECT_EQ(image_calls("", Rect{100, 0, 10, 10}).size(), 1u);  // touching the edge draws
    paint.device_pixel_ratio = 1;
    // At ratio 1 the edges 0 and 0.4 both round to 0, which leaves no width to paint.
    EXPECT_TRUE(image_calls("width:0.4px").empty());
}

}  // namespace
}  // namespace vireolay
