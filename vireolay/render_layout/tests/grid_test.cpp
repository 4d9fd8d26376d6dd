#include <gtest/gtest.h>

#include <string>

#include "vireolay/render_layout/grid.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/tests/rect_check.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

struct GridCase {
  const char* name;
  std::string html;
  const char* id;
  Rect expected;  // border box in document coordinates, viewport 400 x 300
};

std::string item(const char* id, const char* style = "height:10px") {
  std::string s = "<div";
  if (*id != 0) s += std::string(" id=") + id;
  return s + " style='" + style + "'></div>";
}

std::string grid(const char* style, const std::string& children) {
  return std::string("<div id=g style='display:grid;") + style + "'>" + children + "</div>";
}

class GridBoxes : public LayoutTest, public ::testing::WithParamInterface<GridCase> {};

// Worked by hand: tracks from the templates, items placed row by row in
// the first free area, auto columns sharing what fixed ones leave, fr
// tracks sharing the rest by their factors.
const GridCase kGridCases[] = {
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
     grid("grid-template-columns:repeat(auto-fill,100px);width:350px", item("a") + item("b") + item("c") + item("d")),
     "d",
     {0, 10, 100, 10}},
    {"auto-fill keeps its empty columns",
     grid("grid-template-columns:repeat(auto-fill,100px);width:350px;justify-content:center", item("a") + item("b")),
     "a",
     {25, 0, 100, 10}},
    {"auto-fit collapses its empty columns",
     grid("grid-template-columns:repeat(auto-fit,100px);width:350px;justify-content:center", item("a") + item("b")),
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
     grid("grid-template-columns:100px 100px", item("a", "height:10px;grid-column:1;grid-row:1") + item("b")),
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
     grid("grid-template-columns:50px;grid-auto-columns:30px 20px", item("a", "height:10px;grid-column:4")),
     "a",
     {100, 0, 30, 10}},
    {"auto margins centre an item in its area",
     grid("grid-template-columns:100px;grid-template-rows:50px", item("a", "height:10px;width:20px;margin:auto")),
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
     grid("grid-template-columns:100px;grid-auto-rows:10px 20px", item("a", "") + item("b", "") + item("c", "")),
     "c",
     {0, 30, 100, 10}},
    {"the container ends with its last row",
     grid("grid-template-columns:100px;row-gap:5px", item("a") + item("b", "height:20px")),
     "g",
     {0, 0, 400, 35}},
    {"a row-spanning item shares its excess",
     grid("grid-template-columns:100px 100px", item("a", "height:40px;grid-row:span 2") + item("b") + item("c")),
     "c",
     {100, 20, 100, 10}},
    {"fr rows of an indefinite height keep their content size",
     grid("grid-template-columns:100px;grid-template-rows:1fr", item("a")),
     "g",
     {0, 0, 400, 10}},
    {"fr rows share a definite height",
     grid("grid-template-columns:100px;grid-template-rows:1fr 1fr;height:100px", item("a", "") + item("b", "")),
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
     grid("grid-template-columns:100px;grid-template-rows:50px", item("a", "height:10px;align-self:center")),
     "a",
     {0, 20, 100, 10}},
    {"an auto height stretches to its row",
     grid("grid-template-columns:100px;grid-template-rows:50px", item("a", "")),
     "a",
     {0, 0, 100, 50}},
    {"align-content center",
     grid("grid-template-columns:100px;height:100px;align-content:center", item("a", "height:20px")),
     "a",
     {0, 40, 100, 20}},
    {"align-content stretch grows auto rows",
     grid("grid-template-columns:100px;height:100px", item("a", "")),
     "a",
     {0, 0, 100, 100}},
    {"justify-content space-between",
     grid("grid-template-columns:100px 100px;justify-content:space-between", item("a") + item("b")),
     "b",
     {300, 0, 100, 10}},
    {"an absolute child takes no area",
     grid("grid-template-columns:100px 100px", item("", "position:absolute;height:5px") + item("b")),
     "b",
     {0, 0, 100, 10}},
    {"margins sit inside the area",
     grid("grid-template-columns:100px", item("a", "height:10px;margin:5px")),
     "a",
     {5, 5, 90, 10}},
};

TEST_P(GridBoxes, ByHand) {
  const GridCase& c = GetParam();
  Document d = build(c.html);
  ASSERT_FALSE(render_tree::layout_document(d, context).stopped);
  testing_support::expect_rect(border_box(d, c.id), c.expected, c.name);
}

INSTANTIATE_TEST_SUITE_P(Table, GridBoxes, ::testing::ValuesIn(kGridCases), testing_support::case_name<GridCase>);

TEST(GridLines, Resolution) {
  struct Case {
    GridLinePlacement placement;
    int32_t explicit_count;
    int32_t index;
    int32_t span;
  };
  const Case cases[] = {
      {{2, 0, 0}, 3, 1, 1}, {{-1, 0, 0}, 3, 3, 1}, {{2, 1, 0}, 3, 0, 1},  {{1, 4, 0}, 3, 0, 3},
      {{0, 3, 2}, 3, 0, 2}, {{0, 0, 4}, 3, -1, 4}, {{0, 0, 0}, 3, -1, 1}, {{3, 0, 2}, 3, 2, 2},
      // Lines before the explicit grid: indices below 0.
      {{-9, 0, 0}, 3, -5, 1}, {{0, 2, 3}, 3, -2, 3},
  };
  for (const Case& c : cases) {
    const render_grid::ResolvedLines r = render_grid::resolve_lines(c.placement, c.explicit_count);
    EXPECT_EQ(r.index, c.index) << c.placement.start << " " << c.placement.end << " " << c.placement.span;
    EXPECT_EQ(r.span, c.span) << c.placement.start << " " << c.placement.end << " " << c.placement.span;
  }
}

TEST_F(LayoutTest, GridPlacementBudgetEndsInFreshRows) {
  // Spanning items in one column: every search costs the span, so the
  // budget runs out and later items get rows of their own at the end.
  std::string children;
  for (int i = 0; i < 400; ++i) children += "<div style='grid-column:span 1000;height:1px'></div>";
  children += "<div style='height:1px'></div><div id=z style='height:1px'></div>";
  Document d = build(grid("grid-template-columns:1px", children));
  ASSERT_FALSE(render_tree::layout_document(d, context).stopped);
  // With budget left the last two would share row 400; past it each gets
  // a row of its own in the first column.
  const Rect z = border_box(d, "z");
  EXPECT_NEAR(z.y, 401, 1e-3);
  EXPECT_NEAR(z.x, 0, 1e-3);
}

}  // namespace
}  // namespace vireolay
