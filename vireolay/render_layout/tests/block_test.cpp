#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

struct BoxCase {
    const char* name;
    const char* css;
    const char* html;
    const char* id;
    Rect expected;  // border box in document coordinates, viewport 400 x 300
};

// Each rectangle is worked out by hand from the box rules: content width
// from the available width less margins, borders and paddings; margins of
// siblings and of a parent and its first child collapsing to the larger
// positive one, and an empty block's own two margins with them; a
// negative margin adding to what lies above; min and max
// limits with min beating max for widths and max beating min for heights.
const BoxCase kBoxCases[] = {
    {"percentage width", "#a{width:50%}", "<div id=a></div>", "a", {0, 0, 200, 0}},
    // The root's limits settle its width, and its content follows.
    {"the root's max-width narrows its content",
     "html{max-width:150px}body{margin:0}",
     "<div id=a></div>",
     "a",
     {0, 0, 150, 0}},
    {"the root's min-width widens its content",
     "html{min-width:500px}body{margin:0}",
     "<div id=a></div>",
     "a",
     {0, 0, 500, 0}},
    // The root stands in the viewport by its auto margins, its direction and
    // its relative offsets, as a block does in its container.
    {"the root centred by its auto margins",
     "html{width:100px;margin:0 auto;padding:0 5px}body{margin:0}",
     "<div id=a></div>",
     "a",
     {150, 0, 100, 0}},
    {"the root narrowed by its max-width and centred",
     "html{max-width:200px;margin:auto}body{margin:0}",
     "<div id=a style='height:4px'></div>",
     "a",
     {100, 0, 200, 4}},
    {"the root pushed right by an auto left margin",
     "html{width:100px;margin:0 10px 0 auto}body{margin:0}",
     "<div id=a></div>",
     "a",
     {290, 0, 100, 0}},
    {"the root of right-to-left text at the viewport's right edge",
     "html{width:100px;direction:rtl}body{margin:0}",
     "<div id=a></div>",
     "a",
     {300, 0, 100, 0}},
    {"the root wider than the viewport keeps its auto margins at 0",
     "html{width:500px;margin:0 auto}body{margin:0}",
     "<div id=a></div>",
     "a",
     {0, 0, 500, 0}},
    // A border-box root's height holds its border and padding once.
    {"a border-box root keeps its given height",
     "html{box-sizing:border-box;height:100px;border:5px solid;padding:3px 0;position:relative}"
     "body{margin:0}",
     "<div id=a style='position:absolute;bottom:0;width:10px;height:10px'></div>",
     "a",
     {5, 85, 10, 10}},
    {"the root moved by its relative offsets",
     "html{width:100px;margin:0 auto;position:relative;left:7px;top:10%}body{margin:0}",
     "<div id=a></div>",
     "a",
     {157, 30, 100, 0}},
    {"border-box percentage width",
     "#a{width:50%;box-sizing:border-box;padding:10px;border:1px solid}",
     "<div id=a></div>",
     "a",
     {0, 0, 200, 22}},
    {"content-box adds paddings and borders",
     "#a{width:50%;padding:10px;border:1px solid;height:5px}",
     "<div id=a></div>",
     "a",
     {0, 0, 222, 27}},
    {"auto width fills the container less margins",
     "#a{margin:10px 20px;height:30px}",
     "<div id=a></div><div id=b style='height:10px'></div>",
     "a",
     {20, 10, 360, 30}},
    {"first child's margin collapses through the body",
     "#a{margin:10px 20px;height:30px}",
     "<div id=a></div><div id=b style='height:10px'></div>",
     "b",
     {0, 50, 400, 10}},
    {"body takes the collapsed margin",
     "#a{margin:10px 20px;height:30px}",
     "<div id=a></div><div id=b style='height:10px'></div>",
     "body",
     {0, 10, 400, 50}},
    {"sibling margins collapse to the larger",
     "body{padding-top:5px} #a{height:10px;margin-bottom:20px} #b{height:10px;margin-top:30px}",
     "<div id=a></div><div id=b></div>",
     "b",
     {0, 45, 400, 10}},
    {"negative margin adds to the one above",
     "body{padding-top:5px} #a{height:10px;margin-bottom:20px} #b{height:10px;margin-top:-5px}",
     "<div id=a></div><div id=b></div>",
     "b",
     {0, 30, 400, 10}},
    {"parent and first child share the larger margin",
     "body{padding-top:5px}",
     "<div id=p style='margin-top:10px'><div id=c style='margin-top:20px;height:5px'></div></div>",
     "c",
     {0, 25, 400, 5}},
    {"the parent moves with its first child's margin",
     "body{padding-top:5px}",
     "<div id=p style='margin-top:10px'><div id=c style='margin-top:20px;height:5px'></div></div>",
     "p",
     {0, 25, 400, 5}},
    {"a parent with a top border keeps the child's margin inside",
     "body{padding-top:5px}",
     "<div id=p style='margin-top:10px;border-top:2px solid'><div id=c "
     "style='margin-top:20px;height:5px'></div></div>",
     "c",
     {0, 37, 400, 5}},
    {"last child's bottom margin leaves through the parent",
     "body{padding-top:5px}",
     "<div id=p><div style='height:5px;margin-bottom:15px'></div></div><div id=n "
     "style='height:1px'></div>",
     "n",
     {0, 25, 400, 1}},
    {"an empty block keeps zero height",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div id=e style='margin:10px 0'></div>",
     "e",
     {0, 25, 400, 0}},
    // 5 padding + 10 height, then one margin for the set {10, 10, 10, 10}.
    {"an empty block's margins collapse with both neighbours",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div style='margin:10px 0'></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "b",
     {0, 25, 400, 10}},
    // a at 15..25, then 10 for {10, 10, 10, 10}: 35 (not 45).
    {"an empty block between blocks with the same margins",
     "body{padding-top:5px} div{margin:10px 0}",
     "<div style='height:10px'></div><div></div><div id=b style='height:10px'></div>",
     "b",
     {0, 35, 400, 10}},
    // With text: A's one line is 20 tall, 15..35, then 10 for {10, 10, 10, 10}.
    {"an empty block between two lines of text",
     "body{padding-top:5px} div{margin:10px 0;line-height:20px}",
     "<div>A</div><div></div><div id=b>B</div>",
     "b",
     {0, 45, 400, 20}},
    {"a block holding only white space is empty",
     "body{padding-top:5px} div{margin:10px 0;line-height:20px}",
     "<div>A</div><div> </div><div id=b>B</div>",
     "b",
     {0, 45, 400, 20}},
    // a ends at 15; the largest of {5, 8, 8, 20, 3, 0, 0, 12} is 20: 35.
    {"several empty blocks in a row collapse into one margin",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:5px'></div><div style='margin:8px 0'></div>"
     "<div style='margin:20px 0 3px'></div><div></div><div id=b "
     "style='height:10px;margin-top:12px'></div>",
     "b",
     {0, 35, 400, 10}},
    // Its top border edge sits where a bottom border would put it: 15 + 20.
    {"an empty block in a row sits below the margins above it",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:5px'></div><div style='margin:8px 0'></div>"
     "<div id=e style='margin:20px 0 3px'></div><div style='height:10px;margin-top:12px'></div>",
     "e",
     {0, 35, 400, 0}},
    // p's top margin is the largest of {4, 6, 15, 9}: p and c start at 5 + 15.
    {"an empty first child joins its parent's top margin to the next child's",
     "body{padding-top:5px}",
     "<div id=p style='margin-top:4px'><div style='margin:6px 0 15px'></div>"
     "<div id=c style='height:5px;margin-top:9px'></div></div>",
     "c",
     {0, 20, 400, 5}},
    {"the parent of an empty first child stays as tall as its content",
     "body{padding-top:5px}",
     "<div id=p style='margin-top:4px'><div style='margin:6px 0 15px'></div>"
     "<div id=c style='height:5px;margin-top:9px'></div></div>",
     "p",
     {0, 20, 400, 5}},
    // p holds only the 5 px child; {3, 7, 7, 0, 2} leave through its bottom as 7.
    {"an empty last child's margins leave through the parent",
     "body{padding-top:5px}",
     "<div id=p><div style='height:5px;margin-bottom:3px'></div><div style='margin:7px "
     "0'></div></div>"
     "<div id=n style='height:1px;margin-top:2px'></div>",
     "p",
     {0, 5, 400, 5}},
    {"the block after a parent with an empty last child",
     "body{padding-top:5px}",
     "<div id=p><div style='height:5px;margin-bottom:3px'></div><div style='margin:7px "
     "0'></div></div>"
     "<div id=n style='height:1px;margin-top:2px'></div>",
     "n",
     {0, 17, 400, 1}},
    // The outer block is empty too: {10, 10, 30, 30, 10, 10} give 30, b at 15 + 30.
    {"an empty block holding an empty block",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div style='margin:10px 0'><div "
     "style='margin:30px 0'></div></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "b",
     {0, 45, 400, 10}},
    // Padding, a border or a min-height keeps the two margins apart:
    // e at 5 + 10 + 10, b 10 below e's bottom edge.
    {"an empty block with padding keeps its margins apart",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div id=e style='margin:10px "
     "0;padding-top:1px'></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "e",
     {0, 25, 400, 1}},
    {"the block after an empty block with padding",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div style='margin:10px "
     "0;padding-top:1px'></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "b",
     {0, 36, 400, 10}},
    {"the block after an empty block with a bottom border",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div style='margin:10px "
     "0;border-bottom:2px solid'></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "b",
     {0, 37, 400, 10}},
    {"the block after an empty block with a min-height",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div style='margin:10px "
     "0;min-height:4px'></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "b",
     {0, 39, 400, 10}},
    // A formatting-context root does not collapse through: e at 25, b 10 below.
    {"the block after an empty block that hides its overflow",
     "body{padding-top:5px}",
     "<div style='height:10px;margin-bottom:10px'></div><div style='margin:10px "
     "0;overflow:hidden'></div>"
     "<div id=b style='height:10px;margin-top:10px'></div>",
     "b",
     {0, 35, 400, 10}},
    // 6% of the 72 px content width is 4.32, 4.3125 in 1/64 px; the line
    // does not fit beside the float's 59 px margin box and goes below it,
    // to 19.
    {"a percentage top margin in a border-box container beside a float",
     "body{font-size:10px;line-height:10px} #o{width:86px;box-sizing:border-box;padding:7px} "
     "#f{float:left;width:47px;margin:6px} #c{margin-top:6%}",
     "<div id=o><div id=f></div><div id=c>dfae</div></div>",
     "c",
     {7, 11.3125f, 72, 7.6875f + 10}},
    {"auto horizontal margins centre",
     "#a{width:100px;margin:0 auto;height:1px}",
     "<div id=a></div>",
     "a",
     {150, 0, 100, 1}},
    {"auto left margin pushes right",
     "#a{width:100px;margin-left:auto;height:1px}",
     "<div id=a></div>",
     "a",
     {300, 0, 100, 1}},
    {"auto right margin keeps left",
     "#a{width:100px;margin-left:7px;margin-right:auto;height:1px}",
     "<div id=a></div>",
     "a",
     {7, 0, 100, 1}},
    {"right to left aligns to the right",
     "body{direction:rtl} #a{width:100px;height:1px}",
     "<div id=a></div>",
     "a",
     {300, 0, 100, 1}},
    {"min-width beats max-width",
     "#a{max-width:100px;min-width:200px;height:1px}",
     "<div id=a></div>",
     "a",
     {0, 0, 200, 1}},
    {"max-width caps the width",
     "#a{width:300px;max-width:120px;height:1px}",
     "<div id=a></div>",
     "a",
     {0, 0, 120, 1}},
    {"min-height beats max-height",
     "#a{max-height:100px;min-height:200px}",
     "<div id=a></div>",
     "a",
     {0, 0, 400, 200}},
    // The content passes the max-height at the child's bottom border edge
    // (53): the box is the max-height tall and keeps the negative margin,
    // so the next block starts at its bottom edge.
    {"a max-height below the content holds a negative end margin",
     "#a{max-height:52px} #c{height:53px;margin-bottom:-5px}",
     "<div id=a><div id=c></div></div><div id=n style='height:1px'></div>",
     "a",
     {0, 0, 400, 52}},
    {"the block after a max-height over a negative end margin",
     "#a{max-height:50px} #c{height:53px;margin-bottom:-5px}",
     "<div id=a><div id=c></div></div><div id=n style='height:1px'></div>",
     "n",
     {0, 50, 400, 1}},
    // Two negative margins collapse to the more negative (-8) inside b.
    {"a max-height below the content holds nested negative end margins",
     "#a{max-height:52px} #b{margin-bottom:-3px} #c{height:53px;margin-bottom:-8px}",
     "<div id=a><div id=b><div id=c></div></div></div><div id=n style='height:1px'></div>",
     "n",
     {0, 52, 400, 1}},
    // Above the content the margin leaves: a is 53 tall, n at 53 - 5.
    {"a max-height above the content lets a negative end margin leave",
     "#a{max-height:60px} #c{height:53px;margin-bottom:-5px}",
     "<div id=a><div id=c></div></div><div id=n style='height:1px'></div>",
     "n",
     {0, 48, 400, 1}},
    {"min-height raises an empty box",
     "#a{min-height:40px}",
     "<div id=a></div>",
     "a",
     {0, 0, 400, 40}},
    {"border-box height keeps the outer size",
     "#a{height:50px;box-sizing:border-box;padding:5px 0;border-top:10px solid}",
     "<div id=a></div>",
     "a",
     {0, 0, 400, 50}},
    {"aspect ratio gives the height",
     "#a{width:300px;aspect-ratio:2}",
     "<div id=a></div>",
     "a",
     {0, 0, 300, 150}},
    {"nested widths subtract each level's edges",
     "#o{margin:0 10px;padding:0 5px;border:0 solid;border-left-width:3px}",
     "<div id=o><div id=i style='height:2px'></div></div>",
     "i",
     {18, 0, 367, 2}},
    {"blocks stack in document order",
     "#a,#b{height:15px}",
     "<div id=a></div><div id=b></div>",
     "b",
     {0, 15, 400, 15}},
    {"a display none box takes no room",
     "#a,#b{height:15px} #x{display:none;height:50px}",
     "<div id=a></div><div id=x></div><div id=b></div>",
     "b",
     {0, 15, 400, 15}},
    {"relative offset moves the box",
     "body{width:200px} #a{position:relative;left:10%;right:20%;height:5px}",
     "<div id=a></div>",
     "a",
     {20, 0, 200, 5}},
    // Percentages of offsets are of the containing block's content box,
    // as those of widths are, also when that block sizes its border box.
    {"relative offsets in a border-box block are of its content width",
     "#o{width:50px;padding:10px;box-sizing:border-box}"
     " #a{position:relative;left:20%;width:10px;height:5px}",
     "<div id=o><div id=a></div></div>",
     "a",
     {16, 10, 10, 5}},
    {"so are a float's",
     "#o{width:50px;padding:10px;box-sizing:border-box}"
     " #a{float:left;position:relative;left:20%;width:10px;height:5px}",
     "<div id=o><div id=a></div></div>",
     "a",
     {16, 10, 10, 5}},
    {"relative bottom moves it up",
     "#a{position:relative;bottom:5px;height:5px}",
     "<div style='height:10px'></div><div id=a></div>",
     "a",
     {0, 5, 400, 5}},
    {"list item without content is a line tall",
     "li{line-height:20px}",
     "<ul><li id=l></li></ul>",
     "l",
     {0, 0, 400, 20}},
    {"textarea defaults to two rows",
     "textarea{display:block;line-height:20px}",
     "<textarea id=t rows=0></textarea>",
     "t",
     {0, 0, 400, 40}},
    {"textarea rows",
     "textarea{display:block;line-height:20px}",
     "<textarea id=t rows=5></textarea>",
     "t",
     {0, 0, 400, 100}},
    {"textarea rows that are no number",
     "textarea{display:block;line-height:20px}",
     "<textarea id=t rows=x></textarea>",
     "t",
     {0, 0, 400, 40}},
    {"a formatting-context root contains its content only",
     "#a{overflow:hidden;width:100px}",
     "<div id=a><div style='height:12px'></div></div>",
     "a",
     {0, 0, 100, 12}},
    // A float of no height at the top still holds a cleared block that a
    // negative margin would lift above it.
    {"a negative margin does not lift a cleared block above a float of no height",
     "#f{float:right} .c{clear:right}",
     "<div><div id=f></div><div class=c></div><div id=a class=c style='margin-top:-3px'></div>"
     "</div>",
     "a",
     {0, 0, 400, 0}},
    {"nor one whose container has padding above it",
     "#f{float:right} .c{clear:right}",
     "<div style='padding-top:20px'><div id=f></div><div class=c></div><div id=a class=c "
     "style='margin-top:-3px;height:5px'></div></div>",
     "a",
     {0, 20, 400, 5}},
    // Clearance may put the border box above its container's content top:
    // the float's bottom is above the top border here.
    {"nor a child of a block below the float's bottom",
     "#f{float:left;width:20px}",
     "<div><div id=f></div><div style='border-top:1px solid'><div id=a "
     "style='clear:left;margin-top:-6px;height:4px'></div></div></div>",
     "a",
     {0, 0, 400, 4}},
    // Clearance is decided where the border edge would stand without it:
    // an empty block already past the float gets none, and its bottom
    // margin leaves its container with the container's own.
    {"an empty cleared block past the float collapses through its container's end",
     "#f{float:left;width:10px;height:5px}",
     "<div id=o><div id=f></div><div style='height:100px'></div>"
     "<div style='clear:left;margin-bottom:20px'></div></div><div style='height:1px'></div>",
     "o",
     {0, 0, 400, 100}},
    // Clearance places the cleared block; its children follow their own
    // margins, above the float's bottom if a negative one lifts them there.
    {"a child of a cleared block is lifted by its negative margin",
     "#f{float:left;width:5px;height:10px}",
     "<div><div id=f></div><div style='clear:both;padding-top:7px'>"
     "<div id=c style='margin-top:-12px;height:4px'></div></div></div>",
     "c",
     {0, 5, 400, 4}},
    // A cleared block clears the floats placed before it, not the wider
    // ones inside it, which stand first among the floats of their side.
    {"a cleared block holding a wider right float leaves its container in place",
     "#f{float:right} #c{clear:both}",
     "<div id=o><div id=f></div><div id=c><div style='margin-bottom:-5px'></div>"
     "<div style='float:right;width:42px'></div></div></div>",
     "o",
     {0, 0, 400, 0}},
    {"one holding a wider left float is not pushed down by its child's margin",
     "#f{float:left} #c{clear:left}",
     "<div><div id=f></div><div id=c><div style='margin-top:8px'></div>"
     "<div style='float:left;width:26px'></div></div></div>",
     "c",
     {0, 0, 400, 0}},
    {"nor is the block after it lifted by its child's negative margin",
     "#f{float:left} #c{clear:left}",
     "<div><div id=f></div><div id=c><div style='margin-top:-8px'></div>"
     "<div style='float:left;width:26px'></div></div><div id=n style='height:5px'></div></div>",
     "n",
     {0, 0, 400, 5}},
    {"a cleared block inside another stands at the bottom of the float outside both",
     "#f{float:left;width:10px;height:10px} #c{clear:left}",
     "<div><div id=f></div><div><div id=c><div style='margin-top:8px'></div>"
     "<div style='float:left;width:30px;height:5px'></div></div></div></div>",
     "c",
     {0, 10, 400, 0}},
    // A left float may not stand right of a right float beside it, even
    // one that ends before its container starts.
    {"a left float goes below a right float that ends before its container",
     "#f{float:right;width:20px;height:20px} #u{float:left;width:10px;height:5px}",
     "<div style='width:200px'><div style='width:50px'><div id=f></div></div>"
     "<div style='margin-left:60px'><div id=u></div></div></div>",
     "u",
     {60, 20, 10, 5}},
    // Narrowed beside the right float, the flex box wraps to two lines and
    // would reach over the left float below it: it goes down beside that.
    {"a box narrowed by a right float alone is placed again when it grows",
     "#r{float:right;width:150px;height:10px} #l{float:left;width:100px;height:20px}"
     "#b{display:flex;flex-wrap:wrap} #b div{width:30px;height:10px}",
     "<div style='width:200px'><div id=r></div><div id=l></div>"
     "<div id=b><div></div><div></div></div></div>",
     "b",
     {100, 10, 100, 10}},
    // Beside a float wider than the container the box has no room at all:
    // its content box is empty at the float's edge (its left margin lies
    // over the float), and its right float ends there.
    {"a right float in a box past its container's edge ends at the box",
     "#l{float:left;width:85px;height:18px} #b{overflow:hidden;margin:0 6px}"
     "#f{float:right;width:49px;height:30px}",
     "<div style='width:60px'><div id=l></div><div id=b><div id=f></div></div></div>",
     "f",
     {36, 0, 49, 30}},
    // What needs no width fits beside a right float as beside a left one:
    // a line or a box of auto width in a container of no width that the
    // float covers stays at the top (the float takes nothing from it).
    {"a line of no width that a right float covers stays at the top",
     "#f{float:right;width:15px;height:10px} #t{margin-left:17px;width:0;line-height:6px}"
     "#t span{display:inline-block;width:0;height:4px;vertical-align:top}",
     "<div style='width:25px'><div id=f></div><div id=t><span></span></div></div>",
     "t",
     {17, 0, 0, 6}},
    {"so does a box of auto width there",
     "#f{float:right;width:15px;height:10px} #b{display:flow-root;height:5px}",
     "<div style='width:25px'><div id=f></div><div style='margin-left:17px;width:0'>"
     "<div id=b></div></div></div>",
     "b",
     {17, 0, 0, 5}},
    // Its margins need room where the container has some: past the
    // float's left edge they leave none.
    {"a box of no width whose margin needs room goes below the right float",
     "#f{float:right;width:15px;height:10px}"
     "#b{display:flow-root;margin-left:12px;width:0;height:5px}",
     "<div style='width:25px'><div id=f></div><div id=b></div></div>",
     "b",
     {12, 10, 0, 5}},
    {"a percentage height may leave a border box no content",
     "#o{height:44px} #a{height:7%;box-sizing:border-box;border:3px solid}",
     "<div id=o><div id=a><div style='height:10px'></div></div></div>",
     "a",
     {0, 0, 400, 6}},
    {"and a percentage that comes to 0 is a height of 0",
     "#o{height:44px} #a{height:0%;border:2px solid}",
     "<div id=o><div id=a><div style='height:10px'></div></div></div>",
     "a",
     {0, 0, 400, 4}},
    // Beside the left float the flex box wraps to two lines, too tall for
    // its band; a line lower, one line fits the wider band above the second
    // right float, so it keeps that width there.
    {"a box moved down keeps the wider band its shorter height fits",
     "#l{float:left;width:150px;height:10px} #r1{float:right;width:100px;height:10px}"
     "#r2{float:right;width:150px;height:10px}"
     "#b{display:flex;flex-wrap:wrap} #b div{width:30px;height:10px}",
     "<div style='width:200px'><div id=l></div><div id=r1></div><div id=r2></div>"
     "<div id=b><div></div><div></div></div></div>",
     "b",
     {0, 10, 100, 10}},
    // The border box of a box that keeps its own context keeps clear of the
    // floats; its margins may reach over one below it.
    {"a context box's bottom margin reaches over a float below it",
     "#f{float:left;width:56px;height:10px} #b{overflow:hidden;margin-bottom:30px}",
     "<div style='height:29px'><div style='height:58px'></div><div id=f></div></div>"
     "<div id=b></div>",
     "b",
     {0, 29, 400, 0}},
    {"and so does a text box's, beside a float below its border box",
     "#f{float:left;width:50px;height:10px}"
     "#b{display:flow-root;margin:5px 0 30px;border:2px solid;font-size:10px}",
     "<div style='width:200px'><div style='height:20px'><div style='height:45px'></div>"
     "<div id=f></div></div><div id=b>ab cd ef</div></div>",
     "b",
     {0, 25, 200, 14}},
    {"and so does one moved down past a right float",
     "#r{float:right;width:150px;height:10px} #l1{float:left;width:100px;height:10px}"
     "#l2{float:left;width:150px;height:10px}"
     "#b{display:flex;flex-wrap:wrap} #b div{width:30px;height:10px}",
     "<div style='width:200px'><div id=r></div><div id=l1></div><div id=l2></div>"
     "<div id=b><div></div><div></div></div></div>",
     "b",
     {100, 10, 100, 10}},
    // A percentage of a width still to be found from the content counts as
    // auto there: the content's narrowest is the box's own.
    {"a float holds the content of a percentage-width block",
     "#i{width:50%} #w{width:250px;height:5px}",
     "<div style='width:100px'><div id=t style='float:left'><div id=i><div id=w></div></div>"
     "</div></div>",
     "t",
     {0, 0, 250, 5}},
    {"so does an absolute box, with that block's padding",
     "#i{width:calc(50% + 10px);padding:0 5px} #w{width:250px;height:5px}",
     "<div style='width:100px;position:relative'><div id=t style='position:absolute'>"
     "<div id=i><div id=w></div></div></div></div>",
     "t",
     {0, 0, 260, 5}},
    {"and a min-content grid column",
     "#g{display:grid;grid-template-columns:min-content} #i{width:50%}"
     "#w{width:250px;height:5px}",
     "<div style='width:100px'><div id=g><div id=t><div id=i><div id=w></div></div></div>"
     "</div></div>",
     "t",
     {0, 0, 250, 5}},
    {"a percentage of a given width is no auto width",
     "#i{width:50%} #w{width:250px;height:5px}",
     "<div style='width:100px'><div id=t style='float:left'><div style='width:80px'>"
     "<div id=i><div id=w></div></div></div></div></div>",
     "t",
     {0, 0, 80, 5}},
    // Beside a float such a box goes by its width alone, its content
    // overflowing.
    {"a context box of a percentage width goes beside a float whatever its content",
     "#f{float:left;width:82px;height:86px} #a{overflow:hidden;width:40%;height:40px}"
     "#w{width:211px;height:5px}",
     "<div style='width:240px'><div id=f></div><div id=a><div id=w></div></div></div>",
     "a",
     {82, 0, 96, 40}},
    // The rendered legend sits in the top border (pulled up by the border and
    // the padding) as wide as its text and padding: 6 letters of 8 px.
    {"a fieldset's legend is as wide as its text",
     "fieldset,legend{display:block;line-height:20px} #f{border:2px solid;padding:5px 10px}"
     "#l{padding:0 2px}",
     "<div style='width:300px'><fieldset id=f><legend id=l>abc de</legend><div>x</div>"
     "</fieldset></div>",
     "l",
     {12, 0, 52, 20}},
    {"and one with a width of its own keeps it",
     "fieldset,legend{display:block;line-height:20px} #f{border:2px solid;padding:5px 10px}"
     "#l{width:100px}",
     "<div style='width:300px'><fieldset id=f><legend id=l>abc de</legend><div>x</div>"
     "</fieldset></div>",
     "l",
     {12, 0, 100, 20}},
    // What follows the legend starts below it and the padding (20 + 5) with
    // its own top margin: the legend's bottom margin, which holds that
    // padding, joins neither it nor the fieldset's bottom.
    {"a block below a fieldset's legend keeps its own top margin",
     "fieldset,legend{display:block;line-height:20px} #f{border:2px solid;padding:5px 10px}",
     "<div style='width:300px'><fieldset id=f><legend>abc</legend>"
     "<div id=c style='margin-top:8px'>x</div></fieldset></div>",
     "c",
     {12, 33, 276, 20}},
    {"and a fieldset of a legend alone keeps the padding below it",
     "fieldset,legend{display:block;line-height:20px}"
     "#f{border:2px solid;border-bottom:0;padding:5px 10px 0}",
     "<div style='width:300px'><fieldset id=f><legend>abc</legend></fieldset></div>",
     "f",
     {0, 0, 300, 25}},
    // The content below the legend is a formatting context of its own: it
    // holds its floats, and the fieldset grows to take them in.
    {"a float below a fieldset's legend stays inside the fieldset",
     "fieldset,legend{display:block;line-height:20px} #f{border:2px solid;padding:5px 10px}",
     "<div style='width:300px'><fieldset id=f><legend>abc</legend>"
     "<div style='float:left;width:50px;height:60px'></div></fieldset></div>",
     "f",
     {0, 0, 300, 92}},
    // An inline-block counts its own narrowest width in its container's,
    // whatever width the line lays it out at: two 30 px boxes that may break
    // apart need 30 px; glued after a 20 px box in a line that may not
    // break, 50.
    {"an inline-block adds its narrowest width to a min-content width",
     "#o{width:min-content} #i{display:inline-block} b{display:inline-block;width:30px;height:5px}",
     "<div id=o><div id=i><b></b> <b></b></div></div>",
     "o",
     {0, 0, 30, 32}},
    {"and so it does glued into a run that may not break",
     "#o{width:min-content;white-space:nowrap} #i{display:inline-block;white-space:normal}"
     " b{display:inline-block;width:30px;height:5px} i{display:inline-block;width:20px;height:5px}",
     "<div id=o><i></i><div id=i><b></b> <b></b></div></div>",
     "o",
     {0, 0, 50, 32}},
    // A scroll container's narrowest width is its content's: a float, an
    // inline-block or a min-content width holding one is as wide as what
    // cannot break inside it (a 90 px box), past a 50 px container.
    {"a float holding a scroll container is as wide as its content's minimum",
     "#s{overflow:hidden}",
     "<div style='width:50px'><div id=a style='float:left'><div id=s>"
     "<div style='width:90px;height:5px'></div></div></div></div>",
     "a",
     {0, 0, 90, 5}},
    {"so is an inline-block that scrolls",
     "#a{display:inline-block;overflow:auto;vertical-align:top}",
     "<div style='width:50px'><div id=a><div style='width:90px;height:5px'></div></div></div>",
     "a",
     {0, 0, 90, 5}},
    {"and a min-content width around a scroll container",
     "#s{overflow:scroll}",
     "<div id=a style='width:min-content'><div id=s>"
     "<div style='width:90px;height:5px'></div></div></div>",
     "a",
     {0, 0, 90, 5}},
    // Beside a float its margins reach over the float, its border box
    // clear of it.
    {"a scroll container still narrows beside a float to its edges",
     "#l{float:left;width:30px;height:10px} #s{overflow:hidden;margin:0 2px}",
     "<div style='width:50px'><div id=l></div><div id=s>"
     "<div style='width:90px;height:5px'></div></div></div>",
     "s",
     {30, 0, 18, 5}},
    // A box that keeps its own context beside floats needs the room they
    // take in its widest layout, not what lies empty past them: a right
    // float in a narrower block leaves the room right of it empty.
    {"a right float in a percentage block takes only its own width beside a context box",
     "#r{float:right;width:10px;height:5px} #b{display:flow-root;height:5px}",
     "<div style='width:200px'><div id=a style='float:left'><div style='width:60%'>"
     "<div id=r></div></div><div id=b></div></div></div>",
     "a",
     {0, 0, 10, 5}},
    {"so do two, the second going below the first once the block is that narrow",
     "#r,#q{float:right;width:20px;height:10px} #q{width:15px} #b{display:flow-root;height:4px}",
     "<div style='width:300px'><div id=a style='float:left'><div style='width:40%'>"
     "<div id=r></div><div id=q></div></div><div id=b></div></div></div>",
     "a",
     {0, 0, 35, 20}},
    {"and one in a block of a length, which is as wide as that length",
     "#r{float:right;width:10px;height:5px} #b{display:flow-root;height:5px}",
     "<div style='width:200px'><div id=a style='float:left'><div style='width:50px'>"
     "<div id=r></div></div><div id=b></div></div></div>",
     "a",
     {0, 0, 50, 5}},
    // The same on the other side: a left float in a block that an auto
    // margin or right-to-left text puts at the right leaves the room left
    // of it empty.
    {"a left float in a block pushed right by an auto margin takes only its own width",
     "#r{float:left;width:10px;height:5px} #b{display:flow-root;height:5px}",
     "<div style='width:200px'><div id=a style='float:left'><div "
     "style='width:50px;margin-left:auto'><div id=r></div></div><div id=b></div></div></div>",
     "a",
     {0, 0, 50, 5}},
    {"and one in a percentage block of right-to-left text",
     "#r{float:left;width:10px;height:5px} #b{display:flow-root;height:5px}",
     "<div style='width:200px;direction:rtl'><div id=a style='float:left'><div "
     "style='width:60%'><div id=r></div></div><div id=b></div></div></div>",
     "a",
     {0, 0, 10, 5}},
    {"floats on both sides of a centred block take their own widths",
     "#l{float:left;width:12px;height:10px} #r{float:right;width:9px;height:10px} "
     "#b{display:flow-root;height:4px}",
     "<div style='width:300px'><div id=a style='float:left'><div "
     "style='width:80px;margin:0 auto'><div id=l></div><div id=r></div></div><div "
     "id=b></div></div></div>",
     "a",
     {0, 0, 80, 10}},
    {"a right float beside the context box directly adds its width to the box's",
     "#r{float:right;width:10px;height:5px} #b{display:flow-root;width:20px;height:5px}",
     "<div style='width:200px'><div id=a style='float:left'><div id=r></div><div id=b></div>"
     "</div></div>",
     "a",
     {0, 0, 30, 5}},
};

class BlockBoxes : public LayoutTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BlockBoxes, BorderBoxByHand) {
    const BoxCase& c = GetParam();
    std::string html = c.html;
    Document d = build(html, c.css);
    if (std::string_view(c.id) == "body") {
        Document::set_attribute(d, *names, d.at(*d.root).children.back(), "id", "body");
    }
    const render_layout::PassResult pass = render_layout::layout_document(d, context);
    ASSERT_FALSE(pass.stopped);
    const Rect r = border_box(d, c.id);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.name;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.name;
    EXPECT_NEAR(r.width, c.expected.width, 1e-3) << c.name;
    EXPECT_NEAR(r.height, c.expected.height, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BlockBoxes, ::testing::ValuesIn(kBoxCases),
                         testing_support::case_name<BoxCase>);

// A pass that finds the root's layout kept places it again from that
// layout: its auto margins and offsets move it once.
TEST_F(LayoutTest, TheRootStaysWhereItsMarginsPutItOverPasses) {
    Document d =
        build("<div id=a style='height:4px'></div>",
              "html{max-width:200px;margin:auto;position:relative;left:3px}body{margin:0}");
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_FALSE(render_layout::layout_document(d, context).stopped) << pass;
        const Rect r = border_box(d, "a");
        EXPECT_NEAR(r.x, 103, 1e-3) << pass;
        EXPECT_NEAR(r.width, 200, 1e-3) << pass;
    }
}

// `levels` blocks each the first child of the one before, the i-th opened by
// `open(i)`, around `inner`.
template <typename Open>
std::string first_children(int levels, Open open, const std::string& inner) {
    std::string html;
    for (int i = 0; i < levels; ++i) html += open(i);
    html += inner;
    for (int i = 0; i < levels; ++i) html += "</div>";
    return html;
}

// Top margins of both signs joined through many levels of first children:
// the largest positive one plus the most negative one, wherever each sits.
TEST_F(LayoutTest, MarginsOfBothSignsJoinThroughDeepFirstChildren) {
    const auto open = [](int i) {
        return i % 2 == 0 ? "<div style='margin:3px 0 -2px'>" : "<div style='margin:-5px 0 6px'>";
    };
    // 110 levels: within the document depth limit.
    Document d =
        build("<div id=w style='padding:20px 0'>" +
              first_children(110, open, "<div id=c style='height:5px;margin:4px 0 -7px'></div>") +
              "</div>");
    const render_layout::PassResult pass = render_layout::layout_document(d, context);
    ASSERT_FALSE(pass.stopped);
    EXPECT_FLOAT_EQ(border_box(d, "c").y, 20 + 4 - 5);
    // Below: 6 - 7; the wrapper's padding holds the joined margins in.
    EXPECT_FLOAT_EQ(border_box(d, "w").height, 20 + (4 - 5) + 5 + (6 - 7) + 20);
}

// The same beside a float, where a child starts matters to what is
// inside it: each level is laid out where its joined margins put it, the
// chain once more as a whole where it moves below a sibling, and not twice
// again at every level.
TEST_F(LayoutTest, DeepFirstChildrenBesideAFloatAreLaidOutOnceMore) {
    const auto open = [](int) { return "<div style='margin-top:1px'>"; };
    Document d = build(
        "<div style='float:left;width:10px;height:500px'></div><div style='height:2px'></div>"
        "<div id=w>" +
        first_children(40, open, "<div id=c style='height:5px;margin-top:4px'></div>") + "</div>");
    const render_layout::PassResult pass = render_layout::layout_document(d, context);
    ASSERT_FALSE(pass.stopped);
    EXPECT_LT(pass.steps, 3 * d.elements.size());
    EXPECT_FLOAT_EQ(border_box(d, "w").y, 2 + 4);
    EXPECT_FLOAT_EQ(border_box(d, "c").y, 2 + 4);
}

// Inline content of a fixed height with one line at its top, standing in
// for the inline layout.
float g_content_height = 0;
LayoutResult one_line(Document& document, const LayoutContext&, RenderItemId container,
                      const LayoutConstraints&, FormattingContext&) {
    RenderItem& item = render_arena::get(document.render, container);
    item.size.height = g_content_height;
    item.line_layout->lines.assign(1, LineRecord{0, 0, 0, 0, g_content_height, 0, {}});
    return {};
}

TEST_F(LayoutTest, ButtonsCentreTheirContent) {
    ContentHooks& hooks = content_hooks();
    const ContentHooks saved = hooks;
    hooks.inline_content = one_line;
    for (const auto& [content, moved] : {std::pair{20.0f, 10.0f}, std::pair{39.6f, 0.0f}}) {
        g_content_height = content;
        Document d = build("<button id=b>x</button>",
                           "button{display:block;height:40px;padding:0;border:0}");
        render_layout::layout_document(d, context);
        const RenderItem& b = render_arena::get(d.render, item_of(d, "b"));
        ASSERT_EQ(b.box_kind, BoxKind::InlineContent);
        EXPECT_FLOAT_EQ(b.size.height, 40);
        EXPECT_FLOAT_EQ(b.line_layout->lines.front().top, moved) << content;
    }
    hooks = saved;
}

// A button whose content is a block (an input's label box, a div in a
// button) centres it too: the block's own height, not the button's given
// one, is the content's.
TEST_F(LayoutTest, ButtonsCentreTheirBlockContent) {
    const struct {
        const char* html;
        float child_y;
    } cases[] = {
        {"<input id=b type=submit value=Go style='height:40px'>", 12},
        {"<input id=b type=button value=Go>", 0},
        {"<button id=b style='height:40px'><div style='height:10px'></div></button>", 15},
        {"<button id=b style='height:40px'><div style='height:10px;margin-bottom:6px'></div>"
         "</button>",
         12},
    };
    for (const auto& c : cases) {
        Document d = build(c.html, "input,button{display:block;padding:0;border:0}");
        render_layout::layout_document(d, context);
        const RenderItem& b = render_arena::get(d.render, item_of(d, "b"));
        ASSERT_EQ(b.box_kind, BoxKind::BlockChildren) << c.html;
        ASSERT_FALSE(b.children.empty()) << c.html;
        EXPECT_FLOAT_EQ(render_arena::get(d.render, b.children.front()).pos.y, c.child_y) << c.html;
    }
}

TEST_F(LayoutTest, ResultWidthsOfBlocks) {
    Document d = build(
        "<div id=h style='overflow:hidden;margin:0 3px;padding:2px;border-left:1px solid'>"
        "<div style='width:50px;height:1px'></div></div>"
        "<div id=v style='margin:0 3px;padding:2px;border-left:1px solid'><div "
        "style='width:50px;height:1px'></div></div>"
        "<div id=t style='display:table;width:300px;margin:0 10px'></div>"
        "<div id=b style='display:table;box-sizing:border-box;width:300px;height:100px;margin:10px;"
        "padding:5px;border:2px solid'></div>"
        "<div id=c style='display:table;width:300px;height:100px;margin:10px;padding:5px;"
        "border:2px solid'></div>");
    render_layout::layout_document(d, context);
    LayoutConstraints c;
    c.width = {400, SizeValue::kLength};
    c.height = {300, SizeValue::kLength};
    const LayoutResult hidden =
        render_layout::layout(d, {0, 0}, context, item_of(d, "h"), c, nullptr, 0);
    EXPECT_FLOAT_EQ(hidden.minimum, 50 + 11);
    EXPECT_FLOAT_EQ(hidden.preferred, 50 + 11);
    const LayoutResult visible =
        render_layout::layout(d, {0, 0}, context, item_of(d, "v"), c, nullptr, 0);
    EXPECT_FLOAT_EQ(visible.minimum, 50 + 11);
    // A table's width and height are of the box its box-sizing names; its
    // margins stay outside them.
    struct Case {
        const char* id;
        float width, height;
    };
    const Case cases[] = {{"t", 300, 0}, {"b", 300 - 14, 100 - 14}, {"c", 300, 100}};
    for (const Case& k : cases) {
        const LayoutConstraints sizes =
            render_layout::resolve_sizes(d, context, item_of(d, k.id), c);
        EXPECT_FLOAT_EQ(sizes.width.value, k.width) << k.id;
        EXPECT_EQ(sizes.width.kind, SizeValue::kLength) << k.id;
        if (k.height > 0) {
            EXPECT_FLOAT_EQ(sizes.height.value, k.height) << k.id;
        }
    }
}

}  // namespace
}  // namespace vireolay
