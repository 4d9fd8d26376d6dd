/*
 * Checks how tables are assembled while a document is created: the anonymous boxes put around
 * stray cells and rows, and the cell grid with its spans, columns, widths and spacing. Each test
 * builds a document from HTML, finds the table's item and reads the grid stored in its table
 * state. The fixture also routes the container's limit reports into a counter, which the tests
 * with very large spans use to see that the shared slot budget is enforced and reported once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

class TableTest : public LayoutTest {
  protected:
    // Points the container at this fixture's own operations, a copy that can be changed while the
    // shared constant table cannot. It has to happen before the first build, since grids are made,
    // and limits reported, during creation.
    TableTest() {
        ops.report_limit = record_limit;
        container.ops = &ops;
    }
    // Counts reports in the container's image map, under a key with the prefix limit: to keep them
    // apart from image URLs. The width of the entry serves as the counter; self is the
    // TestContainer that the container was set up with.
    static void record_limit(void* self, std::string_view what) {
        static_cast<testing_support::TestContainer*>(self)
            ->images[std::string("limit:") + std::string(what)]
            .width += 1;
    }
    // Number of reports of this kind so far; a missing entry means none.
    int limits(std::string_view what) {
        const auto it = container_data.images.find(std::string("limit:") + std::string(what));
        return it == container_data.images.end() ? 0 : static_cast<int>(it->second.width);
    }
    const RenderItem& get(const Document& d, RenderItemId id) {
        return render_arena::get(d.render, id);
    }
    uint32_t display(const Document& d, RenderItemId id) {
        return render_tree::element_of(d, id).style->display;
    }
    // The reference points into the document's render arena, so the document must outlive it.
    const CellGrid& grid(const Document& d, std::string_view id) {
        const RenderItem& t = get(d, item_of(d, id));
        EXPECT_TRUE(t.table_state.has_value() && t.table_state->grid.has_value());
        return *t.table_state->grid;
    }
    DocumentContainerOps ops = testing_support::TestContainer::kOps;
};

// Walks up from the first cell: the missing row, row group and table must each have been
// generated, in that order, before the div is reached.
TEST_F(TableTest, CellInADivGetsAnonymousRowGroupAndTable) {
    Document d = build(
        "<div id=o><span id=c1 style='display:table-cell'></span> "
        "<span id=c2 style='display:table-cell'></span></div>");
    const RenderItemId c1 = item_of(d, "c1");
    const RenderItemId row = *get(d, c1).parent;
    EXPECT_EQ(display(d, row), display_value::kTableRow);
    EXPECT_EQ(get(d, row).box_kind, BoxKind::TableRow);
    // The space between the two spans does not split the run of cells.
    EXPECT_EQ(*get(d, item_of(d, "c2")).parent, row);  // the run shares one row
    const RenderItemId group = *get(d, row).parent;
    EXPECT_EQ(display(d, group), display_value::kTableRowGroup);
    const RenderItemId table = *get(d, group).parent;
    EXPECT_EQ(display(d, table), display_value::kTable);
    EXPECT_EQ(get(d, table).box_kind, BoxKind::Table);
    EXPECT_EQ(*get(d, table).parent, item_of(d, "o"));
    ASSERT_TRUE(get(d, table).table_state->grid);
    EXPECT_EQ(get(d, table).table_state->grid->column_count, 2);
}

TEST_F(TableTest, RowsAroundACaptionShareOneGroupAtTheFirstRow) {
    Document d = build(
        "<div id=t style='display:table'><div style='display:table-row'></div>"
        "<div style='display:table-row'></div><div style='display:table-caption'></div>"
        "<div style='display:table-row'></div><div style='display:table-row'></div></div>");
    const auto& c = get(d, item_of(d, "t")).children;
    // Five children become two: the rows on both sides of the caption move into one generated
    // group, which takes the place of the first row, and the caption follows it.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(display(d, c[0]), display_value::kTableRowGroup);
    EXPECT_EQ(get(d, c[0]).children.size(), 4u);
    EXPECT_EQ(display(d, c[1]), display_value::kTableCaption);
    EXPECT_EQ(grid(d, "t").captions.size(), 1u);
    EXPECT_EQ(grid(d, "t").row_count, 4);
}

TEST_F(TableTest, SpanAttributesAreParsedAndCapped) {
    struct Case {
        const char* value;
        int32_t span;
    };
    // Zero, negative and non-numeric values fall back to 1, and 5000 is capped at 1000. Leading
    // space and trailing letters are ignored, so 7abc after a space reads as 7.
    const Case cases[] = {{"0", 1}, {"-3", 1}, {"x", 1}, {"5000", 1000}, {" 7abc", 7}, {"2", 2}};
    for (const Case& c : cases) {
        Document d =
            build(std::string("<table id=t><tr><td colspan='") + c.value + "'></td></tr></table>");
        const CellGrid& g = grid(d, "t");
        ASSERT_EQ(g.cells.size(), 1u);
        EXPECT_EQ(g.cells[0][0].colspan, c.span) << c.value;
        // A lone cell that spans n columns makes the grid n columns wide.
        EXPECT_EQ(g.column_count, c.span) << c.value;
    }
}

TEST_F(TableTest, RowSpansCoverTheSlotsBelow) {
    Document d = build(
        "<table id=t><tr><td rowspan=3></td><td></td></tr><tr><td id=b></td></tr><tr><td></td></tr>"
        "</table>");
    const CellGrid& g = grid(d, "t");
    ASSERT_EQ(g.row_count, 3);
    // The first cell covers column 0 in all three rows. The slots below it exist but are not
    // present, which pushes the cells of the later rows to column 1.
    for (int r = 1; r < 3; ++r) {
        EXPECT_FALSE(g.cells[r][0].present) << r;
        EXPECT_TRUE(g.cells[r][1].present) << r;
    }
    // A cell that spans rows and columns covers every column it spans below.
    Document d2 =
        build("<table id=t><tr><td colspan=2 rowspan=2></td></tr><tr><td id=b></td></tr></table>");
    const CellGrid& g2 = grid(d2, "t");
    // The 2 by 2 span takes columns 0 and 1 of the second row as well, so b lands in column 2 and
    // the table gets a third column that the first row does not fill.
    ASSERT_EQ(g2.column_count, 3);
    EXPECT_FALSE(g2.cells[1][0].present);
    EXPECT_FALSE(g2.cells[1][1].present);
    EXPECT_TRUE(g2.cells[1][2].present);
    EXPECT_EQ(g2.cells[1][2].item, item_of(d2, "b"));
}

TEST_F(TableTest, RowsAreFilledToTheColumnCount) {
    Document d =
        build("<table id=t><tr><td></td><td></td><td></td></tr><tr><td></td></tr></table>");
    const CellGrid& g = grid(d, "t");
    EXPECT_EQ(g.column_count, 3);
    // The second row has one cell and is padded with two slots that are not present, so a row can
    // be indexed by any column number.
    ASSERT_EQ(g.cells[1].size(), 3u);
    EXPECT_FALSE(g.cells[1][2].present);
    EXPECT_EQ(g.columns.size(), 3u);
}

TEST_F(TableTest, GridBudgetCollapsesSpansAndReportsOnce) {
    std::string row;
    // 201 cells of 1000 columns ask for 201000 slots. The expectations fit a budget of 200000: the
    // first 200 cells use it up and the last one is cut to a span of 1.
    for (int i = 0; i < 201; ++i) row += "<td colspan=1000></td>";
    Document d = build("<table id=t><tr>" + row +
                       "</tr></table><table id=u><tr><td colspan=5></td></tr></table>");
    const CellGrid& g = grid(d, "t");
    const auto& cells = g.cells[0];
    size_t present = 0;
    int32_t last_span = 0;
    for (const GridCell& c : cells) {
        if (c.present) {
            ++present;
            last_span = c.colspan;
        }
    }
    // No cell is dropped when the budget runs out; it is the span that gives way.
    EXPECT_EQ(present, 201u);
    EXPECT_EQ(last_span, 1);
    // The budget belongs to the document, not to the table: once the first table has spent it, a
    // span of 5 in the next one collapses too.
    EXPECT_EQ(grid(d, "u").cells[0][0].colspan, 1);
    // Both tables hit the limit, but the flag in the render state keeps the report to one per
    // document.
    EXPECT_EQ(limits("table"), 1);
    EXPECT_TRUE(d.render.grid_limit_reported);
}

TEST_F(TableTest, ColumnsThatCannotBeFilledAreCut) {
    std::string row;
    for (int i = 0; i < 150; ++i) row += "<td colspan=1000></td>";
    Document d = build("<table id=t><tr>" + row + "</tr><tr><td></td></tr></table>");
    const CellGrid& g = grid(d, "t");
    // The first row takes 150 x 1000 = 150000 slots and the second row's cell one more. With a
    // budget of 200000, 49999 are left for padding, so the second row can reach 50000 columns and
    // the first is cut to match.
    EXPECT_EQ(g.column_count, 50000);
    EXPECT_EQ(g.cells[0].size(), 50000u);
    EXPECT_EQ(g.cells[1].size(), 50000u);
    EXPECT_EQ(limits("table"), 1);
    // The cut cells are released: the ones kept hold the grid's reference.
    size_t present = 0;
    for (const GridCell& c : g.cells[0]) present += c.present ? 1 : 0;
    // 50000 columns at 1000 per cell leave 50 cells.
    EXPECT_EQ(present, 50u);
}

TEST_F(TableTest, ColumnWidthsComeFromTheTopmostDeclaringCell) {
    Document d = build(
        "<table id=t><tr><td id=a style='width:100px'></td><td colspan=2 id=s "
        "style='width:70px'></td></tr>"
        "<tr><td id=b style='width:50px'></td><td></td><td></td></tr></table>");
    const CellGrid& g = grid(d, "t");
    // Cell a is above b, so its 100 wins over 50 and becomes b's layout width as well.
    EXPECT_EQ(g.columns[0].css_width.value, 100);
    EXPECT_FALSE(g.columns[0].css_width.is_predefined);
    // A cell spanning several columns does not set the width of any of them, but it keeps 70 as
    // its own layout width.
    EXPECT_TRUE(g.columns[1].css_width.is_predefined);
    EXPECT_EQ(d.at(by_id(d, "b")).style->layout_width.value, 100);
    EXPECT_EQ(d.at(by_id(d, "b")).style->width.value, 50);  // the declared width stays
    EXPECT_EQ(d.at(by_id(d, "s")).style->layout_width.value, 70);
}

TEST_F(TableTest, ColumnsDeclaredPastTheCells) {
    // Markup of one table and the number of columns its grid should have, counting those that come
    // from col and colgroup elements beyond the cells.
    struct Case {
        const char* table;
        int32_t columns;
    };
    const Case cases[] = {
        {"<table id=t><col style='width:17px'></table>", 1},
        {"<table id=t><col span=3 style='width:4px'></table>", 3},
        {"<table id=t><colgroup span=2 style='width:6px'></colgroup></table>", 2},
        // In the automatic layout only the ones with a width count.
        {"<table id=t><col><col style='width:10px'><col></table>", 1},
        {"<table id=t><col style='width:0px'><col style='width:10%'></table>", 1},
        {"<table id=t><col style='width:5px'><col><col "
         "style='width:5px'><tr><td></td></tr></table>",
         2},
        {"<table id=t><col style='width:5px'><col style='width:5px'><tr><td></td></tr><tr></tr>"
         "</table>",
         2},
        // In the fixed layout all of them.
        {"<table id=t style='table-layout:fixed;width:50px'><col><col><col></table>", 3},
        {"<table id=t style='table-layout:fixed'><col><col><col></table>", 0},
    };
    for (const Case& c : cases) {
        Document d = build(c.table);
        const CellGrid& g = grid(d, "t");
        EXPECT_EQ(g.column_count, c.columns) << c.table;
        EXPECT_EQ(g.columns.size(), static_cast<size_t>(c.columns)) << c.table;
        // Rows are padded to the declared columns too, including a row without any cells.
        for (const auto& row : g.cells) EXPECT_EQ(row.size(), g.columns.size()) << c.table;
    }
}

TEST_F(TableTest, ColumnsDeclaredPastTheCellsAreCharged) {
    std::string cols;
    // The 300 elements ask for 300000 columns. Without rows there is no cell to charge, yet each
    // column still costs a slot, so the count stops at the budget.
    for (int i = 0; i < 300; ++i) cols += "<col span=1000 style='width:1px'>";
    Document d =
        build("<table id=t>" + cols + "</table><table id=u><tr><td colspan=5></td></tr></table>");
    EXPECT_EQ(grid(d, "t").column_count, kMaxGridSlots);
    EXPECT_EQ(limits("table"), 1);
    // The declared columns have used up the budget shared with the second table.
    EXPECT_EQ(grid(d, "u").cells[0][0].colspan, 1);
}

TEST_F(TableTest, BorderSpacingAndCollapse) {
    Document d = build(
        "<table id=t style='border-spacing:3px 4px'><tr><td></td></tr></table>"
        "<table id=u "
        "style='border-spacing:3px;border-collapse:collapse'><tr><td></td></tr></table>");
    const TableBoxData& t = *get(d, item_of(d, "t")).table_state;
    // The first length is the horizontal spacing, the second the vertical.
    EXPECT_EQ(t.spacing_x, 3);
    EXPECT_EQ(t.spacing_y, 4);
    // Collapsed borders leave no gap, so the declared 3px is dropped.
    EXPECT_EQ(get(d, item_of(d, "u")).table_state->spacing_x, 0);
}

}  // namespace
}  // namespace vireolay
