/*
 * Lays out small documents holding one image or svg and compares the content size it ends up with
 * against sizes worked out by hand. Rows of a table supply the markup and the css; one
 * parameterized test builds each row's document, lays it out and only then reads the size from the
 * render item of element "r". The remaining tests go below whole-document layout: one lays out a
 * single item directly to see its reported widths, and two ask for intrinsic sizes without any
 * layout pass.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// One row of the table. The size expected is that of the content box: a border-box height of 24px
// with 6px of padding and a 1px border on each side leaves 24 - 12 - 2 = 10, and the 2:1 ratio of
// the image makes the width 20.
struct ReplacedCase {
    const char* name;
    // Appended after "#r{display:block}", so a rule for #r here that sets display would override
    // that one.
    const char* css;
    // Must hold an element with the id "r", since that is the one measured.
    const char* html;
    float width;
    float height;
};

// The image "pic" is 200 x 100; the viewport is 400 x 300.
const ReplacedCase kCases[] = {
    {"svg without attributes", "", "<svg id=r></svg>", 300, 150},
    {"svg with only a view box takes the available width", "",
     "<svg id=r viewBox='0 0 100 50'></svg>", 400, 200},
    {"svg width with a view box", "", "<svg id=r width=80 viewBox='0 0 100 50'></svg>", 80, 40},
    {"svg height with a view box", "", "<svg id=r height=10 viewBox='0 0 100 50'></svg>", 20, 10},
    {"svg units after numbers are ignored", "", "<svg id=r width='100em' height='7px'></svg>", 100,
     7},
    {"svg with an unusable view box", "", "<svg id=r viewBox='0 0 0 50' width=30></svg>", 30, 150},
    {"image at its natural size", "", "<img id=r src=pic>", 200, 100},
    {"image width keeps the ratio", "#r{width:100px}", "<img id=r src=pic>", 100, 50},
    {"image height keeps the ratio", "#r{height:25px}", "<img id=r src=pic>", 50, 25},
    {"image max-width scales both", "#r{max-width:50px}", "<img id=r src=pic>", 50, 25},
    {"image max-height scales both", "#r{max-height:20px}", "<img id=r src=pic>", 40, 20},
    {"both sizes given", "#r{width:10px;height:30px}", "<img id=r src=pic>", 10, 30},
    {"percentage height against no height uses the ratio", "#r{width:100px;height:50%}",
     "<div style='height:0'><img id=r src=pic></div>", 100, 50},
    {"a height of 0 leaves no content and no width", "#r{height:0;padding:2px}",
     "<img id=r src=pic>", 0, 0},
    {"a border-box height below the edges leaves no content",
     "#r{height:10px;padding:6px 3px;border:1px solid;box-sizing:border-box}", "<img id=r src=pic>",
     0, 0},
    {"a border-box height above the edges keeps the ratio",
     "#r{height:24px;padding:6px 3px;border:1px solid;box-sizing:border-box}", "<img id=r src=pic>",
     20, 10},
    {"unknown image is sized by its width and height", "#r{width:10px;height:20px}",
     "<img id=r src=nothing>", 10, 20},
    {"unknown image without sizes is empty", "", "<img id=r src=nothing>", 0, 0},
    {"min-width scales both", "#r{min-width:500px}", "<img id=r src=pic>", 500, 250},
    {"min-height scales both", "#r{min-height:150px}", "<img id=r src=pic>", 300, 150},
    {"the tighter of two maxima wins", "#r{max-width:100px;max-height:20px}", "<img id=r src=pic>",
     40, 20},
    {"a min-width held by a max-height breaks the ratio", "#r{min-width:300px;max-height:120px}",
     "<img id=r src=pic>", 300, 120},
    {"a min above its max wins", "#r{min-width:60px;max-width:30px}", "<img id=r src=pic>", 60, 30},
    {"a given width is raised to min-width", "#r{width:50px;min-width:80px}", "<img id=r src=pic>",
     80, 40},
    {"max-height cuts the height from a given width", "#r{width:200px;max-height:40px}",
     "<img id=r src=pic>", 200, 40},
    {"min-width widens the width from a given height", "#r{height:10px;min-width:60px}",
     "<img id=r src=pic>", 60, 10},
    // A flex container decides the main size of its images.
    {"a row flex item grows to its flexed width", "#r{flex:1;height:20px}",
     "<div style='display:flex'><img id=r src=pic><div style='width:100px'></div></div>", 300, 20},
    {"a grown image without a height follows the ratio", "#r{flex:1;align-self:start}",
     "<div style='display:flex'><img id=r src=pic><div style='width:100px'></div></div>", 300, 150},
    {"a row flex item shrinks to the room left", "#r{min-width:0;align-self:start}",
     "<div style='display:flex;width:100px'><img id=r src=pic></div>", 100, 50},
    {"a column flex item grows to its flexed height", "#r{flex:1;width:40px;min-height:0}",
     "<div style='display:flex;flex-direction:column;height:200px'><img id=r src=pic>"
     "<div style='height:20px'></div></div>",
     40, 180},
    // Stretched on the cross axis, an image of an auto size there takes the
    // line's or the area's size; the other size follows the ratio.
    {"a column stretches an image and its height follows", "",
     "<div style='display:flex;flex-direction:column;width:300px'><img id=r src=pic></div>", 300,
     150},
    {"a stretched width is held to max-width", "#r{max-width:100px}",
     "<div style='display:flex;flex-direction:column;width:300px'><img id=r src=pic></div>", 100,
     50},
    {"a column keeps a given width", "#r{width:50px}",
     "<div style='display:flex;flex-direction:column;width:300px'><img id=r src=pic></div>", 50,
     25},
    {"a column image aligned to the start keeps its size", "#r{align-self:flex-start}",
     "<div style='display:flex;flex-direction:column;width:300px'><img id=r src=pic></div>", 200,
     100},
    {"a row of a definite height stretches and widens the image", "",
     "<div style='display:flex;width:400px;height:50px'><img id=r src=pic></div>", 100, 50},
    {"a row of an auto height stretches the height alone", "",
     "<div style='display:flex;width:400px'><img id=r src=pic>"
     "<div style='height:150px;width:10px'></div></div>",
     200, 150},
    {"an svg's height attribute is not stretched", "",
     "<div style='display:flex;width:400px;height:50px'><svg id=r width=20 height=10></svg></div>",
     20, 10},
    // An image's automatic minimum in a row is its natural width when that
    // is less than its given one: it shrinks to a narrower basis or room.
    {"an image of a given width shrinks to a narrower basis", "#r{width:300px;flex-basis:250px}",
     "<div style='display:flex;width:400px;align-items:start'><img id=r src=pic></div>", 250, 125},
    {"an image of a given width shrinks to its natural width at the least", "#r{width:300px}",
     "<div style='display:flex;width:100px;align-items:start'><img id=r src=pic></div>", 200, 100},
    {"an image of a given width shrinks to the room", "#r{width:300px}",
     "<div style='display:flex;width:250px;align-items:start'><img id=r src=pic></div>", 250, 125},
    {"an image of a given width in a block item keeps it", "#r{width:300px}",
     "<div style='display:flex;width:250px;align-items:start'><div style='flex-basis:10px'>"
     "<img id=r src=pic></div></div>",
     300, 150},
    {"a grid area does not stretch an image by normal", "",
     "<div style='display:grid;grid-template-columns:300px'><img id=r src=pic></div>", 200, 100},
    {"a grid area stretches an image by stretch", "#r{justify-self:stretch}",
     "<div style='display:grid;grid-template-columns:300px'><img id=r src=pic></div>", 300, 150},
    {"a grid row stretches an image's height, its width follows", "#r{align-self:stretch}",
     "<div style='display:grid;grid-template-columns:300px;grid-template-rows:50px'>"
     "<img id=r src=pic></div>",
     100, 50},
};

// Joins the layout fixture, which supplies the container data and the context, with the row that
// GetParam returns.
class ReplacedBoxes : public LayoutTest, public ::testing::WithParamInterface<ReplacedCase> {};

// Runs once for each row. For "image max-height scales both", the 200 x 100 image is held to a
// height of 20 and the ratio brings its width to 40, so the item must measure 40 x 20.
TEST_P(ReplacedBoxes, SizeByHand) {
    const ReplacedCase& c = GetParam();
    // Googletest makes a new fixture for each row, so the image is registered every time. Rows
    // with src=nothing find no entry under their name and so cover the unknown image.
    container_data.images["pic"] = {200, 100};
    // Block-level, so that block layout places them without inline layout.
    Document d = build(c.html, std::string("#r{display:block}") + c.css);
    render_layout::layout_document(d, context);
    const RenderItem& item = render_arena::get(d.render, item_of(d, "r"));
    // Catches a row whose numbers happen to match although the element was laid out as another
    // kind of box. It holds for the unknown images too.
    EXPECT_EQ(item.box_kind, BoxKind::Replaced);
    EXPECT_NEAR(item.size.width, c.width, 1e-3) << c.name;
    EXPECT_NEAR(item.size.height, c.height, 1e-3) << c.name;
}

// Googletest requires the generated test names to be unique within the suite, so the names that
// case_name yields for two rows must differ.
INSTANTIATE_TEST_SUITE_P(Table, ReplacedBoxes, ::testing::ValuesIn(kCases),
                         testing_support::case_name<ReplacedCase>);

// An image cannot be broken into narrower pieces, so its preferred and minimum widths agree. Both
// count the margin box, and so does the line height that layout leaves in the element's style.
TEST_F(LayoutTest, ReplacedWidthsAreEqualAndLineHeightIsTheMarginBox) {
    container_data.images["pic"] = {200, 100};
    Document d = build("<img id=r src=pic style='margin:3px;padding:2px;border:1px solid'>");
    render_layout::layout_document(d, context);
    LayoutConstraints c;
    // Wider than the image's margin box, so a result that merely echoed the room offered would
    // show as 400.
    c.width = {400, SizeValue::kLength};
    c.height = {300, SizeValue::kLength};
    const LayoutResult r =
        render_layout::layout(d, {0, 0}, context, item_of(d, "r"), c, nullptr, 0);
    EXPECT_FLOAT_EQ(r.preferred, r.minimum);
    // 200 + 2 x (3 margin + 2 padding + 1 border).
    EXPECT_FLOAT_EQ(r.preferred, 212);
    // The same 12px of edges on the natural height: 100 + 12.
    EXPECT_FLOAT_EQ(d.at(by_id(d, "r")).style->line_height_px, 112);
}

// Shows that a word's width is stored at its first measurement and reused until its dirty flag is
// set. Code that changes the text has to set the flag itself, or the old width stays in use.
TEST_F(LayoutTest, TextIsMeasuredOnceUntilMarkedAgain) {
    Document d = build("<p id=p style='font-size:20px'>abcd</p>");
    // "abcd" has no spaces, so the paragraph's first child holds the whole text.
    const ElementId word = d.at(by_id(d, "p")).children.front();
    EXPECT_FLOAT_EQ(replaced_intrinsic_size(d, 0, context, word).width, 40);  // 4 glyphs of 0.5 em
    d.at(word).text = "ab";
    EXPECT_FLOAT_EQ(replaced_intrinsic_size(d, 0, context, word).width, 40);  // the stored width
    // The next call measures "ab" afresh: 2 glyphs of 10px.
    d.at(word).text_measure.dirty = 1;
    EXPECT_FLOAT_EQ(replaced_intrinsic_size(d, 0, context, word).width, 20);
}

// Covers elements that are neither images nor text. A block answers with the width passed in,
// while a generic element with no display set and a script answer 0. No fixture is needed, as
// nothing is parsed or laid out.
TEST(ReplacedIntrinsic, OtherElements) {
    Document d;
    const LayoutContext context;
    const ElementId block = Document::create_element_of_kind(d, ElementKind::Div);
    // Set by hand because no stylesheet is applied to this bare document; the block's result below
    // depends on it.
    d.at(block).style.edit().display = display_value::kBlock;
    const ElementId inline_box = Document::create_element_of_kind(d, ElementKind::Generic);
    const ElementId script = Document::create_element_of_kind(d, ElementKind::Script);
    // 123 appears nowhere else in the setup, so getting it back shows that the width comes from
    // the argument.
    EXPECT_EQ(replaced_intrinsic_size(d, 123, context, block).width, 123);
    EXPECT_EQ(replaced_intrinsic_size(d, 123, context, inline_box).width, 0);
    EXPECT_EQ(replaced_intrinsic_size(d, 123, context, script).width, 0);
}

}  // namespace
}  // namespace vireolay
