/*
 * Checks flex container layout by building small HTML documents, laying them out and comparing the
 * results with numbers worked out by hand. Most of it is one table: string helpers write the
 * markup, a row pairs that markup with an element id and the rectangle it should get, and one
 * parameterized test builds, lays out and measures each row. The tests after the table look at
 * what a rectangle cannot show: the intrinsic widths a container reports, the number of lines it
 * records, and the references those lines keep on their items. Layout has to run before a box is
 * read in each of them, and every test builds a document of its own, so no test depends on
 * another.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/tests/rect_check.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// One row of the table: markup, the element to look at, and where it should end up. Rows are
// written as plain brace lists, so the order of the fields is the order of the values in each row,
// and a field added anywhere but at the end shifts the meaning of the values after it. A row
// checks one rectangle only; where two boxes of the same layout matter, the markup is repeated in
// a second row with another id.
struct FlexCase {
    // States the rule the row pins down. Some names carry on from the row above, such as "and no
    // further" or "and the next item keeps its place", so moving or sorting rows can leave a name
    // that no longer makes sense by itself.
    const char* name;
    // A std::string, unlike its neighbours, because the helpers assemble it at run time. Rows that
    // set font-size:10px count 5 px for each character, spaces included, and 10 px for each line
    // of text. So "aa bb cc" is 40 px wide on one line, while at a width of 20 px "aa bb" (25 px)
    // does not fit and the text takes three lines, 30 px in all.
    std::string html;
    // The element whose border box is compared, without a leading '#'. The flex helper gives the
    // container the id c, so a row naming c checks the container itself, and its items must use
    // other ids: the rows with three named boxes call them a, b and d.
    const char* id;
    // Written as x, y, width, height. A value that does not come out even stays an expression:
    // with space-evenly, two 20 px boxes in 200 px leave 160 px for three equal gaps, so the
    // second box starts after two gaps and one box, at 20 + 2 * 160 / 3, about 126.67.
    Rect expected;  // border box in document coordinates, viewport 400 x 300
};

// Writes an empty div. Having no content, it has an automatic minimum of 0 and can shrink as far
// as its own min-width or padding allows, which is why two 100 px boxes in a 100 px row come out
// at 50 px each. Rows that need a content size write their divs out in full instead. The style
// goes between single quotes, so it must not contain one.
std::string box(const char* id, const char* style) {
    // The tag is left open here so that the id can be put in or left out before the style follows.
    std::string s = "<div";
    // An empty id means no id attribute at all, which lets a row hold several filler boxes without
    // giving two elements the same id. The test reads the first character, so the pointer itself
    // must not be null; pass "" for an unnamed box.
    if (*id != 0) s += std::string(" id=") + id;
    // The style attribute is written even when the style is empty. Starting from the std::string
    // makes each + join text; two literals or character pointers could not be added this way.
    return s + " style='" + style + "'></div>";
}

// Wraps ready-made children in a flex container with the id c. The children are inserted as they
// are, so they may be bare text, boxes from the other helpers or nested containers, but a second
// call nested inside would repeat the id c. Nested flex containers in the table are therefore
// written out by hand with the id a.
std::string flex(const char* style, const std::string& children) {
    // The caller's style comes after display:flex, and in CSS the later of two declarations of a
    // property wins. The inline container rows rely on this: they pass display:inline-flex and get
    // an inline container from the same helper. Putting display:flex last would quietly turn those
    // rows into block-level ones.
    return std::string("<div id=c style='display:flex;") + style + "'>" + children + "</div>";
}

// A column of a 35 px height holding boxes 10, 12 and 14 px tall: two
// lines where it wraps.
std::string three_high_boxes(const char* wrap) {
    // The heights are chosen around the 35 px limit: 10 + 12 = 22 fits, and adding 14 gives 36,
    // one pixel too many, so a wrapping column breaks before the third box. Its lines are then 7
    // px and 9 px across, 16 px together. Pass "flex-wrap:wrap" for that, or "" for a column that
    // keeps all three in one line, 9 px across. The distinct widths 5, 7 and 9 show which boxes
    // ended up in which line.
    return std::string("<div id=a style='display:flex;flex-direction:column;height:35px;") + wrap +
           "'>" + box("", "width:5px;height:10px") + box("", "width:7px;height:12px") +
           box("", "width:9px;height:14px") + "</div>";
}

// A 20 x 10 px box whose line of text starts `top` px below its top: its
// baseline lies above that top when `top` is far enough below 0.
std::string text_at(const char* id, int top) {
    // The lift comes from a margin on an inner div, so the outer box keeps its 20 x 10 px size
    // whatever the value of top. This works because the box is used as a flex item: a flex item's
    // margins do not collapse with its children's, whereas in plain block flow the inner margin
    // would merge with the outer box's and move the whole box. Of two such items lifted by 20 and
    // 30 px, the second has the baseline 10 px higher and moves down 10 px to meet the first,
    // hence the y of 10 in its row.
    return std::string("<div id=") + id +
           " style='height:10px;width:20px'><div style='margin-top:" + std::to_string(top) +
           "px'>x</div></div>";
}

// Adds a row as the parameter to the ordinary layout fixture. WithParamInterface is used rather
// than TestWithParam because LayoutTest already is a test fixture, and TestWithParam would bring
// in a second Test base. googletest constructs a new fixture object for each row.
class FlexBoxes : public LayoutTest, public ::testing::WithParamInterface<FlexCase> {};

// Worked by hand from the flex rules: base sizes from widths (empty boxes
// measure 0), free space shared by grow factors or taken back by shrink
// factors weighted by base size, then justify-content and alignment.
const FlexCase kFlexCases[] = {
    // A relatively positioned item moves by its offsets from its place in
    // the line, percentages against the container's content box; the line
    // and the other items stay where they are (the browser's boxes).
    {"a relatively positioned item moves by its offsets",
     flex("width:100px;height:40px",
          "<div id=a style='width:20px;height:10px;position:relative;top:-15px;left:7px'></div>"
          "<div id=b style='width:20px;height:10px'></div>"),
     "a",
     {7, -15, 20, 10}},
    {"and the next item keeps its place",
     flex("width:100px;height:40px",
          "<div id=a style='width:20px;height:10px;position:relative;top:-15px;left:7px'></div>"
          "<div id=b style='width:20px;height:10px'></div>"),
     "b",
     {20, 0, 20, 10}},
    {"a relatively positioned item's percentages",
     flex("width:100px;height:40px",
          "<div id=a style='width:20px;height:10px;position:relative;top:50%;left:10%'></div>"),
     "a",
     {10, 20, 20, 10}},
    {"a relatively positioned item in a column",
     flex("flex-direction:column;width:100px",
          "<div id=a style='height:10px;position:relative;bottom:4px;right:3px'></div>"),
     "a",
     {-3, -4, 100, 10}},
    {"items sit side by side",
     flex("", box("a", "width:50px;height:10px") + box("b", "width:30px;height:20px")),
     "b",
     {50, 0, 30, 20}},
    {"a fixed height is not stretched",
     flex("", box("a", "width:50px;height:10px") + box("b", "width:30px;height:20px")),
     "a",
     {0, 0, 50, 10}},
    {"an auto height stretches to the line",
     flex("", box("a", "width:50px") + box("b", "width:30px;height:20px")),
     "a",
     {0, 0, 50, 20}},
    {"grow takes the free space",
     flex("", box("a", "flex-grow:1;height:5px") + box("b", "width:100px;height:5px")),
     "a",
     {0, 0, 300, 5}},
    {"the box after a grown one",
     flex("", box("a", "flex-grow:1;height:5px") + box("b", "width:100px;height:5px")),
     "b",
     {300, 0, 100, 5}},
    {"grow factors summing under one take their share of the space",
     flex("width:200px", box("a", "width:50px;flex-grow:.2;height:5px") +
                             box("b", "width:50px;flex-grow:.2;height:5px")),
     "b",
     {70, 0, 70, 5}},
    {"a grow factor under half a thousandth is none",
     flex("width:200px",
          box("a", "flex-grow:.0004;height:5px") + box("b", "flex-grow:1;height:5px")),
     "b",
     {0, 0, 200, 5}},
    {"shrink by base size",
     flex("width:100px", box("a", "width:100px;height:5px") + box("b", "width:100px;height:5px")),
     "b",
     {50, 0, 50, 5}},
    {"shrink weighted by base size",
     flex("width:100px", box("a", "width:150px;height:5px") + box("b", "width:50px;height:5px")),
     "b",
     {75, 0, 25, 5}},
    {"a negative shrink acts as one",
     flex("width:100px",
          box("a", "width:100px;height:5px;flex-shrink:-2") + box("b", "width:100px;height:5px")),
     "b",
     {50, 0, 50, 5}},
    {"an item at its max size frees the rest for others",
     flex("width:300px",
          box("a", "flex-grow:1;max-width:50px;height:5px") + box("b", "flex-grow:1;height:5px")),
     "b",
     {50, 0, 250, 5}},
    {"an item at its min size while shrinking",
     flex("width:100px",
          box("a", "width:100px;min-width:80px;height:5px") + box("b", "width:100px;height:5px")),
     "b",
     {80, 0, 20, 5}},
    {"justify center",
     flex("width:200px;justify-content:center", box("a", "width:50px;height:5px")),
     "a",
     {75, 0, 50, 5}},
    {"justify flex-end",
     flex("width:200px;justify-content:flex-end", box("a", "width:50px;height:5px")),
     "a",
     {150, 0, 50, 5}},
    {"space-between puts the last item at the end",
     flex("width:200px;justify-content:space-between", box("", "width:20px;height:5px") +
                                                           box("", "width:20px;height:5px") +
                                                           box("a", "width:20px;height:5px")),
     "a",
     {180, 0, 20, 5}},
    {"space-between with one item starts it",
     flex("width:200px;justify-content:space-between", box("a", "width:50px;height:5px")),
     "a",
     {0, 0, 50, 5}},
    {"space-between with one item in a reversed row ends it",
     flex("width:200px;justify-content:space-between;flex-direction:row-reverse",
          box("a", "width:50px;height:5px")),
     "a",
     {150, 0, 50, 5}},
    {"space-around with one item centres it",
     flex("width:200px;justify-content:space-around", box("a", "width:50px;height:5px")),
     "a",
     {75, 0, 50, 5}},
    {"space-evenly",
     flex("width:200px;justify-content:space-evenly",
          box("", "width:20px;height:5px") + box("a", "width:20px;height:5px")),
     "a",
     {20 + 2 * 160.0f / 3, 0, 20, 5}},
    {"space-between with negative free space acts as flex-start",
     flex("width:50px;justify-content:space-between",
          box("", "width:40px;height:5px;flex-shrink:0") +
              box("a", "width:40px;height:5px;flex-shrink:0")),
     "a",
     {40, 0, 40, 5}},
    {"row-reverse starts at the right",
     flex("width:200px;flex-direction:row-reverse",
          box("a", "width:50px;height:5px") + box("b", "width:30px;height:5px")),
     "b",
     {120, 0, 30, 5}},
    {"order moves an item first",
     flex("", box("a", "width:50px;height:5px") + box("b", "width:30px;height:5px;order:-1")),
     "a",
     {30, 0, 50, 5}},
    {"equal orders keep child order",
     flex("",
          box("a", "width:50px;height:5px;order:2") + box("b", "width:30px;height:5px;order:2")),
     "b",
     {50, 0, 30, 5}},
    {"wrap starts a new line",
     flex("width:100px;flex-wrap:wrap", box("", "width:40px;height:10px") +
                                            box("", "width:40px;height:10px") +
                                            box("a", "width:40px;height:10px")),
     "a",
     {0, 10, 40, 10}},
    {"a wrapped container is as tall as its lines",
     flex("width:100px;flex-wrap:wrap", box("", "width:40px;height:10px") +
                                            box("", "width:40px;height:10px") +
                                            box("a", "width:40px;height:10px")),
     "c",
     {0, 0, 100, 20}},
    {"wrap-reverse puts the first line last",
     flex("width:100px;flex-wrap:wrap-reverse", box("b", "width:40px;height:10px") +
                                                    box("", "width:40px;height:10px") +
                                                    box("a", "width:40px;height:10px")),
     "b",
     {0, 10, 40, 10}},
    {"a short item in a wrap-reverse line sits at its far side",
     flex("width:100px;flex-wrap:wrap-reverse", box("a", "width:40px;height:10px") +
                                                    box("", "width:40px;height:14px") +
                                                    box("", "width:40px;height:10px")),
     "a",
     {0, 14, 40, 10}},
    {"wrap-reverse lines stretched over the cross space",
     flex("width:100px;height:100px;flex-wrap:wrap-reverse", box("a", "width:40px;height:10px") +
                                                                 box("", "width:40px;height:14px") +
                                                                 box("", "width:40px;height:10px")),
     "a",
     {0, 90, 40, 10}},
    {"align-content center in a tall container",
     flex("width:100px;height:100px;flex-wrap:wrap;align-content:center",
          box("", "width:60px;height:10px") + box("a", "width:60px;height:10px")),
     "a",
     {0, 50, 60, 10}},
    {"a single-line container's line fills it whatever align-content says",
     flex("width:100px;height:50px;align-content:center", box("a", "width:30px")),
     "a",
     {0, 0, 30, 50}},
    {"and its items align within the whole height",
     flex("width:100px;height:50px;align-content:flex-start;align-items:flex-end",
          box("a", "width:30px;height:10px")),
     "a",
     {0, 40, 30, 10}},
    {"align-content space-evenly spaces the lines and the edges alike",
     flex("width:100px;height:90px;flex-wrap:wrap;align-content:space-evenly",
          box("", "width:60px;height:10px") + box("a", "width:60px;height:20px")),
     "a",
     {0, 50, 60, 20}},
    {"align-content space-evenly centres a single line",
     flex("width:100px;height:90px;flex-wrap:wrap;align-content:space-evenly",
          box("a", "width:60px;height:10px")),
     "a",
     {0, 40, 60, 10}},
    {"align-content space-evenly starts lines that overflow",
     flex("width:100px;height:20px;flex-wrap:wrap;align-content:space-evenly",
          box("", "width:60px;height:10px") + box("a", "width:60px;height:20px")),
     "a",
     {0, 10, 60, 20}},
    {"align-content space-evenly under wrap-reverse",
     flex("width:100px;height:90px;flex-wrap:wrap-reverse;align-content:space-evenly",
          box("a", "width:60px;height:10px") + box("", "width:60px;height:20px")),
     "a",
     {0, 60, 60, 10}},
    {"align-content stretch shares the cross space",
     flex("width:100px;height:100px;flex-wrap:wrap",
          box("", "width:60px;height:10px") + box("a", "width:60px")),
     "a",
     {0, 55, 60, 45}},
    {"an auto start margin pushes to the end",
     flex("width:200px", box("a", "width:50px;height:5px;margin-left:auto")),
     "a",
     {150, 0, 50, 5}},
    {"auto margins on both sides centre",
     flex("width:200px;height:50px", box("a", "width:50px;height:10px;margin:auto")),
     "a",
     {75, 20, 50, 10}},
    {"align-items center",
     flex("height:100px;align-items:center", box("a", "width:50px;height:20px")),
     "a",
     {0, 40, 50, 20}},
    {"align-items flex-end",
     flex("height:100px;align-items:flex-end", box("a", "width:50px;height:20px")),
     "a",
     {0, 80, 50, 20}},
    {"align-self end beats the container",
     flex("height:100px;align-items:center", box("a", "width:50px;height:20px;align-self:end")),
     "a",
     {0, 80, 50, 20}},
    {"self-start stretches like normal",
     flex("height:100px", box("a", "width:50px;align-self:self-start")),
     "a",
     {0, 0, 50, 100}},
    {"a row's line is cut to the container's height",
     flex("height:30px", box("a", "width:50px;height:80px") + box("b", "width:50px")),
     "b",
     {50, 0, 50, 30}},
    {"column items stretch across",
     flex("flex-direction:column", box("a", "height:10px") + box("b", "height:20px")),
     "b",
     {0, 10, 400, 20}},
    {"a column container is as tall as its items",
     flex("flex-direction:column", box("a", "height:10px") + box("b", "height:20px")),
     "c",
     {0, 0, 400, 30}},
    {"column justify center",
     flex("flex-direction:column;height:100px;justify-content:center",
          box("a", "height:10px") + box("b", "height:20px")),
     "a",
     {0, 35, 400, 10}},
    {"column grow",
     flex("flex-direction:column;height:100px",
          box("a", "height:10px") + box("b", "height:20px;flex-grow:1")),
     "b",
     {0, 10, 400, 90}},
    {"column align center uses the preferred width",
     flex("flex-direction:column;align-items:center",
          "<div id=a><div style='width:60px;height:4px'></div></div>"),
     "a",
     {170, 0, 60, 4}},
    {"column gap",
     flex("flex-direction:column;row-gap:5px", box("a", "height:10px") + box("b", "height:20px")),
     "b",
     {0, 15, 400, 20}},
    {"column gap between items",
     flex("column-gap:10px", box("a", "width:50px;height:5px") + box("b", "width:50px;height:5px")),
     "b",
     {60, 0, 50, 5}},
    {"a percentage row gap in a row container is 0",
     flex("width:100px;flex-wrap:wrap;row-gap:50%",
          box("", "width:60px;height:10px") + box("a", "width:60px;height:10px")),
     "a",
     {0, 10, 60, 10}},
    {"a calc gap keeps its pixels",
     flex("column-gap:calc(10px + 10%)",
          box("a", "width:50px;height:5px") + box("b", "width:50px;height:5px")),
     "b",
     {60, 0, 50, 5}},
    {"an absolute child takes no place",
     flex("",
          box("", "position:absolute;width:50px;height:5px") + box("b", "width:30px;height:5px")),
     "b",
     {0, 0, 30, 5}},
    // An absolute child's static position: its margin box aligned in the
    // content box as the sole flex item would be.
    {"an absolute child starts at the right of a right-to-left row",
     flex("direction:rtl;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px")),
     "a",
     {190, 0, 10, 10}},
    {"an absolute child is centred with its margin box",
     flex("justify-content:center;align-items:center;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px;margin-left:20px")),
     "a",
     {105, 15, 10, 10}},
    {"an absolute child of a reversed column goes to its main end",
     flex("flex-direction:column-reverse;align-items:flex-end;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px")),
     "a",
     {190, 30, 10, 10}},
    {"an absolute child takes align-self over align-items",
     flex("align-items:flex-end;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px;align-self:center")),
     "a",
     {0, 15, 10, 10}},
    {"an absolute child stretched goes to the wrap-reverse cross start",
     flex("flex-wrap:wrap-reverse;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px")),
     "a",
     {0, 30, 10, 10}},
    {"an absolute child with space-around is centred",
     flex("justify-content:space-around;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px")),
     "a",
     {95, 0, 10, 10}},
    {"an absolute child with space-between starts",
     flex("justify-content:space-between;flex-direction:row-reverse;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px")),
     "a",
     {190, 0, 10, 10}},
    {"an absolute child's offset wins on its own axis only",
     flex("justify-content:flex-end;align-items:center;width:200px;height:40px",
          box("a", "position:absolute;width:10px;height:10px;top:3px")),
     "a",
     {190, 3, 10, 10}},
    {"flex-basis wins over width",
     flex("",
          box("a", "width:50px;flex-basis:80px;height:5px") + box("b", "width:10px;height:5px")),
     "b",
     {80, 0, 10, 5}},
    {"a percentage basis",
     flex("width:200px", box("a", "flex-basis:25%;height:5px") + box("b", "width:10px;height:5px")),
     "b",
     {50, 0, 10, 5}},
    {"paddings count in the outer size",
     flex("width:200px",
          box("a", "width:50px;padding:0 5px;height:5px") + box("b", "width:10px;height:5px")),
     "b",
     {60, 0, 10, 5}},
    {"a border-box width holds its padding",
     flex("width:200px", box("a", "width:50px;padding:0 5px;height:5px;box-sizing:border-box") +
                             box("b", "width:10px;height:5px")),
     "b",
     {50, 0, 10, 5}},
    {"margins count in the outer size",
     flex("width:200px",
          box("a", "width:50px;margin:0 7px;height:5px") + box("b", "width:10px;height:5px")),
     "b",
     {64, 0, 10, 5}},
    // wrap-reverse puts the cross-start edge at the far side: a stretched
    // box that its maximum keeps short of the line sits there.
    {"wrap-reverse column, a stretched box held by max-width",
     flex("flex-direction:column;flex-wrap:wrap-reverse;width:200px",
          box("a", "max-width:30px;height:10px")),
     "a",
     {170, 0, 30, 10}},
    {"wrap-reverse row, a stretched box held by max-height",
     flex("flex-wrap:wrap-reverse;height:50px", box("a", "width:10px;max-height:20px")),
     "a",
     {0, 30, 10, 20}},
    // A shrink-to-fit container's width counts an item's max-content size,
    // not its flex basis, unless the item may not flex that way.
    {"a zero basis that may grow counts its content",
     flex("float:left",
          "<div id=a style='flex:1 1 0;height:5px'><div "
          "style='width:60px;height:5px'></div></div>"),
     "a",
     {0, 0, 60, 5}},
    {"a column's auto-width item fits the container's width",
     flex("flex-direction:column;align-items:flex-start;width:100px",
          "<div id=a style='margin:0 10px;height:5px'><div style='width:50px;height:5px;"
          "display:inline-block'></div> <div style='width:50px;height:5px;"
          "display:inline-block'></div></div>"),
     "a",
     {10, 0, 80, 5}},
    // An item of a column whose cross size is not definite is measured for
    // its height at the width it is laid out at: its content fitted within
    // the container's width, here its narrowest, 307 px, where its text
    // takes two lines (three at the container's 184 px).
    {"a wrapping column's item is measured at its fitted width",
     flex("flex-direction:column;flex-wrap:wrap;width:184px;font-size:10px",
          "<div id=a style='display:flex'><div style='width:302px'></div>b i i</div>"),
     "a",
     {0, 0, 307, 20}},
    {"and an item not stretched in a column that never wraps",
     flex("flex-direction:column;align-items:flex-start;width:184px;font-size:10px",
          "<div id=a style='display:flex'><div style='width:302px'></div>b i i</div>"),
     "a",
     {0, 0, 307, 20}},
    {"but a stretched item of a column that never wraps at the container's width",
     flex("flex-direction:column;width:184px;font-size:10px",
          "<div id=a style='display:flex'><div style='width:302px'></div>b i i</div>"),
     "a",
     {0, 0, 184, 30}},
    {"a max-content basis is the content's widest line",
     flex("width:300px",
          "<div id=a style='flex:0 0 max-content;height:5px'><div style='width:50px;height:5px;"
          "display:inline-block'></div></div>"),
     "a",
     {0, 0, 50, 5}},
    // Measured as an item of a row, a column that may wrap breaks its lines
    // at its own height: two lines, 7 and 9 px across. Its automatic
    // minimum stays its widest item's.
    {"a wrapping column's widths in a row come from its lines",
     flex("", three_high_boxes("flex-wrap:wrap")),
     "a",
     {0, 0, 16, 35}},
    {"and it shrinks to its widest item",
     flex("width:10px", three_high_boxes("flex-wrap:wrap")),
     "a",
     {0, 0, 10, 35}},
    {"and one that never wraps is as wide as its widest item",
     flex("", three_high_boxes("")),
     "a",
     {0, 0, 9, 35}},
    {"space-around falls back to the start when items overflow",
     flex(
         "justify-content:space-around;width:50px",
         box("a", "flex:none;width:40px;height:5px") + box("b", "flex:none;width:40px;height:5px")),
     "a",
     {0, 0, 40, 5}},
    {"space-evenly falls back to the start when items overflow",
     flex("justify-content:space-evenly;width:50px", box("a", "flex:none;width:80px;height:5px")),
     "a",
     {0, 0, 80, 5}},
    {"a content basis is the content's width, wider than the container",
     flex("width:40px",
          "<div id=a style='flex:none;height:5px'><div style='width:50px;height:5px;"
          "display:inline-block'></div></div>"),
     "a",
     {0, 0, 50, 5}},
    {"an automatic minimum is held to the max-width",
     flex("width:20px",
          "<div id=a style='flex:1 1 0;max-width:10px;height:5px'><div "
          "style='width:50px;height:5px;display:inline-block'></div></div>"),
     "a",
     {0, 0, 10, 5}},
    {"a column item's automatic minimum is held to its definite height",
     flex("flex-direction:column",
          "<div id=a style='flex:1 1 0;height:20px'><div style='height:30px'></div></div>"),
     "a",
     {0, 0, 400, 20}},
    {"also in a column too short for it",
     flex("flex-direction:column;height:10px",
          "<div id=a style='flex:1 1 0;height:20px'><div style='height:30px'></div></div>"),
     "a",
     {0, 0, 400, 20}},
    {"a percentage height of an indefinite column holds no automatic minimum",
     flex("flex-direction:column",
          "<div id=a style='flex:1 1 0;height:50%'><div style='height:30px'></div></div>"),
     "a",
     {0, 0, 400, 30}},
    // The container's auto height depends on its items: a percentage of it
    // is auto, in a row as in a column, not one of the room around it.
    {"a percentage height of an item in a row of auto height counts as auto",
     flex("", box("a", "width:10px;height:100%") + box("b", "width:10px;height:20px")),
     "a",
     {0, 0, 10, 0}},
    {"and in a column of auto height",
     flex("flex-direction:column", box("a", "width:10px;height:50%") + box("b", "height:20px")),
     "a",
     {0, 0, 10, 0}},
    {"while a container of a height gives it one",
     flex("height:100px", box("a", "width:10px;height:50%")),
     "a",
     {0, 0, 10, 50}},
    {"a column of a declared width shrinks to its items' min-content width",
     "<div style='font-size:10px'>" +
         flex("width:30px",
              "<div id=a style='display:flex;flex-direction:column;width:60px'>"
              "aaaa bbbb</div>") +
         "</div>",
     "a",
     {0, 0, 30, 20}},
    {"a column's automatic minimum is its items' widest min-content width",
     "<div style='font-size:10px'>" +
         flex("width:10px",
              "<div id=a style='display:flex;flex-direction:column;width:60px'>"
              "<div>aa bbb</div><div>cccc</div></div>") +
         "</div>",
     "a",
     {0, 0, 20, 30}},
    {"a column item shrinks below its declared height to its blocks' height",
     flex("flex-direction:column;height:100px",
          "<div id=a style='height:200px'><div style='height:50px'></div></div>"),
     "a",
     {0, 0, 400, 100}},
    {"and no further",
     flex("flex-direction:column;height:100px",
          "<div id=a style='height:200px'><div style='height:150px'></div></div>"),
     "a",
     {0, 0, 400, 150}},
    {"a percentage height inside counts as auto in its content's height",
     flex("flex-direction:column;height:100px",
          "<div id=a style='height:200px'><div style='height:60%'></div></div>"),
     "a",
     {0, 0, 400, 100}},
    // A scroll container's automatic minimum is 0, its min-content width
    // its content's (an 80 px box).
    {"a scroll container item shrinks past its content",
     flex("width:50px", "<div id=a style='overflow:hidden;flex-shrink:1'>" +
                            box("", "width:80px;height:5px") + "</div>"),
     "a",
     {0, 0, 50, 5}},
    {"and an inline container of one is as wide as its content's minimum",
     "<div style='width:50px'><div id=c style='display:inline-flex;vertical-align:top'>"
     "<div style='overflow:hidden'>" +
         box("", "width:80px;height:5px") + "</div></div></div>",
     "c",
     {0, 0, 80, 5}},
    // Boxes whose text is lifted 20 or 30 px above their own tops.
    {"an item whose baseline lies above its top stays at the line's start",
     flex("align-items:baseline", text_at("a", -20)),
     "a",
     {0, 0, 20, 10}},
    {"and the line is as tall as the item",
     flex("align-items:baseline", text_at("a", -20)),
     "c",
     {0, 0, 400, 10}},
    {"two items whose baselines lie above their tops share the higher one",
     flex("align-items:baseline", text_at("a", -20) + text_at("b", -30)),
     "b",
     {20, 10, 20, 10}},
    {"an item aligned by its last baseline above its top stays at the line's start",
     flex("align-items:last baseline", text_at("a", -20)),
     "a",
     {0, 0, 20, 10}},
    {"a column's baseline items share the largest start margin",
     flex("flex-direction:column;align-items:baseline;width:100px",
          box("a", "margin-left:7px;width:10px;height:5px") + box("b", "width:10px;height:5px")),
     "b",
     {7, 5, 10, 5}},
    {"a wrapped float's width counts the gaps where its lines broke",
     "<div style='width:177px'>" +
         flex("float:left;flex-wrap:wrap;column-gap:6px", box("a", "width:116px;height:5px") +
                                                              box("b", "width:10px;height:5px") +
                                                              box("d", "width:42px;height:5px")) +
         "</div>",
     "c",
     {0, 0, 177, 10}},
    {"a wrapped inline container's width counts the gaps where its lines broke",
     "<div style='width:177px'>" +
         flex("display:inline-flex;vertical-align:top;flex-wrap:wrap-reverse;gap:3px 6px",
              box("a", "width:116px;height:5px") + box("b", "width:10px;height:5px") +
                  box("d", "width:42px;height:5px")) +
         "</div>",
     "c",
     {0, 0, 177, 13}},
    {"a column's min-content width is its widest item's min-content width",
     "<div style='font-size:10px'>" +
         flex("width:min-content;flex-direction:column", "<div>aa bb cc</div><div>dddd e</div>") +
         "</div>",
     "c",
     {0, 0, 20, 50}},
    {"a column's max-content width passes a narrow box, its items each on one line",
     "<div style='font-size:10px;width:15px'>" +
         flex("width:max-content;flex-direction:column", "<div>aa bb cc</div><div>dddd e</div>") +
         "</div>",
     "c",
     {0, 0, 40, 20}},
    {"wrapped columns at their max-content width sum their lines and gaps",
     "<div style='font-size:10px;width:15px'>" +
         flex("width:max-content;flex-flow:column wrap;height:15px;column-gap:3px",
              "<div>aa bb cc</div><div>dddd e</div>") +
         "</div>",
     "c",
     {0, 0, 73, 15}},
    {"wrapped columns at their min-content width lay their items out at the widest minimum",
     "<div style='font-size:10px'>" +
         flex("width:min-content;flex-flow:column wrap;height:25px",
              "<div>aa bb cc</div><div>dd</div>") +
         "</div>",
     "c",
     {0, 0, 20, 25}},
    {"wrapped columns laid out again at a wider width take the height of their new lines",
     "<div style='font-size:10px;width:15px'>" +
         flex("width:max-content;flex-flow:column wrap;max-height:25px",
              "<div>aa bb cc</div><div>dddd e</div><div>ff</div>") +
         "</div>",
     "c",
     {0, 0, 50, 20}},
    {"a row laid out again at its max-content width is as tall as its new line",
     "<div style='font-size:10px;width:15px'>" + flex("width:max-content", "<div>aa bb cc</div>") +
         "</div>",
     "c",
     {0, 0, 40, 10}},
    {"a basis the item may neither grow nor shrink from counts itself",
     flex("float:left",
          "<div id=a style='flex:0 0 20px;min-width:0;height:5px'><div "
          "style='width:60px;height:5px'></div></div>"),
     "a",
     {0, 0, 20, 5}},
    // A border-box basis, width or maximum under the item's padding still
    // holds that padding: the free space is what is left after it.
    {"a zero basis in a border box keeps its padding out of the free space",
     flex("width:300px", box("a", "flex:1;padding:0 30px;box-sizing:border-box;height:5px") +
                             box("b", "flex:1;height:5px")),
     "a",
     {0, 0, 180, 5}},
    {"a zero width in a border box keeps its padding out of the free space",
     flex("width:300px",
          box("a", "flex:1 1 auto;width:0;padding:0 30px;box-sizing:border-box;height:5px") +
              box("b", "flex:1 1 auto;width:0;height:5px")),
     "b",
     {180, 0, 120, 5}},
    {"a maximum under the padding leaves the rest to the others",
     flex("width:300px", box("a",
                             "flex:1;max-width:10px;padding:0 20px;box-sizing:border-box;"
                             "height:5px") +
                             box("b", "flex:1;height:5px")),
     "b",
     {40, 0, 260, 5}},
    {"a zero basis in a border box keeps its padding in a column",
     flex("flex-direction:column;height:200px",
          box("a", "flex:1;padding:30px 0;box-sizing:border-box") + box("b", "flex:1")),
     "b",
     {0, 130, 400, 70}},
    // An item of a column of auto height starts from its content: a wrapping
    // column's content is its longest line, broken at its own height.
    {"a wrapping column item takes its longest line as its minimum",
     flex("flex-direction:column",
          "<div id=a style='display:flex;flex-direction:column;flex-wrap:wrap;height:35px;"
          "flex:1'>" +
              box("", "height:10px") + box("", "height:20px") + box("", "height:12px") + "</div>"),
     "a",
     {0, 0, 400, 30}},
    {"a wrapping column item of one short line shrinks to it",
     flex("flex-direction:column",
          "<div id=a style='display:flex;flex-direction:column;flex-wrap:wrap;height:35px;"
          "flex:1 1 0px'>" +
              box("", "height:10px") + box("", "height:8px") + "</div>"),
     "a",
     {0, 0, 400, 18}},
    // Its items keep their hypothetical sizes in those lines: one that would
    // grow to the column's own height counts its content only.
    {"nor does it count what its items would grow by",
     flex("flex-direction:column",
          "<div id=a style='display:flex;flex-direction:column;flex-wrap:wrap;height:35px;"
          "flex:1'>" +
              box("", "flex:1 1 0;height:20px") + box("", "height:8px") + "</div>"),
     "a",
     {0, 0, 400, 8}},
    // A column of auto height is at least its minimum height: its items
    // grow into what their own sizes leave of it.
    {"items grow into a column's minimum height",
     flex("flex-direction:column;min-height:100px",
          "<div style='flex:1 0 20%'>" + box("", "height:10px") + "</div>" +
              "<div id=a style='flex:1 0 0px'>" + box("", "height:10px") + "</div>"),
     "a",
     {0, 55, 400, 45}},
    {"an item held by its maximum leaves the rest of a minimum height to the others",
     flex("flex-direction:column;min-height:80px",
          box("", "flex:1;max-height:15px") + box("a", "flex:1")),
     "a",
     {0, 15, 400, 65}},
    {"a column taller than its minimum height keeps its items' sizes",
     flex("flex-direction:column;min-height:10px",
          box("", "flex:1 1 auto;height:20px") + box("a", "flex:1 1 auto;height:20px")),
     "a",
     {0, 20, 400, 20}},
    // An item of a column whose width is held to its min-width or max-width
    // is as tall as its content at that width.
    {"a column item widened by its min-width is as tall as its content there",
     flex("flex-direction:column;font-size:10px",
          "<div id=a style='width:14px;min-width:21px'>e h e</div>"),
     "a",
     {0, 0, 21, 20}},
    {"a column item in a border box widened by its min-width",
     flex("flex-direction:column;font-size:10px",
          "<div id=a style='width:14px;min-width:31px;padding:0 5px;box-sizing:border-box'>"
          "e h e</div>"),
     "a",
     {0, 0, 31, 20}},
    {"a column item narrowed by its max-width is as tall as its content there",
     flex("flex-direction:column;font-size:10px",
          "<div id=a style='width:40px;max-width:14px'>e h e</div>"),
     "a",
     {0, 0, 14, 30}},
    {"a column item of a percentage width widened by its min-width",
     flex("flex-direction:column;font-size:10px;width:20px",
          "<div id=a style='width:50%;min-width:21px'>e h e</div>"),
     "a",
     {0, 0, 21, 20}},
    {"a column item of a calc width in a border box widened by its min-width",
     flex("flex-direction:column;font-size:10px;width:20px",
          "<div id=a style='width:calc(50% - 2px);min-width:31px;padding:0 5px;"
          "box-sizing:border-box'>e h e</div>"),
     "a",
     {0, 0, 31, 20}},
    {"a column item of a percentage width widened by a percentage min-width",
     flex("flex-direction:column;font-size:10px;width:40px",
          "<div id=a style='width:25%;min-width:60%'>e h e</div>"),
     "a",
     {0, 0, 24, 20}},
    {"a column item of a percentage width above its min-width keeps it",
     flex("flex-direction:column;font-size:10px;width:60px",
          "<div id=a style='width:50%;min-width:21px'>e h e e h</div>"),
     "a",
     {0, 0, 30, 20}},
    {"a column holding a column item of a percentage width widened by its min-width",
     flex("flex-direction:column;font-size:10px;width:40px",
          "<div id=a style='display:flex;flex-direction:column'>"
          "<div style='width:25%;min-width:21px'>e h e</div></div>"),
     "a",
     {0, 0, 40, 20}},
    // Percentages of items' margins and paddings are of the container's
    // content width (200 px), not of the width each item is given.
    {"percentage side margins of a row item",
     flex("width:200px;padding:0 20px",
          "<div id=a style='margin:0 10%;width:50px;height:10px'></div>"),
     "a",
     {40, 0, 50, 10}},
    {"percentage top margin of a row item",
     flex("width:200px;align-items:flex-start",
          "<div id=a style='margin-top:10%;width:50px;height:10px'></div>"),
     "a",
     {0, 20, 50, 10}},
    {"percentage padding of a growing row item",
     flex("width:200px", "<div id=a style='padding:5% 10%;flex:1'></div>"),
     "a",
     {0, 0, 200, 20}},
    {"percentage margins of a column item",
     flex("flex-direction:column;width:200px",
          "<div id=a style='margin:10% 25%;height:10px'></div>"),
     "a",
     {50, 20, 100, 10}},
    {"a percentage basis in a column of auto height passes the item's own height",
     flex("flex-direction:column",
          "<div id=a style='height:30px;flex:0 1 50%'><div style='height:45px'></div></div>"),
     "a",
     {0, 0, 400, 45}},
    // A content keyword as a column item's basis is its content's height,
    // its own height left aside; it grows and shrinks from there.
    {"a content basis in a column passes the item's own height",
     flex("flex-direction:column",
          "<div id=a style='height:30px;flex-basis:content'><div style='height:45px'></div></div>"),
     "a",
     {0, 0, 400, 45}},
    {"a min-content basis in a column is the content's height too",
     flex("flex-direction:column",
          "<div id=a style='height:30px;flex-basis:min-content'><div style='height:45px'></div>"
          "</div>"),
     "a",
     {0, 0, 400, 45}},
    {"content bases in a column grow from their contents' heights",
     flex("flex-direction:column;height:100px",
          "<div style='flex:1 1 content'><div style='height:10px'></div></div>"
          "<div id=a style='flex:1 1 content'><div style='height:30px'></div></div>"),
     "a",
     {0, 40, 400, 60}},
    {"a content basis in a column shrinks from its content's height",
     flex("flex-direction:column;height:40px",
          "<div id=a style='flex-basis:content;min-height:0'><div style='height:52px'></div></div>"
          "<div style='flex:0 0 10px'></div>"),
     "a",
     {0, 0, 400, 30}},
};

// Runs once for each row, from markup to rectangle. When a row fails, redo its arithmetic before
// changing the number. For the weighted shrink row, bases of 150 and 50 px exceed 100 px by 100;
// that is taken back in the ratio 150 to 50, so 75 and 25 px go and the second box is left 25 px
// wide at x 75.
TEST_P(FlexBoxes, ByHand) {
    // A reference is enough here: googletest keeps the parameter alive while the test runs.
    const FlexCase& c = GetParam();
    // The row's markup is the whole input of the document. The boxes have no position yet, so
    // nothing can be measured until the layout below has run.
    Document d = build(c.html);
    // Asserted rather than expected: if the layout reports that it stopped, the test ends here
    // instead of comparing a rectangle taken from an unfinished layout, which would look like a
    // wrong flex result.
    ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
    // Measures the border box, so padding is part of the size and margins are not. In the row
    // where one of two zero-basis items has 30 px of padding on each side, the free space is 300 -
    // 60 = 240 px, each item gains 120 px, and the padded one is expected at 120 + 60 = 180 px.
    const Rect r = border_box(d, c.id);
    // All four values are compared, including those a row is not mainly about. In the row for
    // stretched lines, two lines share 100 px of height: 90 px are free beyond the first line's
    // 10, each line gains 45, and so the second starts at y 55 and is 45 px high. A wrong share
    // shows in both numbers.
    testing_support::expect_rect(r, c.expected, c.name);
}

// Turns the table into separate tests, so one failing row does not hide the rest and a single row
// can be run by itself. The last argument produces the test name for each row. googletest accepts
// only letters, digits and underscores in such names and refuses duplicates, so two rows must not
// end up with the same name.
INSTANTIATE_TEST_SUITE_P(Table, FlexBoxes, ::testing::ValuesIn(kFlexCases),
                         testing_support::case_name<FlexCase>);

// Calls layout directly on three containers holding the same pair of boxes, 100 and 80 px wide, to
// read the intrinsic widths it returns. They differ only in what changes those widths: r wraps, k
// is a column, and n is a single row with a gap. The sums 180, 184 and 100 tell apart adding the
// items, adding the gap as well, and taking the widest.
TEST_F(LayoutTest, FlexContainersReportTheirLines) {
    // The gaps are small and unequal, 3 px in the column and 4 px in the row, so a gap counted
    // where it should not be, or left out, changes the result by an amount that points to its
    // source.
    Document d = build(
        "<div id=r style='display:flex;flex-wrap:wrap'><div style='width:100px;height:5px'></div>"
        "<div style='width:80px;height:5px'></div></div>"
        "<div id=k style='display:flex;flex-direction:column;column-gap:3px'><div "
        "style='width:100px;height:5px'></div>"
        "<div style='width:80px;height:5px'></div></div>"
        "<div id=n style='display:flex;column-gap:4px'><div style='width:100px;height:5px'></div>"
        "<div style='width:80px;height:5px'></div></div>");
    // Lays out the whole document first, in the 400 px wide viewport the table also uses. There
    // the 180 px of items in r fit on one line, so the two lines counted further down can only
    // come from the narrower layout that follows.
    render_layout::layout_document(d, context);
    // One set of constraints serves all three calls, so differences between their results come
    // from the containers alone.
    LayoutConstraints c;
    // 150 px lies between the widest item, 100 px, and the two together, 180 px. Only in that
    // range does the wrapping row have to break while each item still fits on a line of its own;
    // at 180 px or more the line count below would be 1.
    c.width = {150, SizeValue::kLength};
    // Given the same length as the width above, so both describe one 150 px space; the containers
    // have no padding or border that would make the two differ.
    c.content_width = {150, SizeValue::kLength};
    // Far more than the contents need, since even the column stacks only 5 + 5 = 10 px, so the
    // height does not influence any of the widths checked here.
    c.height = {300, SizeValue::kLength};
    // Lays out r again by itself. The call does two things the checks rely on: it returns the
    // widths, and it stores the new lines on the render item.
    const LayoutResult row =
        render_layout::layout(d, {0, 0}, context, item_of(d, "r"), c, nullptr, 0);
    // 100 + 80, the width with both items on one line. It stays 180 although only 150 px were
    // offered: the preferred width describes the content and is not cut to the space available.
    EXPECT_FLOAT_EQ(row.preferred, 180);
    // Wrapping, its min-content width is its widest item's; on one line,
    // the items side by side with the gap between them.
    EXPECT_FLOAT_EQ(row.minimum, 100);
    // The lines are read from the render item, not from the returned result. The first box takes
    // 100 of the 150 px, the second would need 180, so it starts a second line. This has to be
    // read after the direct call, which is the one made at 150 px.
    EXPECT_EQ(render_arena::get(d.render, item_of(d, "r")).flex_lines->size(), 2u);
    // The same two boxes, now in a row that may not wrap and has a 4 px column gap.
    const LayoutResult single =
        render_layout::layout(d, {0, 0}, context, item_of(d, "n"), c, nullptr, 0);
    // 100 + 4 + 80. Without wrapping, the items cannot go below each other, so the minimum is a
    // sum rather than the widest item, and it may exceed the 150 px on offer. A result of 180
    // would mean the gap was lost, and 100 that the row was treated as a wrapping one.
    EXPECT_FLOAT_EQ(single.minimum, 184);
    // One line of a column container: its cross size, the widest item.
    const LayoutResult column =
        render_layout::layout(d, {0, 0}, context, item_of(d, "k"), c, nullptr, 0);
    // The larger of 100 and 80, since the boxes stand one above the other. In a column container
    // column-gap separates lines, and with a single line there is nothing to separate, so its 3 px
    // must not appear. A result of 183 would mean the widths were added along the wrong axis.
    EXPECT_FLOAT_EQ(column.preferred, 100);
}

// Guards the reference counts behind flex lines. A container's lines refer to its items, and each
// layout builds new lines, so the references of the replaced ones have to be given back. The test
// lays out the same container twice and compares the count on its one item before and after.
TEST_F(LayoutTest, FlexLinesHoldTheirItems) {
    // A single item in a single line keeps the count easy to reason about: nothing wraps or moves
    // between lines, so both layouts produce the same lines and should hold the same references.
    Document d =
        build("<div id=c style='display:flex'><div id=a style='width:5px;height:5px'></div></div>");
    // The first layout creates the lines, so the count taken below already includes what they
    // hold. Taken before this, it would be compared with a different situation.
    render_layout::layout_document(d, context);
    // Only the id is kept. The item is looked up through the arena each time it is needed, so no
    // C++ reference to it has to stay valid across the second layout.
    const RenderItemId a = item_of(d, "a");
    // Copied as a number, because the second layout changes the counter in place and a reference
    // would compare the counter with itself. The value itself is not checked, since other parts of
    // the render tree may hold the item too; what matters is that it does not drift.
    const uint32_t held = render_arena::get(d.render, a).ref_count;
    // Laying the container out again replaces its lines without keeping the
    // old references.
    render_arena::get(d.render, item_of(d, "c")).needs_layout = true;
    // The root is marked as well as the container. Nothing in the document has changed since the
    // first layout, so both flags are set by hand to ask for the work again, from the item where
    // layout of the document begins down to the one whose lines are under test.
    render_arena::get(d.render, *d.render.root_item).needs_layout = true;
    // Runs over the same render tree as before rather than a rebuilt one; a new build would start
    // with new items and new counts, and there would be no old lines to replace.
    render_layout::layout_document(d, context);
    // Equality catches errors in both directions. A higher count means the old lines' references
    // were never returned, so the item could not be released later; a lower one means more were
    // returned than taken, or that the new lines hold none, and the item could be released while a
    // line still names it.
    EXPECT_EQ(render_arena::get(d.render, a).ref_count, held);
}

}  // namespace
}  // namespace vireolay
