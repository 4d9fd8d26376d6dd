#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/table.h"
#include "vireolay/render_layout/tests/rect_check.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// A grid of one row whose columns have these ranges and declared widths.
CellGrid columns_of(const std::vector<std::pair<float, float>>& ranges,
                    const std::vector<CssLength>& widths = {}) {
    CellGrid grid;
    grid.columns.resize(ranges.size());
    for (size_t c = 0; c < ranges.size(); ++c) {
        grid.columns[c].css_width.set_keyword(0);
        if (c < widths.size()) grid.columns[c].css_width = widths[c];
        grid.columns[c].min_width = ranges[c].first;
        grid.columns[c].max_width = ranges[c].second;
    }
    grid.column_count = static_cast<int32_t>(ranges.size());
    return grid;
}

CssLength percent(float v) {
    return CssLength{css_unit::kPercent, v, nullptr, false};
}
CssLength px(float v) {
    return CssLength{css_unit::kPx, v, nullptr, false};
}

TEST(TableColumns, AutomaticSharing) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> ranges;
        std::vector<CssLength> widths;
        bool auto_width;
        float available;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"an auto table does not stretch", {{50, 100}, {50, 300}}, {}, true, 800, {100, 300}},
        {"a wide table shares by maximum widths",
         {{50, 100}, {50, 300}},
         {},
         false,
         800,
         {200, 600}},
        {"percentages past 100 are cut from the right",
         {{0, 0}, {0, 0}},
         {percent(30), percent(80)},
         false,
         1000,
         {300, 700}},
        {"no column goes below its minimum", {{300, 300}, {300, 300}}, {}, false, 400, {300, 300}},
        {"a fixed column takes its width first",
         {{0, 50}, {0, 10}},
         {px(50)},
         false,
         100,
         {50, 50}},
        // Between the minimum and the maximum widths each column takes the
        // same part of the room between its own two: a third here.
        {"a narrow auto table shares by maximum less minimum",
         {{10, 110}, {10, 60}},
         {},
         true,
         70,
         {10 + 100.0f / 3, 10 + 50.0f / 3}},
        {"percentage columns take their share before auto columns grow",
         {{10, 20}, {10, 100}},
         {percent(50)},
         false,
         100,
         {50, 50}},
        {"between the percentage and the maximum guess auto columns grow",
         {{10, 20}, {10, 100}},
         {percent(20)},
         false,
         100,
         {20, 80}},
        {"a fixed column reaches its width before auto columns grow",
         {{10, 60}, {10, 100}},
         {px(60)},
         false,
         90,
         {60, 30}},
        {"width past every maximum goes to the auto columns by their maximum",
         {{0, 30}, {0, 10}, {0, 20}},
         {px(30)},
         false,
         100,
         {30, 10 + 40.0f / 3, 20 + 80.0f / 3}},
        {"width past fixed columns alone goes by their maximum",
         {{0, 20}, {0, 60}},
         {px(20), px(60)},
         false,
         160,
         {40, 120}},
    };
    for (const Case& c : cases) {
        CellGrid grid = columns_of(c.ranges, c.widths);
        const render_layout::ColumnWidths w =
            render_layout::auto_column_widths(grid, c.auto_width, c.available);
        float sum = 0;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(grid.columns[i].width, c.expected[i], 1.0f / 64)
                << c.name << " column " << i;
            sum += grid.columns[i].width;
        }
        EXPECT_FLOAT_EQ(w.sum, sum) << c.name;
    }
}

TEST(TableColumns, MaximumWidthCountsTheRemainingPercentage) {
    CellGrid grid = columns_of({{0, 100}, {0, 100}}, {percent(25)});
    const render_layout::ColumnWidths w = render_layout::auto_column_widths(grid, true, 1000);
    // 100 at 25% wants a 400 px table; the auto column's 100 at the
    // remaining 75% wants 133.
    EXPECT_FLOAT_EQ(w.maximum, 400);
    EXPECT_FLOAT_EQ(w.minimum, 0);
}

TEST(TableColumns, FixedSharing) {
    CellGrid grid = columns_of({{0, 100}, {0, 0}}, {px(100)});
    EXPECT_FLOAT_EQ(render_layout::fixed_column_widths(grid, 300), 300);
    EXPECT_FLOAT_EQ(grid.columns[0].width, 100);
    EXPECT_FLOAT_EQ(grid.columns[1].width, 200);
    // Percentages share what fixed columns leave when they overflow.
    CellGrid over = columns_of({{0, 100}, {0, 0}}, {px(100), percent(50)});
    render_layout::fixed_column_widths(over, 150);
    EXPECT_FLOAT_EQ(over.columns[0].width, 100);
    EXPECT_FLOAT_EQ(over.columns[1].width, 50);
}

TEST(TableColumns, WidthsAreCutToSixtyFourthsAndFillTheTable) {
    EXPECT_FLOAT_EQ(render_layout::floor_to_unit(10.015f), 10.0f);
    EXPECT_FLOAT_EQ(render_layout::floor_to_unit(10.01562f), 10.015625f);
    EXPECT_FLOAT_EQ(render_layout::floor_to_unit(0), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> ranges;
        std::vector<CssLength> widths;
        float available;
        std::vector<float> expected;  // exactly
    };
    const Case cases[] = {
        // Thirds of 100 cut down; the last auto column takes the rest.
        {"auto columns", {{0, 10}, {0, 10}, {0, 10}}, {}, 100, {33.328125f, 33.328125f, 33.34375f}},
        // The width itself is cut: 100.3 is 100.296875.
        {"a width between sixty-fourths", {{0, 10}, {0, 30}}, {}, 100.3f, {25.0625f, 75.234375f}},
        // The fixed column keeps its 75; the rest goes to the auto column
        // that grew, not to the last one.
        {"the rest to the column that grew",
         {{0, 75}, {0, 10}, {0, 20}},
         {px(75)},
         100.1f,
         {75, 8.359375f, 16.734375f}},
    };
    for (const Case& c : cases) {
        CellGrid grid = columns_of(c.ranges, c.widths);
        const render_layout::ColumnWidths w =
            render_layout::auto_column_widths(grid, false, c.available);
        float sum = 0;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(grid.columns[i].width, c.expected[i]) << c.name << " column " << i;
            sum += grid.columns[i].width;
        }
        EXPECT_FLOAT_EQ(w.sum, render_layout::floor_to_unit(c.available)) << c.name;
        EXPECT_FLOAT_EQ(sum, w.sum) << c.name;
    }
    // Fixed layout: three auto columns share 100 the same way.
    CellGrid fixed = columns_of({{0, 0}, {0, 0}, {0, 0}});
    EXPECT_FLOAT_EQ(render_layout::fixed_column_widths(fixed, 100), 100);
    EXPECT_FLOAT_EQ(fixed.columns[0].width, 33.328125f);
    EXPECT_FLOAT_EQ(fixed.columns[2].width, 33.34375f);
    // A percentage is cut before the auto columns share what it leaves: 13%
    // of 562 is 73.06, cut to 73.046875, and the 488.953125 left is three
    // shares of 162.984375 (not 162.96875 and a last one of 163.015625).
    CellGrid cut_first = columns_of({{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {percent(13)});
    EXPECT_FLOAT_EQ(render_layout::fixed_column_widths(cut_first, 562), 562);
    EXPECT_FLOAT_EQ(cut_first.columns[0].width, 73.046875f);
    for (size_t c = 1; c < 4; ++c) EXPECT_FLOAT_EQ(cut_first.columns[c].width, 162.984375f) << c;
}

struct TableCase {
    const char* name;
    std::string html;
    const char* id;
    Rect expected;  // border box in document coordinates
};

std::string cell(const char* id, int w, int h, const char* attrs = "") {
    std::string s = "<td";
    if (*id != 0) s += std::string(" id=") + id;
    s += std::string(" ") + attrs + "><div style='width:" + std::to_string(w) +
         "px;height:" + std::to_string(h) + "px'></div></td>";
    return s;
}

class TableBoxes : public LayoutTest, public ::testing::WithParamInterface<TableCase> {};

// Worked by hand: columns from the cells' widths, rows from their
// heights, spacing around every column and row.
const TableCase kTableCases[] = {
    // Content that negative margins lift above the cell's top has no
    // height: aligned in the middle or at the bottom it moves by the
    // row's whole room, not by more.
    {"content lifted above a middle cell's top has no height to centre",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:middle'><div id=b "
     "style='margin-top:-30px;width:10px;height:10px'></div></td>" +
         cell("", 5, 10) + "</tr></table>",
     "b",
     {0, -25, 10, 10}},
    {"nor to put at a bottom cell's bottom",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:bottom'><div id=b "
     "style='margin-top:-30px;width:10px;height:10px'></div></td>" +
         cell("", 5, 10) + "</tr></table>",
     "b",
     {0, -20, 10, 10}},
    {"alone in its row such content stays where its margin lifts it",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:middle'><div id=b "
     "style='margin-top:-30px;width:10px;height:10px'></div></td></tr></table>",
     "b",
     {0, -30, 10, 10}},
    {"a float lifted above a middle cell's top beside its lines",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:middle'><span id=f "
     "style='float:left;width:5px;height:5px;margin-top:-20px'></span></td>" +
         cell("", 5, 30) + "</tr></table>",
     "f",
     {0, -5, 5, 5}},
    {"content lifted only partly above the top keeps the height below it",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:middle'><div id=b "
     "style='margin-top:-4px;width:10px;height:10px'></div></td>" +
         cell("", 5, 20) + "</tr></table>",
     "b",
     {0, 3, 10, 10}},
    // A float inside a cell's block child belongs to the cell's formatting
    // context: it ends the cell's content where it reaches lower.
    {"a middle cell's float inside a block keeps the content at the top",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:middle'><div>"
     "<div id=f style='float:left;width:10px;height:34px'></div></div></td></tr></table>",
     "f",
     {0, 0, 10, 34}},
    {"a bottom cell's float inside a block ends at the row's bottom",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:bottom'><div><div>"
     "<div id=f style='float:left;width:10px;height:34px'></div></div></div></td>" +
         cell("", 5, 50) + "</tr></table>",
     "f",
     {0, 16, 10, 34}},
    {"and so does one beside the text of a block",
     "<table style='border-spacing:0'><tr><td style='padding:0;vertical-align:bottom'><div>"
     "a<div id=f style='float:left;width:10px;height:34px'></div></div></td>" +
         cell("", 5, 50) + "</tr></table>",
     "f",
     {0, 16, 10, 34}},
    {"a cell is as wide as the narrowest width of a scroll container in it",
     "<table id=t style='width:50px;border-spacing:0'><tr><td style='padding:0'>"
     "<div style='overflow:hidden'><div style='width:90px;height:5px'></div></div></td></tr>"
     "</table>",
     "t",
     {0, 0, 90, 5}},
    {"cells side by side",
     "<table style='border-spacing:0'><tr>" + cell("a", 50, 10) + cell("b", 30, 20) +
         "</tr></table>",
     "b",
     {50, 0, 30, 20}},
    {"a short cell takes the row's height",
     "<table style='border-spacing:0'><tr>" + cell("a", 50, 10) + cell("b", 30, 20) +
         "</tr></table>",
     "a",
     {0, 0, 50, 20}},
    {"spacing around columns and rows",
     "<table id=t style='border-spacing:2px'><tr>" + cell("a", 50, 10) + cell("b", 30, 20) +
         "</tr></table>",
     "t",
     {0, 0, 86, 24}},
    {"spacing before a cell",
     "<table style='border-spacing:2px'><tr>" + cell("a", 50, 10) + cell("b", 30, 20) +
         "</tr></table>",
     "b",
     {54, 2, 30, 20}},
    {"a wide table shares its width",
     "<table style='border-spacing:0;width:200px'><tr>" + cell("a", 50, 10) + cell("b", 30, 20) +
         "</tr></table>",
     "b",
     {125, 0, 75, 20}},
    {"a cell's padding and border count",
     "<table style='border-spacing:0'><tr>" +
         cell("a", 50, 10, "style='padding:3px;border:1px solid;vertical-align:top'") +
         cell("b", 30, 20, "style='vertical-align:top'") + "</tr></table>",
     "b",
     {58, 0, 30, 20}},
    // Without line boxes a cell's baseline is its content's bottom: a's
    // (4 + 10) goes down to b's (20), and the row grows to hold a's 4 below.
    {"cells on the baseline make the row taller",
     "<table style='border-spacing:0'><tr>" +
         cell("a", 50, 10, "style='padding:3px;border:1px solid'") + cell("b", 30, 20) +
         "</tr></table>",
     "a",
     {0, 0, 58, 24}},
    // An empty cell's box is as tall as its content needs, whatever its
    // height: its baseline is its top, level with a's (10), and its 30 px
    // raise the row without coming below that baseline.
    {"an empty cell's height raises the row, not the room below the baseline",
     "<table style='border-spacing:0'><tr>" + cell("a", 50, 10, "style='padding-bottom:5px'") +
         "<td style='height:30px'></td></tr></table>",
     "a",
     {0, 0, 50, 30}},
    // Nor does a cell's height beyond its content: a's 2 px block sets its
    // baseline 2 px down, b's 20 px block 20 px, and a's 40 px raise the
    // row alone (not 20 + 38).
    {"a cell's height beyond its content raises the row alone",
     "<table style='border-spacing:0'><tr><td id=a style='height:40px'>"
     "<div style='width:50px;height:2px'></div></td>" +
         cell("b", 30, 20) + "</tr></table>",
     "a",
     {0, 0, 50, 40}},
    // A cell's floats are its content as its lines are: they count in its
    // height and move with the lines when the cell is aligned.
    {"a float alone in a middle-aligned cell goes to its middle",
     "<table style='border-spacing:0'><tr><td style='height:50px;vertical-align:middle'>"
     "<div id=f style='float:left;width:5px;height:30px'></div></td></tr></table>",
     "f",
     {0, 10, 5, 30}},
    {"a float taller than the text beside it sets a bottom-aligned cell's shift",
     "<table style='border-spacing:0'><tr><td style='width:60px;height:80px;"
     "vertical-align:bottom'><div id=f style='float:left;width:20px;height:30px'></div>a"
     "</td></tr></table>",
     "f",
     {0, 50, 20, 30}},
    // A relative offset moves a box after the content is placed: the cell
    // is aligned by where the box was placed, and the box keeps its offset.
    {"a relative float is aligned where it was placed",
     "<table style='border-spacing:0'><tr><td style='width:60px;height:80px;"
     "vertical-align:middle'><div id=f style='float:left;position:relative;top:20px;"
     "width:20px;height:30px'></div>a</td></tr></table>",
     "f",
     {0, 45, 20, 30}},
    {"a relative block is aligned where it was placed",
     "<table style='border-spacing:0'><tr><td style='width:60px;height:80px;"
     "vertical-align:bottom'><div id=f style='position:relative;top:-6px;width:20px;"
     "height:30px'></div></td></tr></table>",
     "f",
     {0, 44, 20, 30}},
    {"a float in a relative span is aligned where it was placed",
     "<table style='border-spacing:0'><tr><td style='width:60px;height:80px;"
     "vertical-align:middle'><span style='position:relative;top:20px'><div id=f "
     "style='float:left;width:20px;height:30px'></div>a</span></td></tr></table>",
     "f",
     {0, 45, 20, 30}},
    // A cell's own length height is what percentages in it are taken of,
    // those of offsets too; a row's height alone gives them none.
    {"a percentage offset in a cell of given height is of that height",
     "<table style='border-spacing:0'><tr><td style='width:50px;height:100px;padding:5px;"
     "vertical-align:top'><div id=f style='position:relative;top:40%;width:10px;"
     "height:10px'></div></td></tr></table>",
     "f",
     {5, 45, 10, 10}},
    {"a relative float in a middle cell of given height",
     "<table style='border-spacing:0'><tr><td style='width:50px;height:100px;"
     "vertical-align:middle'><div id=f style='float:left;position:relative;top:40%;"
     "width:10px;height:10px'></div></td></tr></table>",
     "f",
     {0, 85, 10, 10}},
    {"a relative float in text beside a block in a cell of given height",
     "<table style='border-spacing:0'><tr><td style='width:50px;height:100px;"
     "vertical-align:top'>a<span id=f style='float:left;position:relative;top:40%;"
     "width:10px;height:10px'></span><div>c</div></td></tr></table>",
     "f",
     {0, 40, 10, 10}},
    {"a percentage offset in a cell of a row's height counts as auto",
     "<table style='border-spacing:0'><tr style='height:100px'><td style='width:50px;"
     "vertical-align:top'><div id=f style='position:relative;top:40%;width:10px;"
     "height:10px'></div></td></tr></table>",
     "f",
     {0, 0, 10, 10}},
    // A cell of a length height in a taller row is as tall as the row:
    // percentages inside are of that height, not of its own length.
    {"a percentage height in a cell of a length height in a taller row",
     "<table style='border-spacing:0'><tr><td style='height:40px;vertical-align:top'><div id=c "
     "style='height:50%;width:10px'></div></td>" +
         cell("", 10, 80) + "</tr></table>",
     "c",
     {0, 0, 10, 40}},
    {"and a percentage offset there",
     "<table style='border-spacing:0'><tr><td style='height:40px;vertical-align:top'><div id=c "
     "style='position:relative;top:50%;height:10px;width:10px'></div></td>" +
         cell("", 10, 80) + "</tr></table>",
     "c",
     {0, 40, 10, 10}},
    // 96 px less the 10 px of padding: 43 px.
    {"of the content box of a padded border-box cell in a taller table",
     "<table style='border-spacing:2px;height:100px'><tr><td style='height:40px;padding:5px;"
     "box-sizing:border-box'><div id=c style='height:50%;width:10px'></div></td></tr></table>",
     "c",
     {7, 7, 10, 43}},
    // The row is measured with the percentage counting as auto: 10 px of
    // content in a 40 px cell, the block then 100% of 40 below it.
    {"a cell's row is measured with percentages inside counting as auto",
     "<table id=t style='border-spacing:0'><tr><td style='height:40px;vertical-align:top'>" +
         std::string("<div style='height:10px;width:10px'></div><div id=c style='height:100%;"
                     "width:10px'></div></td></tr></table>"),
     "c",
     {0, 10, 10, 40}},
    {"and the table keeps to the cell's height",
     "<table id=t style='border-spacing:0'><tr><td style='height:40px;vertical-align:top'>" +
         std::string("<div style='height:10px;width:10px'></div><div style='height:100%;"
                     "width:10px'></div></td></tr></table>"),
     "t",
     {0, 0, 10, 40}},
    {"and a cell of no height keeps its percentages auto",
     "<table style='border-spacing:0'><tr><td style='vertical-align:top'><div id=c "
     "style='height:50%;width:10px'></div></td>" +
         cell("", 10, 80) + "</tr></table>",
     "c",
     {0, 0, 10, 0}},
    // A cell of a percentage of the table's height is as tall as its row:
    // percentages inside are of that, unless the cell's content fills the
    // row, whose height is then the content's.
    {"a percentage height in a cell of a percentage of the table's height",
     "<table style='border-spacing:0;height:200px'><tr><td style='height:40%;"
     "vertical-align:top'><div id=c style='height:50%;width:10px'></div></td></tr><tr>" +
         cell("", 10, 10) + "</tr></table>",
     "c",
     {0, 0, 10, 40}},
    {"of the row's height where another row leaves it less than its share",
     "<table style='border-spacing:0;height:200px'><tr><td style='height:40%;"
     "vertical-align:top'><div style='height:30px;width:5px'></div><div id=c "
     "style='height:50%;width:10px'></div></td></tr><tr>" +
         cell("", 10, 150) + "</tr></table>",
     "c",
     {0, 30, 10, 25}},
    {"and of a row-spanning cell's rows",
     "<table style='border-spacing:0;height:200px'><tr><td rowspan=2 style='height:40%;"
     "vertical-align:top'><div id=c style='height:50%;width:10px'></div></td>" +
         cell("", 10, 10) + "</tr><tr>" + cell("", 10, 10) + "</tr></table>",
     "c",
     {0, 0, 10, 100}},
    {"but auto where the cell's content fills its row",
     "<table style='border-spacing:0;height:200px'><tr><td style='height:40%;"
     "vertical-align:top'><div style='height:30px;width:5px'></div><div id=c "
     "style='height:50%;width:10px'></div></td></tr><tr>" +
         cell("", 10, 170) + "</tr></table>",
     "c",
     {0, 30, 10, 0}},
    {"and where its content is taller than its share",
     "<table style='border-spacing:0;height:200px'><tr><td style='height:40%;"
     "vertical-align:top'><div style='height:81px;width:5px'></div><div id=c "
     "style='height:50%;width:10px'></div></td></tr><tr>" +
         cell("", 10, 10) + "</tr></table>",
     "c",
     {0, 81, 10, 0}},
    {"and in a table of no height",
     "<table style='border-spacing:0'><tr><td style='height:40%;vertical-align:top'><div id=c "
     "style='height:50%;width:10px'></div></td>" +
         cell("", 10, 80) + "</tr></table>",
     "c",
     {0, 0, 10, 0}},
    // An absolutely positioned box without offsets stands where the flow
    // put it, and that moves with the content when the cell is aligned: at
    // the content's shifted top, or in the middle of a cell of no content.
    {"an absolute box after a block moves with a middle cell's content",
     "<table style='border-spacing:0'><tr><td style='height:50px;vertical-align:middle'>"
     "<div style='width:10px;height:10px'></div><div id=f style='position:absolute;"
     "width:5px;height:5px'></div></td></tr></table>",
     "f",
     {0, 30, 5, 5}},
    {"an absolute box in a line moves with a bottom cell's lines",
     "<table style='border-spacing:0'><tr><td style='width:60px;height:50px;"
     "vertical-align:bottom'>aa<span id=f style='position:absolute;width:5px;height:5px'>"
     "</span></td></tr></table>",
     "f",
     {16, 34, 5, 5}},
    {"an absolute box alone goes to the middle of a middle cell",
     "<table style='border-spacing:0'><tr><td style='width:20px;height:50px;"
     "vertical-align:middle'><div id=f style='position:absolute;width:5px;height:5px'></div>"
     "</td></tr></table>",
     "f",
     {0, 25, 5, 5}},
    {"an absolute box alone stays at the top of a baseline cell",
     "<table style='border-spacing:0'><tr><td style='padding-top:20px'>aa</td>"
     "<td style='width:20px;vertical-align:baseline'><div id=f style='position:absolute;"
     "width:5px;height:5px'></div></td></tr></table>",
     "f",
     {16, 0, 5, 5}},
    {"a spanning cell widens the columns it covers",
     "<table style='border-spacing:0'><tr>" + cell("s", 100, 5, "colspan=2") + "</tr><tr>" +
         cell("a", 20, 5) + cell("b", 20, 5) + "</tr></table>",
     "b",
     {50, 5, 50, 5}},
    {"a row-spanning cell shares its extra height by the rows' heights",
     "<table style='border-spacing:0'><tr>" +
         cell("r", 10, 60, "rowspan=2 style='vertical-align:top'") +
         cell("a", 10, 10, "style='vertical-align:top'") + "</tr><tr>" +
         cell("b", 10, 30, "style='vertical-align:top'") + "</tr></table>",
     "b",
     {10, 15, 10, 45}},
    {"a row-spanning cell spans the spacing between its rows",
     "<table style='border-spacing:4px'><tr>" +
         cell("r", 10, 24, "rowspan=2 style='vertical-align:top'") +
         cell("a", 10, 10, "style='vertical-align:top'") + "</tr><tr>" +
         cell("b", 10, 10, "style='vertical-align:top'") + "</tr></table>",
     "b",
     {18, 18, 10, 10}},
    {"a row span past the last row ends there",
     "<table style='border-spacing:0'><tr>" + cell("r", 10, 30, "rowspan=5") + cell("a", 10, 10) +
         "</tr></table>",
     "a",
     {10, 0, 10, 30}},
    {"a percentage row and an auto row share the table's height",
     "<table style='border-spacing:0;height:200px'><tr style='height:50%'><td></td></tr><tr><td "
     "id=b></td></tr></table>",
     "b",
     {0, 100, 0, 100}},
    {"the auto row takes the table's extra height, not a row of a cell of a height",
     "<table style='border-spacing:0;height:120px'><tr><td style='height:40px'></td></tr><tr><td "
     "id=b></td></tr></table>",
     "b",
     {0, 40, 0, 80}},
    {"a fixed row height",
     "<table style='border-spacing:0'><tr style='height:30px'>" + cell("a", 10, 10) +
         "</tr></table>",
     "a",
     {0, 0, 10, 30}},
    {"a cell's own height raises its row",
     "<table style='border-spacing:0'><tr>" + cell("a", 10, 10, "style='height:25px'") +
         cell("b", 10, 10) + "</tr></table>",
     "b",
     {10, 0, 10, 25}},
    {"a table without cells has no spacing",
     "<table id=t style='border-spacing:4px'></table>",
     "t",
     {0, 0, 0, 0}},
    {"nor has one whose only row is empty",
     "<table id=t style='border-spacing:4px 6px;padding:3px'><tr></tr></table>",
     "t",
     {0, 0, 6, 6}},
    {"a table without cells keeps its width and height",
     "<table id=t style='border-spacing:4px;width:50px;height:20px'></table>",
     "t",
     {0, 0, 50, 20}},
    {"and its min-width and min-height",
     "<table id=t style='border-spacing:4px;min-width:40px;min-height:30px'></table>",
     "t",
     {0, 0, 40, 30}},
    {"a table with a caption only is as wide as the caption's word",
     "<table id=t style='border-spacing:4px'><caption><div style='width:25px;height:7px'>"
     "</div></caption></table>",
     "t",
     {0, 0, 25, 7}},
    {"fixed layout reads the first row only",
     "<table style='table-layout:fixed;width:300px;border-spacing:0'><tr><td id=a "
     "style='width:100px'></td>"
     "<td id=b></td></tr><tr>" +
         cell("", 500, 5) + "<td></td></tr></table>",
     "b",
     {100, 0, 200, 0}},
    {"fixed layout gives room to spare to the pixel columns, not the percentage ones",
     "<table style='table-layout:fixed;width:400px;border-spacing:0'><tr><td id=a "
     "style='width:50px'></td><td style='width:150px'></td><td id=c style='width:20%'></td>"
     "</tr></table>",
     "c",
     {320, 0, 80, 0}},
    {"and a pixel column's share grows in proportion to its width",
     "<table style='table-layout:fixed;width:400px;border-spacing:0'><tr><td id=a "
     "style='width:50px'></td><td style='width:150px'></td><td style='width:20%'></td>"
     "</tr></table>",
     "a",
     {0, 0, 80, 0}},
    {"percentages alone are scaled to fill the table",
     "<table style='table-layout:fixed;width:400px;border-spacing:0'><tr><td style='width:30%'>"
     "</td><td id=b style='width:10%'></td></tr></table>",
     "b",
     {300, 0, 100, 0}},
    {"a bottom caption goes below the rows",
     "<table style='border-spacing:0'><caption id=c style='caption-side:bottom'>"
     "<div style='height:7px'></div></caption><tr>" +
         cell("a", 50, 10) + "</tr></table>",
     "c",
     {0, 10, 50, 7}},
    {"a bottom caption adds to the table",
     "<table id=t style='border-spacing:0'><caption style='caption-side:bottom'>"
     "<div style='height:7px'></div></caption><tr>" +
         cell("a", 50, 10) + "</tr></table>",
     "t",
     {0, 0, 50, 17}},
    {"a top caption moves the cells down",
     "<table style='border-spacing:0'><caption><div style='height:7px'></div>"
     "</caption><tr>" +
         cell("a", 50, 10) + "</tr></table>",
     "a",
     {0, 7, 50, 10}},
    {"a row spans its columns inside the spacing",
     "<table style='border-spacing:2px'><tr id=r>" + cell("a", 50, 10) + cell("b", 30, 20) +
         "</tr></table>",
     "r",
     {2, 2, 82, 20}},
    {"a second row starts below the first",
     "<table style='border-spacing:2px'><tr>" + cell("a", 50, 10) + "</tr><tr id=r>" +
         cell("b", 50, 20) + "</tr></table>",
     "r",
     {2, 14, 50, 20}},
    {"a second row's cell moves with its row once",
     "<table style='border-spacing:2px'><tr>" + cell("a", 50, 10) + "</tr><tr>" +
         cell("b", 50, 20) + "</tr></table>",
     "b",
     {2, 14, 50, 20}},
    {"a row's declared height sizes its box",
     "<table style='border-spacing:0'><tr id=r style='height:30px'>" + cell("a", 10, 10) +
         "</tr></table>",
     "r",
     {0, 0, 10, 30}},
    {"a top caption moves the rows down",
     "<table style='border-spacing:0'><caption><div style='height:7px'></div>"
     "</caption><tr id=r>" +
         cell("a", 50, 10) + "</tr></table>",
     "r",
     {0, 7, 50, 10}},
    {"a block cell aligned to the middle",
     "<table style='border-spacing:0'><tr><td style='vertical-align:middle'>"
     "<div id=m style='width:10px;height:10px'></div></td>" +
         cell("", 10, 50) + "</tr></table>",
     "m",
     {0, 20, 10, 10}},
    {"a block cell aligned to the bottom",
     "<table style='border-spacing:0'><tr><td style='vertical-align:bottom'>"
     "<div id=m style='width:10px;height:10px'></div></td>" +
         cell("", 10, 50) + "</tr></table>",
     "m",
     {0, 40, 10, 10}},
    {"a header group's rows come before the body's",
     "<table style='border-spacing:0'><thead><tr>" + cell("a", 30, 10) +
         "</tr></thead><tbody><tr>" + cell("b", 30, 10) + "</tr></tbody></table>",
     "b",
     {0, 10, 30, 10}},
    {"cells of a div are wrapped in an anonymous table",
     "<div><p style='display:table-cell'><span "
     "style='display:block;width:10px;height:10px'></span></p> "
     "<p id=b style='display:table-cell'><span "
     "style='display:block;width:20px;height:10px'></span></p></div>",
     "b",
     {10, 0, 20, 10}},
    // A column's widest is the largest of its cells' own lengths; the
    // content of its other cells counts for their narrowest only.
    {"the larger of two lengths in a column",
     "<table style='border-spacing:0'><tr>" + cell("a", 10, 10, "style='width:34px'") +
         "</tr><tr>" + cell("b", 10, 10, "style='width:50px'") + "</tr></table>",
     "a",
     {0, 0, 50, 10}},
    // A cell's percentage makes the column a percentage one, the largest
    // winning, over another cell's length or a col's.
    {"a percentage after a length",
     "<table style='border-spacing:0;width:300px'><tr>" + cell("a", 10, 10, "style='width:30px'") +
         cell("x", 5, 10) + "</tr><tr>" + cell("b", 10, 10, "style='width:20%'") +
         cell("y", 5, 10) + "</tr></table>",
     "a",
     {0, 0, 60, 10}},
    {"the larger of two percentages",
     "<table style='border-spacing:0;width:300px'><tr>" + cell("a", 10, 10, "style='width:20%'") +
         cell("x", 5, 10) + "</tr><tr>" + cell("b", 10, 10, "style='width:30%'") +
         cell("y", 5, 10) + "</tr></table>",
     "a",
     {0, 0, 90, 10}},
    {"a cell's percentage over its col's length",
     "<table style='border-spacing:0;width:300px'><col style='width:100px'><tr>" +
         cell("a", 10, 10, "style='width:10%'") + cell("x", 5, 10) + "</tr></table>",
     "a",
     {0, 0, 30, 10}},
    // A percentage column whose other cell is 30px: its widest is the
    // larger of that and the first cell's narrowest (40), not the first
    // cell's widest (85), so the auto table is 40 / 50% wide and the first
    // cell's boxes go on two lines.
    {"a percentage column's widest from its length",
     "<table style='border-spacing:0'><tr><td style='width:50%'>"
     "<span style='display:inline-block;width:40px;height:10px'></span> "
     "<span style='display:inline-block;width:40px;height:10px'></span></td></tr><tr>" +
         cell("b", 10, 10, "style='width:30px'") + "</tr></table>",
     "b",
     {0, 32, 80, 10}},
    // Fixed layout: a first-row percentage larger than its col's wins, and
    // percentage columns are scaled with their padding and borders.
    {"a fixed table's cell percentage over its col's",
     "<table style='table-layout:fixed;border-spacing:0;width:400px'><col style='width:10%'><tr>" +
         cell("a", 10, 10, "style='width:25%;padding:0 10px'") + cell("b", 10, 10) +
         "</tr></table>",
     "a",
     {0, 0, 120, 10}},
    // 56 + 6 and 128 scaled to fill 400, cut to 1/64 px.
    {"a fixed table's percentage columns scaled with their borders",
     "<table style='table-layout:fixed;border-spacing:0;width:400px'><tr>" +
         cell("a", 10, 10, "style='width:14%;border:3px solid'") +
         cell("b", 10, 10, "style='width:32%'") + "</tr></table>",
     "a",
     {0, 0, 130.515625f, 16}},
    // 70% and 50% are 7/12 and 5/12 of 400; then 233.33 and 166.67 + 20 are
    // scaled to fill it.
    {"a fixed table's percentages past 100% shared before their padding",
     "<table style='table-layout:fixed;border-spacing:0;width:400px'><tr>" +
         cell("a", 10, 10, "style='width:70%'") +
         cell("b", 10, 10, "style='width:50%;padding:0 10px'") + "</tr></table>",
     "a",
     {0, 0, 222.21875f, 10}},
    // The same through a col, with 30 px of spacing: 7/12 and 5/12 of 370,
    // 20 more for the padding, each cut to 1/64 px, scaled to 370 and cut
    // again.
    {"and a col's percentage with them",
     "<table style='table-layout:fixed;border-spacing:10px 0;width:400px'><col "
     "style='width:70%'><tr>" +
         cell("a", 10, 10) + cell("b", 10, 10, "style='width:50%;padding:0 10px'") +
         "</tr></table>",
     "a",
     {10, 0, 204.765625f, 10}},
    // 20% a column and 40%, scaled from 80% to fill 400.
    // 60% of 300 over two auto columns of 10 and 30 px at most: 45 and 135.
    {"a spanning cell's percentage goes to its columns by their widest content",
     "<table style='border-spacing:0;width:300px'><tr><td colspan=2 style='width:60%'></td>" +
         cell("", 10, 10) + "</tr><tr>" + cell("", 10, 10) + cell("d", 30, 10) + cell("", 10, 10) +
         "</tr></table>",
     "d",
     {45, 10, 135, 10}},
    // 10% of its own leaves the other 50% to d.
    {"less the percentages its columns have",
     "<table style='border-spacing:0;width:300px'><tr><td colspan=2 style='width:60%'></td>" +
         cell("", 10, 10) + "</tr><tr>" + cell("", 10, 10, "style='width:10%'") +
         cell("d", 30, 10) + cell("", 10, 10) + "</tr></table>",
     "d",
     {30, 10, 150, 10}},
    // 50% of 200 over a 30 px column and an auto one of 5 px at most: 6/7
    // and 1/7 of it (85.71 and 14.29 px, each cut to 1/64 px, the 100 px
    // column beside taking what they leave).
    {"and to the columns of a length among them",
     "<table style='border-spacing:0'><tr>" + cell("", 100, 10, "style='width:100px'") +
         "<td colspan=2 style='width:50%'></td></tr><tr>" + cell("", 10, 10) +
         cell("d", 5, 10, "style='width:30px'") + cell("", 5, 10) + "</tr></table>",
     "d",
     {100.015625f, 10, 85.703125f, 10}},
    // The 10% goes 5% to each column. The spanning 200 px is shared as a
    // table of the two would share it: each column at 5% of 200 or its own
    // narrowest (10 and 40 px), the 150 px left by their percentages, so a
    // keeps 85 and b 115; the table's 400 px then gives each 100 more.
    {"a spanning cell's width leaves a column's narrowest past its percentage with it",
     "<table style='border-spacing:0;width:400px'><tr><td colspan=2 style='width:10%'><div "
     "style='width:200px;height:10px'></div></td></tr><tr>" +
         cell("a", 0, 10, "style='width:50px'") + cell("b", 40, 10, "style='width:50px'") +
         "</tr></table>",
     "a",
     {0, 10, 185, 10}},
    {"a fixed table's spanning percentage cell divides its percentage without its padding",
     "<table style='table-layout:fixed;border-spacing:0;width:400px'><tr><td colspan=2 "
     "style='width:40%;padding:0 20px'></td>" +
         cell("", 10, 10, "style='width:40%'") + "</tr><tr>" + cell("a", 10, 10) +
         cell("b", 10, 10) + "</tr></table>",
     "b",
     {100, 10, 100, 10}},
    // A block of 100% is no narrowest of its own: the max-width holds.
    {"a one-column table of 100% keeps to its max-width over a block of 100%",
     "<div style='width:400px'><table id=t style='border-spacing:0;width:100%;max-width:200px'>"
     "<tr><td><div style='width:100%;height:10px'></div></td></tr></table></div>",
     "t",
     {0, 0, 200, 10}},
    {"and a block of a greater length still widens it",
     "<div style='width:400px'><table id=t style='border-spacing:0;width:100%;max-width:200px'>"
     "<tr><td><div style='width:100%;height:10px'></div><div style='width:250px;height:5px'>"
     "</div></td></tr></table></div>",
     "t",
     {0, 0, 250, 15}},
    // A block of a percentage of the cell counts as one of auto width for
    // the cell's narrowest: its content's narrowest is its own.
    {"a one-column table of a given width widens to the content of a block of 100%",
     "<div style='width:400px'><table id=t style='border-spacing:0;width:100px'><tr><td>"
     "<div style='width:100%'><div style='width:250px;height:5px'></div></div></td></tr>"
     "</table></div>",
     "t",
     {0, 0, 250, 5}},
    // Margins do not apply to cells, rows and row groups; a caption keeps
    // its own.
    {"a cell's margins move neither it nor the next cell",
     "<table style='border-spacing:0'><tr>" + cell("", 10, 10, "style='padding:0;margin:4px 7%'") +
         cell("c", 10, 10, "style='padding:0'") + "</tr></table>",
     "c",
     {10, 0, 10, 10}},
    {"nor make its row taller",
     "<table id=t style='border-spacing:0'><tr>" +
         cell("", 10, 10, "style='padding:0;margin:6px 0 9px'") + "</tr></table>",
     "t",
     {0, 0, 10, 10}},
    {"a row's and a row group's margins move no cell",
     "<table style='border-spacing:0'><tbody style='margin:5px'><tr style='margin:3px'>" +
         cell("c", 10, 10, "style='padding:0'") + "</tr></tbody></table>",
     "c",
     {0, 0, 10, 10}},
    {"a caption's margins apply",
     "<table style='border-spacing:0'><caption style='margin:3px 0 4px'>"
     "<div style='width:10px;height:5px'></div></caption><tr>" +
         cell("c", 10, 10, "style='padding:0'") + "</tr></table>",
     "c",
     {0, 12, 10, 10}},
    // Flex and grid items are blocks, whatever table part they declare
    // themselves: their margins apply.
    {"a flex item of display table-cell keeps its margins",
     "<div style='display:flex;width:200px'><div style='display:table-cell;margin:10px;"
     "width:20px;height:10px'></div><div id=c style='width:20px;height:10px'></div></div>",
     "c",
     {40, 0, 20, 10}},
    {"so does a grid item",
     "<div style='display:grid;grid-template-columns:50px 50px'><div id=c "
     "style='display:table-cell;margin:10px;height:10px'></div></div>",
     "c",
     {10, 10, 30, 10}},
    {"and a cell of a row that is a flex box",
     "<table style='border-spacing:0'><tr style='display:flex'>" +
         cell("", 20, 10, "style='padding:0;margin:10px'") +
         cell("c", 20, 10, "style='padding:0'") + "</tr></table>",
     "c",
     {40, 0, 20, 30}},
    {"and an automatic table in a narrow box to that of a block of 50%",
     "<div style='width:100px'><table style='border-spacing:0'><tr><td id=c><div>"
     "<div style='width:50%'><div style='width:250px;height:5px'></div></div></div></td>" +
         cell("", 10, 10) + "</tr></table></div>",
     "c",
     {0, 0, 250, 10}},
};

TEST_P(TableBoxes, ByHand) {
    const TableCase& c = GetParam();
    Document d = build(c.html);
    ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
    const Rect r = border_box(d, c.id);
    testing_support::expect_rect(r, c.expected, c.name);
    // A second pass over the same tree moves nothing.
    render_arena::get(d.render, *d.render.root_item).needs_layout = true;
    ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
    const Rect again = border_box(d, c.id);
    EXPECT_NEAR(again.y, r.y, 1e-3) << c.name;
    EXPECT_NEAR(again.x, r.x, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, TableBoxes, ::testing::ValuesIn(kTableCases),
                         testing_support::case_name<TableCase>);

TEST_F(LayoutTest, MiddleAlignedLinesMoveOnce) {
    Document d = build(
        "<table style='border-spacing:0'><tr style='height:100px'><td id=c "
        "style='vertical-align:middle;"
        "padding:0'>x</td></tr></table>",
        "td{font-size:10px;line-height:20px}");
    for (int pass = 0; pass < 3; ++pass) {
        for (RenderSlot& slot : d.render.slots) slot.item.needs_layout = true;
        ASSERT_FALSE(render_layout::layout_document(d, context).stopped);
        const RenderItem& c = render_arena::get(d.render, item_of(d, "c"));
        ASSERT_TRUE(c.line_layout.has_value());
        ASSERT_FALSE(c.line_layout->lines.empty());
        EXPECT_NEAR(c.line_layout->lines.front().top, 40, 1e-3) << "pass " << pass;
        EXPECT_NEAR(c.size.height, 100, 1e-3);
    }
}

TEST_F(LayoutTest, PercentageTableReportsNoMoreThanItsColumnsNeed) {
    Document d = build(
        "<table id=t style='width:50%;border-spacing:0'><tr><td><div style='width:30px;height:1px'>"
        "</div></td></tr></table>");
    render_layout::layout_document(d, context);
    LayoutConstraints c;
    c.width = {400, SizeValue::kLength};
    c.content_width = {400, SizeValue::kLength};
    c.height = {300, SizeValue::kLength};
    const RenderItemId t = item_of(d, "t");
    const LayoutResult r = render_layout::layout(d, {0, 0}, context, t, c, nullptr, 0);
    EXPECT_FLOAT_EQ(r.preferred, 30);
    EXPECT_FLOAT_EQ(r.minimum, 30);
    EXPECT_FLOAT_EQ(render_arena::get(d.render, t).size.width, 200);
}

TEST_F(LayoutTest, CollapsedBorderConflicts) {
    struct Case {
        const char* name;
        const char* table;
        const char* cell;
        bool cell_loses_left;
    };
    const Case cases[] = {
        {"a double table border beats an as wide solid cell border", "border:3px double",
         "border:3px solid", true},
        {"a wider cell border wins", "border:1px double", "border:3px solid", false},
        {"a hidden table border suppresses any cell border", "border:1px hidden",
         "border:9px solid", true},
        {"a hidden cell border keeps itself", "border:5px solid", "border:1px hidden", false},
    };
    for (const Case& c : cases) {
        Document d = build(std::string("<table style='border-collapse:collapse;") + c.table +
                           "'><tr><td id=a style='" + c.cell +
                           "'></td><td id=b style='border:1px solid'></td></tr></table>");
        render_layout::layout_document(d, context);
        const uint8_t mask = render_arena::get(d.render, item_of(d, "a")).collapsed_border_mask;
        EXPECT_EQ((mask & 1) != 0, c.cell_loses_left) << c.name;
        // Between the two cells the wider or, on a tie, the left one wins.
        const uint8_t right = render_arena::get(d.render, item_of(d, "b")).collapsed_border_mask;
        EXPECT_NE(((mask & 4) != 0), ((right & 1) != 0)) << c.name;
    }
}

}  // namespace
}  // namespace vireolay
