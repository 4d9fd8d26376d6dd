/*
 * Tests CSS grid layout from the outside and from the inside. The table tests and the two
 * LayoutTest tests at the end write a small HTML document as a string, build it with the fixture,
 * run layout_document on it and then read a box by its id, so the layout has to come before any
 * border_box call. The GridLines tests skip documents: they fill the line and track structures by
 * hand and call resolve_lines and axis_line_names directly, which pins down numbering that a box
 * position would show only indirectly. Each test builds its own input, and the sole data at
 * namespace scope is a constant table.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/render_layout/grid.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/tests/rect_check.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// One row of the box table: a whole document, the element to look up in it and the box expected
// there. A row checks a single box, so a layout where two boxes matter appears as two rows with
// the same html and different ids.
struct GridCase {
    // Labels the row in the failure message of ByHand, so it should say which rule the numbers
    // come from.
    const char* name;
    // Owned as a string because most rows join it from several helper calls, whose temporaries are
    // gone once the table is built.
    std::string html;
    // Has to match an id that html really contains: one given to item() or item_with_text_at(),
    // one written out in a literal div, or g for the container itself.
    const char* id;
    // Being a border box, it includes paddings and borders and leaves margins out. In a 200 px
    // column, margins of 10% on both sides take 20 px each and give x 20 and width 160, while a
    // left padding of 10% leaves the box at x 0 and width 200.
    Rect expected;  // border box in document coordinates, viewport 400 x 300
};

// Writes one empty div. A style passed in replaces the default instead of adding to it, so rows
// that want another property and a fixed height repeat height:10px. An empty style leaves the
// height auto, and the item then stretches to its row: under rows of 20px 30px, the second item
// gets y 20 and height 30.
std::string item(const char* id, const char* style = "height:10px") {
    std::string s = "<div";
    // An empty id leaves the attribute out, for items that merely take up a place. The test reads
    // the first character, so id must point to a string and cannot be null. The value is written
    // without quotes and so must hold no spaces.
    if (*id != 0) s += std::string(" id=") + id;
    // The style sits in single quotes and must not contain one itself.
    return s + " style='" + style + "'></div>";
}

// Wraps the children in a grid container whose id is g. Unless the style says otherwise it is a
// block as wide as its parent, 400 px in most rows, which is what fr tracks, auto tracks and
// percentages are worked out from: a column-gap of 5% is 20 px, so after a 100 px column the next
// starts at 120.
std::string grid(const char* style, const std::string& children) {
    // The style follows display:grid directly, so it needs no leading semicolon and may be empty.
    // Single quotes around the attribute let grid-template-areas keep its double-quoted row
    // strings.
    return std::string("<div id=g style='display:grid;") + style + "'>" + children + "</div>";
}

// A 20 x 10 px item whose line of text starts `top` px below its top: its
// baseline lies above that top when `top` is far enough below 0, below its
// bottom when it is past 10.
std::string item_with_text_at(const char* id, int top) {
    // The margin moves the inner div and not the item, since a grid item starts a formatting
    // context of its own and its child's margin does not collapse through it. The fixed 10 px
    // height keeps the item's box the same wherever the text lands. With tops of -20 and -30 the
    // baselines differ by 10 px, so aligning them pushes the second item down to y 10 and makes
    // the row 20 px high.
    return std::string("<div id=") + id +
           " style='height:10px;width:20px'><div style='margin-top:" + std::to_string(top) +
           "px'>x</div></div>";
}

// LayoutTest already brings the GoogleTest base class along, so the parameter comes from
// WithParamInterface; TestWithParam would add a second copy of that base.
class GridBoxes : public LayoutTest, public ::testing::WithParamInterface<GridCase> {};

// Worked by hand: tracks from the templates, items placed row by row in
// the first free area, auto columns sharing what fixed ones leave, fr
// tracks sharing the rest by their factors.
const GridCase kGridCases[] = {
    // Percentages of an item's margins and paddings are of its area's width
    // (200 px), not of the width the item is given.
    {"percentage margins of a stretched item",
     grid("grid-template-columns:200px 100px", item("a", "margin:0 10%;height:10px")),
     "a",
     {20, 0, 160, 10}},
    {"a percentage padding of a stretched item",
     grid("grid-template-columns:200px 100px", item("a", "padding-left:10%;height:10px")),
     "a",
     {0, 0, 200, 10}},
    // A relatively positioned item moves by its offsets from its place in
    // its area, percentages against the area (the browser's boxes).
    {"a relatively positioned item moves by its offsets",
     grid("grid-template-columns:100px 50px",
          item("a", "height:10px;position:relative;top:-15px;left:3px") + item("b")),
     "a",
     {3, -15, 100, 10}},
    {"and its neighbour keeps its place",
     grid("grid-template-columns:100px 50px",
          item("a", "height:10px;position:relative;top:-15px;left:3px") + item("b")),
     "b",
     {100, 0, 50, 10}},
    {"a relatively positioned item's percentages are of its area",
     grid("grid-template-columns:100px 50px;grid-template-rows:40px",
          item("a", "height:10px;position:relative;top:50%;left:10%")),
     "a",
     {10, 20, 100, 10}},
    {"fixed columns",
     grid("grid-template-columns:100px 50px", item("a") + item("b") + item("c")),
     "b",
     {100, 0, 50, 10}},
    {"items wrap to the next row",
     grid("grid-template-columns:100px 50px", item("a") + item("b") + item("c")),
     "c",
     {0, 10, 100, 10}},
    {"fr columns share by factor",
     grid("grid-template-columns:1fr 3fr", item("a") + item("b")),
     "b",
     {100, 0, 300, 10}},
    {"a column gap",
     grid("grid-template-columns:100px 100px;column-gap:10px", item("a") + item("b")),
     "b",
     {110, 0, 100, 10}},
    {"a percentage column gap",
     grid("grid-template-columns:100px 100px;column-gap:5%", item("a") + item("b")),
     "b",
     {120, 0, 100, 10}},
    {"minmax grows to its maximum before fr takes the rest",
     grid("grid-template-columns:minmax(50px,100px) 1fr", item("a") + item("b")),
     "b",
     {100, 0, 300, 10}},
    {"an auto column takes what fixed ones leave",
     grid("grid-template-columns:100px auto", item("a") + item("b")),
     "b",
     {100, 0, 300, 10}},
    {"auto-fill repeats as often as it fits",
     grid("grid-template-columns:repeat(auto-fill,100px);width:350px",
          item("a") + item("b") + item("c") + item("d")),
     "d",
     {0, 10, 100, 10}},
    {"auto-fill keeps its empty columns",
     grid("grid-template-columns:repeat(auto-fill,100px);width:350px;justify-content:center",
          item("a") + item("b")),
     "a",
     {25, 0, 100, 10}},
    {"auto-fit collapses its empty columns",
     grid("grid-template-columns:repeat(auto-fit,100px);width:350px;justify-content:center",
          item("a") + item("b")),
     "a",
     {75, 0, 100, 10}},
    {"a repeat without fixed sizes repeats once",
     grid("grid-template-columns:repeat(auto-fill,auto) 100px", item("a") + item("b")),
     "b",
     {300, 0, 100, 10}},
    {"a start line",
     grid("grid-template-columns:100px 100px 100px", item("a", "height:10px;grid-column:2")),
     "a",
     {100, 0, 100, 10}},
    {"line -1 starts after the last explicit column",
     grid("grid-template-columns:100px 100px 100px", item("a", "height:10px;grid-column:-1")),
     "a",
     {300, 0, 100, 10}},
    {"lines given backwards",
     grid("grid-template-columns:100px 100px 100px", item("a", "height:10px;grid-column:2/1")),
     "a",
     {0, 0, 100, 10}},
    {"a span",
     grid("grid-template-columns:100px 100px 100px", item("a", "height:10px;grid-column:span 2")),
     "a",
     {0, 0, 200, 10}},
    {"auto placement passes over a placed item",
     grid("grid-template-columns:100px 100px",
          item("a", "height:10px;grid-column:1;grid-row:1") + item("b")),
     "b",
     {100, 0, 100, 10}},
    {"an item fixed to a row finds a free column",
     grid("grid-template-columns:100px 100px",
          item("a", "height:10px;grid-row:1;grid-column:1") + item("b", "height:10px;grid-row:1")),
     "b",
     {100, 0, 100, 10}},
    {"an item fixed to a full row takes an implicit column after it",
     grid("grid-template-columns:100px",
          item("a", "height:10px;grid-row:1;grid-column:1") + item("b", "height:10px;grid-row:1")),
     "b",
     {100, 0, 300, 10}},
    {"a named area places its item",
     grid("grid-template-columns:100px 100px;grid-template-areas:\"a b\" \"c c\"",
          item("c", "height:10px;grid-area:c") + item("a", "height:10px;grid-area:a")),
     "c",
     {0, 10, 200, 10}},
    {"an area's line names place an item",
     grid("grid-template-columns:100px 100px 100px;grid-template-areas:\"a b c\"",
          item("p", "height:10px;grid-column:b-start / c-end")),
     "p",
     {100, 0, 200, 10}},
    {"dense packing fills an earlier hole",
     grid("grid-template-columns:100px 100px 100px;grid-auto-flow:dense",
          item("a") + item("b", "height:10px;grid-column:span 3") + item("c")),
     "c",
     {100, 0, 100, 10}},
    {"a line before the explicit grid adds a column before it",
     grid("grid-template-columns:50px 50px", item("a", "height:10px;grid-column:-4") + item("b")),
     "b",
     {300, 0, 50, 10}},
    {"implicit columns take the auto-columns pattern",
     grid("grid-template-columns:50px;grid-auto-columns:30px 20px",
          item("a", "height:10px;grid-column:4")),
     "a",
     {100, 0, 30, 10}},
    {"auto margins centre an item in its area",
     grid("grid-template-columns:100px;grid-template-rows:50px",
          item("a", "height:10px;width:20px;margin:auto")),
     "a",
     {40, 20, 20, 10}},
    {"column flow fills a column first",
     grid("grid-template-columns:50px 50px;grid-template-rows:10px 10px;grid-auto-flow:column",
          item("a", "") + item("b", "") + item("c", "")),
     "c",
     {50, 0, 50, 10}},
    {"order moves an item first",
     grid("grid-template-columns:100px 100px", item("a") + item("b", "height:10px;order:-1")),
     "a",
     {100, 0, 100, 10}},
    {"row templates",
     grid("grid-template-columns:100px;grid-template-rows:20px 30px", item("a") + item("b", "")),
     "b",
     {0, 20, 100, 30}},
    {"implicit rows cycle through the auto rows",
     grid("grid-template-columns:100px;grid-auto-rows:10px 20px",
          item("a", "") + item("b", "") + item("c", "")),
     "c",
     {0, 30, 100, 10}},
    {"the container ends with its last row",
     grid("grid-template-columns:100px;row-gap:5px", item("a") + item("b", "height:20px")),
     "g",
     {0, 0, 400, 35}},
    {"a row-spanning item shares its excess",
     grid("grid-template-columns:100px 100px",
          item("a", "height:40px;grid-row:span 2") + item("b") + item("c")),
     "c",
     {100, 20, 100, 10}},
    {"fr rows of an indefinite height keep their content size",
     grid("grid-template-columns:100px;grid-template-rows:1fr", item("a")),
     "g",
     {0, 0, 400, 10}},
    {"fr rows share a definite height",
     grid("grid-template-columns:100px;grid-template-rows:1fr 1fr;height:100px",
          item("a", "") + item("b", "")),
     "b",
     {0, 50, 100, 50}},
    {"a percentage row of an indefinite height is auto, then taken of the height found",
     grid("grid-template-columns:100px;grid-template-rows:50% 10px", item("a", "") + item("b", "")),
     "b",
     {0, 5, 100, 10}},
    {"justify-self center uses the item's width",
     grid("grid-template-columns:100px",
          "<div id=a style='justify-self:center'><div style='width:40px;height:4px'></div></div>"),
     "a",
     {30, 0, 40, 4}},
    {"justify-items end",
     grid("grid-template-columns:100px;justify-items:end", item("a", "width:30px;height:4px")),
     "a",
     {70, 0, 30, 4}},
    {"align-self center in a tall row",
     grid("grid-template-columns:100px;grid-template-rows:50px",
          item("a", "height:10px;align-self:center")),
     "a",
     {0, 20, 100, 10}},
    {"an auto height stretches to its row",
     grid("grid-template-columns:100px;grid-template-rows:50px", item("a", "")),
     "a",
     {0, 0, 100, 50}},
    {"align-content center",
     grid("grid-template-columns:100px;height:100px;align-content:center",
          item("a", "height:20px")),
     "a",
     {0, 40, 100, 20}},
    {"align-content space-evenly",
     grid("grid-template-columns:100px;grid-template-rows:10px 20px;height:90px;"
          "align-content:space-evenly",
          item("", "") + item("a", "")),
     "a",
     {0, 50, 100, 20}},
    {"align-content stretch grows auto rows",
     grid("grid-template-columns:100px;height:100px", item("a", "")),
     "a",
     {0, 0, 100, 100}},
    {"justify-content space-between",
     grid("grid-template-columns:100px 100px;justify-content:space-between", item("a") + item("b")),
     "b",
     {300, 0, 100, 10}},
    {"an absolute child takes no area",
     grid("grid-template-columns:100px 100px",
          item("", "position:absolute;height:5px") + item("b")),
     "b",
     {0, 0, 100, 10}},
    {"margins sit inside the area",
     grid("grid-template-columns:100px", item("a", "height:10px;margin:5px")),
     "a",
     {5, 5, 90, 10}},
    {"a minmax() minimum of an fr column counts in the max-content width",
     "<div style='float:left;display:grid;grid-template-columns:minmax(60px,2fr) 1fr'>" +
         item("", "height:10px") + item("b", "height:10px") + "</div>",
     "b",
     {60, 0, 30, 10}},
    // Right to left, the columns run from the right edge of the content box.
    {"right to left, the first column at the right",
     grid("direction:rtl;grid-template-columns:100px 50px;padding-right:7px",
          item("a") + item("b")),
     "a",
     {293, 0, 100, 10}},
    {"right to left, the second column beside it",
     grid("direction:rtl;grid-template-columns:100px 50px", item("a") + item("b")),
     "b",
     {250, 0, 50, 10}},
    {"right to left, justify-content end at the left",
     grid("direction:rtl;grid-template-columns:100px;justify-content:end", item("a")),
     "a",
     {0, 0, 100, 10}},
    {"right to left, justify-content left at the left",
     grid("direction:rtl;grid-template-columns:100px;justify-content:left", item("a")),
     "a",
     {0, 0, 100, 10}},
    {"right to left, justify-content right at the right",
     grid("direction:rtl;grid-template-columns:100px;justify-content:right", item("a")),
     "a",
     {300, 0, 100, 10}},
    {"right to left, justify-self end at the area's left",
     grid("direction:rtl;grid-template-columns:100px 100px",
          item("", "height:10px") + item("a", "height:10px;width:10px;justify-self:end")),
     "a",
     {200, 0, 10, 10}},
    // left and right are the area's physical sides, whichever way the grid
    // runs, and leave the item at its content's width.
    {"justify-self right at the area's right",
     grid("grid-template-columns:100px 100px",
          item("a", "height:10px;justify-self:right") + item("b")),
     "a",
     {100, 0, 0, 10}},
    {"right to left, justify-self left at the area's left",
     grid("direction:rtl;grid-template-columns:100px 100px",
          item("", "height:10px") + item("a", "height:10px;justify-self:left")),
     "a",
     {200, 0, 0, 10}},
    {"right to left, justify-items right at the area's right",
     grid("direction:rtl;grid-template-columns:100px;justify-items:right", item("a")),
     "a",
     {400, 0, 0, 10}},
    {"right to left, the right margin starts",
     grid("direction:rtl;grid-template-columns:100px",
          item("a", "height:10px;width:10px;margin:0 3px 0 9px")),
     "a",
     {387, 0, 10, 10}},
    {"right to left, an auto left margin takes the room",
     grid("direction:rtl;grid-template-columns:100px 100px",
          item("", "height:10px") + item("a", "height:10px;width:10px;margin-left:auto")),
     "a",
     {290, 0, 10, 10}},
    // An absolutely positioned child of a grid that holds it: its grid area
    // is the containing block, an auto line the padding edge.
    {"an absolute child at its area's start",
     grid("grid-template-columns:100px 50px;grid-template-rows:20px 20px;position:relative;"
          "padding:5px",
          item("b", "height:10px") +
              item("a", "position:absolute;grid-column:2;grid-row:2;width:10px;height:10px")),
     "a",
     {105, 25, 10, 10}},
    {"an absolute child's offsets from its area",
     grid("grid-template-columns:100px 50px 20px;position:relative;height:30px",
          item("a", "position:absolute;grid-column:2 / 3;left:3px;right:2px;top:0;height:5px")),
     "a",
     {103, 0, 45, 5}},
    {"an absolute child's auto line at the padding edge",
     grid("grid-template-columns:100px 50px;position:relative;padding-right:6px",
          item("a", "position:absolute;grid-column:2;left:0;right:0;height:5px")),
     "a",
     {100, 0, 300, 5}},
    {"an absolute child's line past the grid at the padding edge",
     grid("grid-template-columns:100px 50px;position:relative",
          item("a", "position:absolute;grid-column:1 / 7;left:0;right:0;height:5px")),
     "a",
     {0, 0, 400, 5}},
    {"an absolute child centred in its area",
     grid("grid-template-columns:100px 50px;grid-template-rows:40px;position:relative",
          item("a",
               "position:absolute;grid-column:1 / 2;grid-row:1 / 2;justify-self:center;"
               "align-self:end;width:10px;height:10px")),
     "a",
     {45, 30, 10, 10}},
    {"an absolute child at its area's right, right to left",
     grid("direction:rtl;grid-template-columns:100px 50px;position:relative",
          item("a", "position:absolute;grid-column:2 / 3;width:10px;height:10px")),
     "a",
     {290, 0, 10, 10}},
    {"an absolute child of a grid that does not hold it, aligned in the content box",
     "<div style='position:relative;padding:5px'>" +
         grid("grid-template-columns:100px;width:200px;height:40px;justify-items:end",
              item("a", "position:absolute;align-self:center;width:10px;height:10px")) +
         "</div>",
     "a",
     {195, 20, 10, 10}},
    {"self-start of a right-to-left item in a left-to-right grid",
     grid("grid-template-columns:100px", item("a",
                                              "height:10px;width:10px;direction:rtl;"
                                              "justify-self:self-start")),
     "a",
     {90, 0, 10, 10}},
    {"an item's contributions are held to its max-width",
     grid("float:left",
          "<div style='max-width:100px'><div style='width:300px;height:10px'>"
          "</div></div>"),
     "g",
     {0, 0, 100, 10}},
    {"an auto track under a max-width leaves the rest to the flexible ones",
     grid("grid-template-columns:1fr auto 1fr;width:400px",
          item("a") + "<div style='max-width:100px'><div style='width:300px;height:10px'>" +
              "</div></div>" + item("c")),
     "c",
     {250, 0, 150, 10}},
    // An item over an fr track has no automatic minimum: with an auto
    // min-width it asks the fr tracks for its edges alone, by their factors.
    {"an item over an fr column grows it by its edges",
     grid("grid-template-columns:50px auto 1fr;width:40px",
          "<div style='grid-column:2 / span 2;border:2px solid;padding:0 3px'>" +
              item("", "width:30px;height:10px") + "</div>" +
              item("b", "grid-column:1 / span 3;height:5px")),
     "b",
     {0, 14, 60, 5}},
    {"and shares them among the fr columns by their factors",
     grid("grid-template-columns:50px 1fr 3fr;width:40px",
          "<div style='grid-column:2 / span 2;padding:0 4px'>" + item("") + "</div>" +
              item("b", "grid-column:2;height:5px")),
     "b",
     {50, 10, 2, 5}},
    {"an item over an fr row grows it by its min-height and edges",
     grid("grid-template-columns:50px 50px;grid-template-rows:30px auto 1fr;height:20px",
          "<div style='grid-column:1;grid-row:2 / span 2;border:2px solid;min-height:5px'>" +
              item("") + "</div>" + item("b", "grid-column:2;grid-row:1 / span 3;width:5px")),
     "b",
     {50, 0, 5, 39}},
    // Spanning min-content columns alone, an item has no automatic
    // minimum: its edges grow the bases first, then its min-content width
    // only the columns of min-content minimums, against those that the item
    // beside it over an auto column gave them.
    {"an item over min-content columns asks for its edges first",
     "<div style='font-size:10px;width:300px'>" +
         grid("grid-template-columns:min-content min-content auto;justify-content:start",
              "<div style='grid-column:1 / span 2;padding:0 5px'>hc djjhfc</div>"
              "<div style='grid-column:2 / span 2'>edbfgefe j</div>" +
                  item("", "grid-column:1;height:5px") + item("d", "grid-column:2;height:5px") +
                  item("", "grid-column:3;height:5px")) +
         "</div>",
     "d",
     {12.5, 30, 27.5, 5}},
    {"a column no shorter span covers takes what a longer one needs",
     "<div style='font-size:10px;width:300px'>" +
         grid("grid-template-columns:repeat(3, auto);justify-content:start",
              "<div style='grid-column:1 / 4'>cbg jchbc</div>"
              "<div id=b style='grid-column:1 / span 2'>idadhje</div>") +
         "</div>",
     "b",
     {0, 10, 35, 10}},
    {"an aligned item over a min-width keeps its min-content width",
     grid("grid-template-columns:50px auto 1fr;width:40px",
          "<div id=a style='grid-column:2 / span 2;min-width:12px;border:2px solid;"
          "justify-self:end'>" +
              item("", "width:15px;height:10px") + "</div>"),
     "a",
     {47, 0, 19, 14}},
    // A scroll container's automatic minimum is 0, its min-content width
    // its content's (an 80 px box).
    {"an auto column narrows past a scroll container's content",
     grid("grid-template-columns:auto;width:50px",
          "<div id=a style='overflow:hidden'>" + item("", "width:80px;height:10px") + "</div>"),
     "a",
     {0, 0, 50, 10}},
    {"a min-content column holds a scroll container's content",
     grid("grid-template-columns:min-content 1fr;width:200px",
          "<div id=a style='overflow:hidden'>" + item("", "width:80px;height:10px") + "</div>"),
     "a",
     {0, 0, 80, 10}},
    {"items whose baselines lie above their tops share the higher one",
     grid("grid-template-columns:40px 40px;align-items:baseline",
          item_with_text_at("a", -20) + item_with_text_at("b", -30)),
     "b",
     {40, 10, 20, 10}},
    {"and the row holds them both",
     grid("grid-template-columns:40px 40px;align-items:baseline",
          item_with_text_at("a", -20) + item_with_text_at("b", -30)),
     "g",
     {0, 0, 400, 20}},
    {"items whose last baselines lie below their bottoms share the lower one",
     grid("grid-template-columns:40px 40px;align-items:last baseline",
          item_with_text_at("a", 20) + item_with_text_at("b", 30)),
     "a",
     {0, 10, 20, 10}},
    // An fr row of a fixed minimum grows to what its items need as well,
    // the room to the shared baseline included.
    {"a row of minmax(0, 1fr) holds items on a first baseline",
     grid("grid-template-columns:40px 40px;grid-template-rows:minmax(0,1fr);align-items:baseline",
          item_with_text_at("a", -20) + item_with_text_at("b", -30)),
     "g",
     {0, 0, 400, 20}},
    {"and items on a last baseline",
     grid("grid-template-columns:40px 40px;grid-template-rows:minmax(0,1fr);"
          "align-items:last baseline",
          item_with_text_at("a", 20) + item_with_text_at("b", 30)),
     "g",
     {0, 0, 400, 20}},
};

// Runs once for each table row with a fresh document. Expected values can be retraced from the
// html: three 100 px columns fit into 350 px, so centred auto-fill starts at (350 - 300) / 2 = 25,
// while auto-fit drops the empty third column and starts at (350 - 200) / 2 = 75. Likewise a 40 px
// item over two 10 px rows has 20 px to spare, 10 for each, which puts the second row at y 20.
TEST_P(GridBoxes, ByHand) {
    const GridCase& c = GetParam();
    Document d = build(c.html);
    // A fatal check, because after a layout that stopped the boxes would say nothing about the
    // rule under test.
    ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
    // Passes the row's name along so that a mismatch can be traced to its row without counting
    // through the table.
    testing_support::expect_rect(border_box(d, c.id), c.expected, c.name);
}

// Each row becomes a test of its own, so one wrong box does not hide the rows after it. GoogleTest
// wants parameter names that are unique and made of letters, digits and underscores, which matters
// when a row is added whose name differs from another by punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, GridBoxes, ::testing::ValuesIn(kGridCases),
                         testing_support::case_name<GridCase>);

// Placements written as they are parsed: "" auto, "3" a line, "s3" a
// span, "a" a name written alone, "2a" the second line named a, "sa" and
// "s2a" spans to names.
vireolay::GridLine edge(std::string_view text, const std::vector<std::string_view>& table) {
    // Reads an optional s, then an optional signed number, then takes whatever is left as a name.
    // So "s2a" becomes a span with number 2 and the id of a, and "-1a" a line with number -1 and
    // the same id. Names go through the table into ids, so the same table has to be behind the
    // line names given to resolve_lines. A name beginning with s, a digit or a minus cannot be
    // written in this notation.
    vireolay::GridLine e;
    // An empty text is an auto line, which is what a default GridLine stands for here; going on
    // would set its number to 1.
    if (text.empty()) return e;
    // The s has to come off before the number is looked for, or "s3" would be read as a name.
    if (text[0] == 's') {
        e.span = true;
        text.remove_prefix(1);
    }
    // Counts digits without the sign. The sign is added back wherever the count serves as a
    // position, so that "-3a" splits into "-3" and "a".
    size_t digits = 0;
    // The text can be empty by now, after a lone s, so its first character is read only behind
    // that check.
    bool negative = !text.empty() && text[0] == '-';
    while (digits + (negative ? 1 : 0) < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[digits + (negative ? 1 : 0)])))
        ++digits;
    const std::string_view number = text.substr(0, digits + (negative ? 1 : 0));
    const std::string_view name = text.substr(number.size());
    // A missing number counts as 1, so "a" and "sa" mean the first such line and a span to the
    // next one. A minus with no digit after it would reach stoi and throw.
    e.number = number.empty() ? 1 : std::stoi(std::string(number));
    // The id of a name is its position in the table, so reordering the table changes the meaning
    // of every id in the list of names beside it.
    const auto id_of = [&](std::string_view n) {
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i] == n) return static_cast<uint32_t>(i);
        }
        // Records a failure without ending the test, since a lambda that returns a value cannot
        // use the fatal form. The id returned afterwards lets the remaining cases run.
        ADD_FAILURE() << "no id for " << n;
        return kNoGridLineName;
    };
    if (!name.empty()) {
        e.name = id_of(name);
        // Only a name written alone gets the edge form: "a" yields name 0 and edge_name 2, while
        // "1a" and "sa" leave edge_name untouched. Every name used alone in the cases therefore
        // needs its "-edge" entry in the table, even where that entry lies on no line.
        if (number.empty() && !e.span) e.edge_name = id_of(std::string(name) + "-edge");
    }
    return e;
}

// Checks how a pair of start and end lines turns into a first track and a span. Results count from
// 0 at the first explicit track, while the written lines count from 1, or back from -1 at the last
// line. With three tracks, "2" gives index 1, "-1" gives 3 and "-9" gives 3 - 8 = -5.
TEST(GridLines, Resolution) {
    // Names by id: 0 a, 1 b, 2 a-edge (the "-start" or "-end" form), 3 c
    // (on no line), 4 c-edge, 5 b-edge (on no line).
    const std::vector<std::string_view> table = {"a", "b", "a-edge", "c", "c-edge", "b-edge"};
    // Three explicit tracks; lines 0 a, 1 b, 2 a and a-edge, 3 a.
    const std::vector<GridLineName> names = {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 0}};
    struct Case {
        std::string_view start, end;
        // Comes out as -1 for a placement left to auto placement, but -1 is also a real result,
        // the track just before the explicit grid, as for "-1c". It has to be read together with
        // definite.
        int32_t index;
        // At least 1 in every case: an end equal to the start is dropped, so "3" / "3" covers one
        // track, and an end before the start swaps with it, so "2" / "1" covers track 0.
        int32_t span;
        // True once at least one side names a line. Two spans, or a span beside an auto line,
        // leave it false.
        bool definite;
    };
    const Case cases[] = {
        // Numbers and spans.
        {"2", "", 1, 1, true},
        {"-1", "", 3, 1, true},
        {"2", "1", 0, 1, true},
        {"1", "4", 0, 3, true},
        {"3", "3", 2, 1, true},
        {"s2", "3", 0, 2, true},
        {"", "s4", -1, 4, false},
        {"", "", -1, 1, false},
        {"3", "s2", 2, 2, true},
        {"s2", "s3", -1, 2, false},  // the end's span is dropped
        // Lines before the explicit grid: indices below 0.
        {"-9", "", -5, 1, true},
        {"s3", "2", -2, 3, true},
        // Names: counted from either end, past the named lines into the
        // implicit ones; a name alone looks for its edge form first.
        {"2a", "", 2, 1, true},
        {"-1a", "", 3, 1, true},
        {"-3a", "", 0, 1, true},
        {"4a", "", 4, 1, true},
        {"5a", "", 5, 1, true},
        {"-5a", "", -2, 1, true},
        {"a", "", 2, 1, true},
        {"b", "", 1, 1, true},
        {"c", "", 4, 1, true},
        {"c", "c", 4, 1, true},
        {"2c", "", 5, 1, true},
        {"-1c", "", -1, 1, true},
        {"1a", "b", 0, 1, true},
        {"b", "1a", 0, 1, true},
        // Spans to a name, from the line on the other side; past the named
        // lines every implicit line counts.
        {"1", "sa", 0, 2, true},
        {"1", "s2a", 0, 3, true},
        {"2", "sb", 1, 3, true},
        {"sa", "4", 2, 1, true},
        {"s2a", "4", 0, 3, true},
        {"s3a", "4", -1, 4, true},
        {"sb", "1", -1, 1, true},
        {"-1", "sa", 3, 1, true},
        {"sa", "", -1, 1, false},  // auto-placed: one track
    };
    // The checks inside are not fatal, so one run reports every case that differs.
    for (const Case& c : cases) {
        GridLinePlacement p;
        p.start = edge(c.start, table);
        p.end = edge(c.end, table);
        // The 3 is the number of explicit tracks and belongs with the names above: negative
        // numbers count back from its last line, and names that run out continue beyond it.
        const render_layout::grid::ResolvedLines r =
            render_layout::grid::resolve_lines(p, 3, names);
        // The message repeats the pair as written, since an index alone would not show which case
        // it came from.
        EXPECT_EQ(r.index, c.index) << c.start << " / " << c.end;
        EXPECT_EQ(r.span, c.span) << c.start << " / " << c.end;
        EXPECT_EQ(r.definite, c.definite) << c.start << " / " << c.end;
    }
}

// Checks the named lines of one axis when a repeat(auto-fill) stands between fixed tracks and a
// template area adds names of its own. The number of repetitions moves the lines after the repeat
// but not those of the area, which are tied to track positions.
TEST(GridLines, NamesOfAnAxis) {
    // Names 0..5 stand for s, t, u, v, w and an area's start and end lines.
    GridTrackList list;
    // Just the counts of tracks are set up, two fixed and two in the repeat, because line numbers
    // depend on how many tracks there are and not on their sizes.
    list.tracks.resize(2);
    list.auto_tracks.resize(2);
    list.auto_index = 1;
    // [s] 5px [t] repeat(auto-fill, [u] 10px 10px [v]) [w] 6px
    list.names = {{0, 0}, {1, 1}, {3, 4}};
    // These lines count from the start of a repetition: 0 is its first line and 2 the one after
    // its two tracks. The lines in names count as if the repeat were laid out once, which is why w
    // stands at 3 there; with n repetitions it lies at 3 + 2 * (n - 1), so at 1, 3 and 5 for 0, 1
    // and 2.
    list.auto_names = {{0, 2}, {2, 3}};
    GridTemplateAreas areas;
    GridNamedArea area;
    // The ids follow on from the last one used by the track list, so an area line in the output
    // cannot be taken for a written name.
    area.start_line = 5;
    area.end_line = 6;
    area.column = 1;
    area.column_span = 2;
    area.row = 0;
    area.row_span = 1;
    areas.areas = {area};
    const struct {
        int32_t repeats;
        std::string_view lines;
    } cases[] = {
        {0, "0:0 1:1 1:4 1:5 3:6"},
        {1, "0:0 1:1 1:2 1:5 3:4 3:3 3:6"},
        {2, "0:0 1:1 1:2 1:5 3:3 3:2 3:6 5:4 5:3"},
    };
    for (const auto& c : cases) {
        std::vector<GridLineName> out;
        render_layout::grid::axis_line_names(list, c.repeats, areas, true, out);
        std::string text;
        // Joining the pairs into one text compares order, count and content at once, and a failure
        // prints both lists in full.
        for (const GridLineName& n : out)
            text +=
                (text.empty() ? "" : " ") + std::to_string(n.line) + ":" + std::to_string(n.name);
        EXPECT_EQ(text, c.lines) << c.repeats;
    }
}

// Checks where auto placement puts items after its search effort is used up: they still get a
// place, and layout finishes without being stopped.
TEST_F(LayoutTest, GridPlacementBudgetEndsInFreshRows) {
    // Spanning items in one column: every search costs the span, so the
    // budget runs out and later items get rows of their own at the end.
    std::string children;
    // Each of these covers all 1000 columns and so fills a row by itself, which takes up rows 0 to
    // 399 at 1 px each.
    for (int i = 0; i < 400; ++i)
        children += "<div style='grid-column:span 1000;height:1px'></div>";
    // Two items are needed to see the difference, because the first short one lands in row 400
    // either way.
    children += "<div style='height:1px'></div><div id=z style='height:1px'></div>";
    Document d = build(grid("grid-template-columns:1px", children));
    ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
    // With budget left the last two would share row 400; past it each gets
    // a row of its own in the first column.
    const Rect z = border_box(d, "z");
    // The 400 full rows put the first short item at y 400 and this one at 401. Had they shared the
    // row, it would be at y 400 and x 1, beside the 1 px first column.
    EXPECT_NEAR(z.y, 401, 1e-3);
    EXPECT_NEAR(z.x, 0, 1e-3);
}

// Checks that huge repeat counts and far named lines end in a bounded grid, by placing one item
// against its far or near end and looking at where its box starts. Without a bound, 100000 px of 1
// px rows would put the last row at 99999.
TEST_F(LayoutTest, GridTrackGrowthFromRepeatsAndNamesStaysBounded) {
    // Repeats laid out to fill a huge height or min-height, and lines counted
    // by name far past the named ones: each stays within the track caps.
    const struct {
        const char* name;
        const char* style;
        const char* item;
        // Line -2 is the start of the last explicit track, so with 1000 tracks it lies at 999 px
        // for 1 px rows and at 999 * 0.5 = 499.5 for half-pixel ones. The 1000th line named a
        // starts the last column, at x 999, and the 1000th from the end is the very first, at x 0.
        float x, y;
    } cases[] = {
        {"rows filling a height", "height:100000px;grid-template-rows:repeat(auto-fill, 1px)",
         "grid-row:-2", 0, 999},
        {"rows reaching a min-height",
         "min-height:100000px;grid-template-rows:repeat(auto-fill, 1px)", "grid-row:-2", 0, 999},
        {"rows within a max-height",
         "max-height:100000px;grid-template-rows:repeat(auto-fill, 0.5px)", "grid-row:-2", 0,
         499.5},
        {"a name counted past its lines", "grid-template-columns:repeat(1000, [a] 1px)",
         "grid-column:a 1000 / span 1000 a", 999, 0},
        {"a name counted from the end", "grid-template-columns:repeat(1000, [a] 1px)",
         "grid-column:-1000 a / span 1000 a", 0, 0},
    };
    for (const auto& c : cases) {
        // The 2000 px width comes first so that the 1000 columns of 1 px fit with room left. The
        // joined string is a temporary that lives until the whole expression ends, so the pointer
        // from c_str() stays valid while grid() copies from it.
        Document d = build(grid((std::string("width:2000px;") + c.style).c_str(),
                                "<div id=i style='" + std::string(c.item) + ";height:1px'></div>"));
        // Being fatal, this leaves the loop and the test at the first layout that stopped; the
        // name tells which case that was.
        ASSERT_FALSE(render_layout::layout_document(d, context).stopped) << c.name;
        const Rect r = border_box(d, "i");
        // The start of the box is all that is compared, so the two cases with a span of 1000 do
        // not pin down how far that span reaches.
        EXPECT_NEAR(r.x, c.x, 1e-3) << c.name;
        EXPECT_NEAR(r.y, c.y, 1e-3) << c.name;
    }
}

}  // namespace
}  // namespace vireolay
