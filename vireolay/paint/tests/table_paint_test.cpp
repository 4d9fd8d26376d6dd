#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/snap.h"
#include "vireolay/paint/table_paint.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;

class TablePaintTest : public PaintTest {
  protected:
    Calls table_calls(Document& d, paint::PaintPhase phase = paint::PaintPhase::BlockLevel,
                      std::optional<Rect> clip = std::nullopt) {
        log.calls.clear();
        const RenderItemId t = item_of(d, "t");
        const Rect content = render_tree::document_rect(d, t);
        const RenderItem& r = render_arena::get(d.render, t);
        paint::paint_table_children(d, paint, {content.x - r.pos.x, content.y - r.pos.y}, t,
                                    SurfaceHandle{}, clip, phase, 0);
        return log.calls;
    }
    // The linear gradients the table's walk fills: each one's line (its
    // geometry and stops) and its clip with its image.
    std::pair<Calls, Calls> linear_fills(Document& d) {
        Calls lines, clips;
        for (const std::string& c : table_calls(d)) {
            if (!c.starts_with("linear ")) continue;
            const size_t bar = c.find(" | "), clip = c.find(" clip ");
            lines.push_back(c.substr(7, bar - 7));
            clips.push_back(clip == std::string::npos ? c : c.substr(clip + 6));
        }
        return {lines, clips};
    }
};

constexpr const char* kCells = "td{padding:0;width:20px;height:10px}";

TEST_F(TablePaintTest, CollapsedBordersComeAfterEveryCellAndOncePerEdge) {
    Document d =
        laid_out("<table id=t><tr><td id=a>x</td><td id=b>y</td></tr></table>",
                 std::string(kCells) +
                     "#t{border-collapse:collapse;border:2px solid #f00}td{border:1px solid #00f}"
                     "#a{background:#0f0}#b{background:#ff0}");
    const Calls calls = table_calls(d);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(calls[0].starts_with("color #00ff00ff")) << calls[0];
    EXPECT_TRUE(calls[1].starts_with("color #ffff00ff")) << calls[1];
    EXPECT_TRUE(calls[2].starts_with("borders") && calls[2].find("#ff0000ff") != std::string::npos)
        << calls[2];
    // The cells' outer sides went to the table; the shared edge is drawn by
    // one of the two cells only.
    const auto sides = [](const std::string& c) {
        int drawn = 0;
        for (size_t at = c.find(":4#"); at != std::string::npos; at = c.find(":4#", at + 1))
            ++drawn;
        return drawn;
    };
    EXPECT_EQ(sides(calls[3]) + sides(calls[4]), 1) << calls[3] << " / " << calls[4];
    // Nothing of that in the other phases.
    for (const std::string& c : table_calls(d, paint::PaintPhase::InlineLevel)) {
        EXPECT_FALSE(c.starts_with("borders") || c.starts_with("color")) << c;
    }
}

// A row's, row group's or column's border that wins a collapsed edge is
// drawn there once, with the cells' borders, over the edge of the cell
// that holds half of it (the box reaching past it by the other half); the
// row itself draws no border.
TEST_F(TablePaintTest, BordersOfOtherBoxesThatWinAnEdgeAreDrawnOnIt) {
    struct Case {
        const char* name;
        const char* html;
        const char* css;
        const char* side;  // the side of the drawn border, as logged
        int cells;         // how many cell edges it is drawn on
        const char* cell;  // the first of them
        float grow;        // how far that box reaches past the cell's border box
    };
    const Case cases[] = {
        {"a row's top", "<table id=t><tr id=r><td id=a>x</td><td id=b>y</td></tr></table>",
         "#r{border-top:4px solid #f00}", " t 4:4#ff0000ff", 2, "a", 2},
        {"a row's bottom against the next row's cells",
         "<table id=t><tr id=r><td id=a>x</td></tr><tr><td id=b>y</td></tr></table>",
         "#r{border-bottom:6px solid #f00}", " b 6:4#ff0000ff", 1, "a", 3},
        {"a row group's bottom",
         "<table id=t><tbody id=g><tr><td id=a>x</td><td>y</td></tr></tbody></table>",
         "#g{border-bottom:3px solid #f00}", " b 3:4#ff0000ff", 2, "a", 1.5},
        {"a column's left", "<table id=t><col id=c><tr><td id=a>x</td><td>y</td></tr></table>",
         "#c{border-left:8px solid #f00}", " l 8:4#ff0000ff", 1, "a", 4},
        {"a column group's right",
         "<table id=t><colgroup id=g span=1></colgroup><tr><td id=a>x</td><td>y</td></tr></table>",
         "#g{border-right:4px solid #f00}", " r 4:4#ff0000ff", 1, "a", 2},
    };
    for (const Case& c : cases) {
        Document d =
            laid_out(c.html, std::string(kCells) +
                                 "#t{border-collapse:collapse}td{border:1px solid #00f}" + c.css);
        std::vector<std::string> drawn;
        for (const std::string& call : table_calls(d)) {
            if (call.find("#ff0000ff") != std::string::npos) drawn.push_back(call);
        }
        ASSERT_EQ(drawn.size(), static_cast<size_t>(c.cells)) << c.name;
        for (const std::string& call : drawn)
            EXPECT_NE(call.find(c.side), std::string::npos) << c.name << ": " << call;
        // Only that side of the box is drawn: no other side carries its colour.
        const size_t first = drawn[0].find("#ff0000ff");
        EXPECT_EQ(drawn[0].find("#ff0000ff", first + 1), std::string::npos)
            << c.name << ": " << drawn[0];
        const Rect cell = border_box(d, c.cell);
        const std::string side = c.side;
        Rect want = cell;
        if (side[1] == 't') want = {cell.x, cell.y - c.grow, cell.width, cell.height + c.grow};
        if (side[1] == 'b') want.height += c.grow;
        if (side[1] == 'l') want = {cell.x - c.grow, cell.y, cell.width + c.grow, cell.height};
        if (side[1] == 'r') want.width += c.grow;
        EXPECT_TRUE(drawn[0].starts_with("borders " +
                                         testing_support::rect_text(paint::snap_rect(want, 1))))
            << c.name << ": " << drawn[0] << " cell " << testing_support::rect_text(cell);
    }
}

// The gradients of rows, row groups, columns and column groups are laid
// out on the whole box of their element, of which each cell shows its
// piece: every fill's clip is its cell and its image that box. A row's is
// laid out on the row (a cell spanning two rows shows the first row's all
// down it, as far as it repeats); a column's from the grid's first row to
// its last, a column group's across its columns (a cell spanning columns
// shows the first one's all along it).
TEST_F(TablePaintTest, GradientsOfTablePartsSpanTheirBoxes) {
    struct Case {
        const char* name;
        const char* table;
        Calls clips;
        bool one_line;  // every fill has the same gradient line
    };
    const Case cases[] = {
        {"a row group of two rows of two cells",
         "<tbody style='background:linear-gradient(#f00,#00f)'><tr><td></td><td></td></tr><tr>"
         "<td></td><td></td></tr></tbody>",
         {"4,4 20x10 image 4,4 44x24", "28,4 20x10 image 4,4 44x24", "4,18 20x10 image 4,4 44x24",
          "28,18 20x10 image 4,4 44x24"},
         true},
        {"a row over a cell spanning two rows",
         "<tr style='background:linear-gradient(to right,#f00,#00f)'><td rowspan=2></td><td></td>"
         "</tr><tr><td></td></tr>",
         {"4,4 20x24 image 4,4 44x10", "28,4 20x10 image 4,4 44x10"},
         false},
        {"a column group and its second column, over a cell spanning both",
         "<colgroup style='background:linear-gradient(#f00,#00f)'><col><col "
         "style='background:linear-gradient(#0f0,#00f)'></colgroup><tr><td></td><td></td></tr>"
         "<tr><td colspan=2></td></tr>",
         {"4,4 20x10 image 4,4 44x24", "28,4 20x10 image 4,4 44x24", "28,4 20x10 image 28,4 20x24",
          "4,18 44x10 image 4,4 44x24"},
         false},
    };
    for (const Case& c : cases) {
        Document d = laid_out(std::string("<table id=t>") + c.table + "</table>",
                              std::string(kCells) + "#t{border-spacing:4px}");
        const auto [lines, clips] = linear_fills(d);
        EXPECT_EQ(clips, c.clips) << c.name;
        if (!c.one_line || lines.empty()) continue;
        for (const std::string& l : lines) EXPECT_EQ(l, lines[0]) << c.name;
    }
}

TEST_F(TablePaintTest, CellBoundsSitInTheirRows) {
    Document d = laid_out(
        "<table id=t style='border-spacing:0'><tr><td>x</td></tr><tr><td>y</td></tr>"
        "<tr><td id=c>z</td></tr></table>",
        std::string(kCells) + "#c{box-shadow:0 0 0 30px red}");
    const RenderItemId t = item_of(d, "t");
    const RenderItemId c = item_of(d, "c");
    const PaintBounds table =
        paint::painted_bounds(d, t, d.render.pass_number, paint::BoundsVariant::AsPlaced);
    // The third cell's shadow reaches 30 px (and 2 more) below its own bottom,
    // in the table's parent's coordinates.
    const Rect cell = render_tree::document_rect(d, c);
    const Rect in_parent = render_tree::document_rect(d, t);
    const RenderItem& tr = render_arena::get(d.render, t);
    const float parent_y = in_parent.y - tr.pos.y;
    EXPECT_FLOAT_EQ(table.y1, cell.y + cell.height + 32 - parent_y);
}

// A table's box holds its captions; its shadows, background and borders
// are the table's own, between them (under either border model), and its
// outline goes round the captions too.
TEST_F(TablePaintTest, ATablesDecorationsLeaveItsCaptionsOut) {
    struct Case {
        const char* name;
        const char* captions;  // before the rows, with their sides
        const char* table_css;
    };
    const Case cases[] = {
        {"a caption above", "<caption id=a>c</caption>", ""},
        {"a caption below", "<caption id=b style='caption-side:bottom'>c</caption>", ""},
        {"one on each side",
         "<caption id=a style='padding:3px'>c</caption><caption id=b "
         "style='caption-side:bottom;margin-top:2px'>c</caption>",
         ""},
        {"collapsed borders", "<caption id=a>c</caption>", "border-collapse:collapse"},
    };
    for (const Case& c : cases) {
        Document d = laid_out(
            std::string("<table id=t>") + c.captions + "<tr><td>x</td></tr></table>",
            std::string(kCells) +
                "#t{border:2px solid #f00;background:#0f0;box-shadow:3px 3px #00f;outline:1px "
                "solid #0ff;" +
                c.table_css + "}");
        const Rect whole = border_box(d, "t");
        const auto margin_box_height = [&](const char* id) {
            if (std::string(c.captions).find(std::string("id=") + id) == std::string::npos)
                return 0.0f;
            return render_arena::get(d.render, item_of(d, id)).margin_box_height();
        };
        const float above = margin_box_height("a"), below = margin_box_height("b");
        ASSERT_GT(above + below, 0) << c.name;
        const std::string table =
            testing_support::rect_text(paint::snap_rect(
                {whole.x, whole.y + above, whole.width, whole.height - above - below}, 1)) +
            " ";
        Calls calls = draw(d, "t");
        for (const std::string& call : table_calls(d)) calls.push_back(call);
        int shadows = 0, borders = 0, outlines = 0, backgrounds = 0;
        for (const std::string& call : calls) {
            if (call.starts_with("shadow ")) {
                ++shadows;
                EXPECT_NE(call.find(table), std::string::npos) << c.name << ": " << call;
            } else if (call.starts_with("borders ") &&
                       call.find("#ff0000ff") != std::string::npos) {
                ++borders;
                EXPECT_TRUE(call.starts_with("borders " + table)) << c.name << ": " << call;
            } else if (call.starts_with("borders ") &&
                       call.find("#00ffffff") != std::string::npos) {
                ++outlines;
                EXPECT_TRUE(call.starts_with(
                    "borders " +
                    testing_support::rect_text(paint::snap_rect(
                        {whole.x - 1, whole.y - 1, whole.width + 2, whole.height + 2}, 1))))
                    << c.name << ": " << call;
            } else if (call.starts_with("color #00ff00ff")) {
                ++backgrounds;
                EXPECT_NE(call.find("border " + table), std::string::npos)
                    << c.name << ": " << call;
            }
        }
        EXPECT_EQ(shadows, 1) << c.name;
        EXPECT_EQ(borders, 1) << c.name;
        EXPECT_EQ(outlines, 1) << c.name;
        EXPECT_EQ(backgrounds, 1) << c.name;
    }
}

TEST_F(TablePaintTest, SeparateCellsDrawTheirOwnBorders) {
    Document d = laid_out(
        "<table id=t style='border-spacing:0'><tr><td>x</td></tr><tr><td id=c>y</td></tr></table>",
        std::string(kCells) + "#c{border:1px solid #00f}");
    EXPECT_EQ(table_calls(d), Calls{"borders 0,10 22x12 all 1:4#0000ffff"});
}

TEST_F(TablePaintTest, AHiddenRowHidesItsCells) {
    Document d =
        laid_out("<table id=t><tr id=r><td id=a>x</td></tr><tr><td id=b>y</td></tr></table>",
                 std::string(kCells) + "td{background:#0f0}#r{visibility:hidden}");
    const Calls calls = table_calls(d);
    ASSERT_EQ(calls.size(), 1u);
    const Rect b = border_box(d, "b");
    EXPECT_EQ(calls[0].substr(0, calls[0].find(" clip")),
              "color #00ff00ff border " + testing_support::rect_text(b));
}

TEST_F(TablePaintTest, AVisibleCellOfAHiddenRowIsDrawn) {
    Document d = laid_out(
        "<table id=t><tr id=r style='background:#f00'><td id=a>x</td><td id=b>y</td></tr></table>",
        std::string(kCells) + "td{background:#0f0}#r{visibility:hidden}#b{visibility:visible}");
    // Neither the row's background nor the hidden cell's: only the visible one.
    const Calls calls = table_calls(d);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, calls[0].find(" clip")),
              "color #00ff00ff border " + testing_support::rect_text(border_box(d, "b")));
}

TEST_F(TablePaintTest, CellsOutsideTheClipAreCulledOnlyWhenCullingIsOn) {
    Document d = laid_out(
        "<table id=t style='border-spacing:0'><tr><td>x</td></tr><tr><td>y</td></tr></table>",
        std::string(kCells) + "td{background:#0f0}");
    // The second cell's painted area (its text overhangs by 7) starts at y 3.
    const Rect clip{0, 0, 50, 2};
    const auto painted = [&] {
        d.paint_state.paint_order = std::vector<RenderItemId>{};
        table_calls(d, paint::PaintPhase::BlockLevel, clip);
        return d.paint_state.paint_order->size();
    };
    EXPECT_EQ(painted(), 2u);
    d.paint_state.cull_to_clip = true;
    EXPECT_EQ(painted(), 1u);
}

TEST_F(TablePaintTest, ATableWhoseContentALayerOwnsPaintsNothingInside) {
    Document d = laid_out("<table id=t><tr><td>x</td></tr></table>",
                          std::string(kCells) + "td{background:#0f0}");
    EXPECT_EQ(table_calls(d).size(), 1u);
    d.paint_state.layer_owned_elements.insert(by_id(d, "t"));
    EXPECT_TRUE(table_calls(d).empty());
}

TEST_F(TablePaintTest, CellContentIsPaintedInItsPhase) {
    Document d = laid_out("<table id=t><tr><td>x</td></tr></table>", kCells);
    const Calls calls = table_calls(d, paint::PaintPhase::InlineLevel);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("text 'x'")) << calls[0];
}

TEST_F(TablePaintTest, TheStackingWalkPaintsTablesThroughTheGrid) {
    Document d =
        laid_out("<table id=t><tr><td>x</td></tr></table>",
                 std::string(kCells) + "#t{border-collapse:collapse;border:2px solid #f00}");
    log.calls.clear();
    paint::paint_stacking_context(d, paint, {0, 0}, *d.render.root_item, SurfaceHandle{},
                                  std::nullopt, true);
    int table_borders = 0;
    for (const std::string& c : log.calls)
        table_borders += c.find("2:4#ff0000ff") != std::string::npos ? 1 : 0;
    EXPECT_EQ(table_borders, 1);
}

}  // namespace
}  // namespace vireolay
