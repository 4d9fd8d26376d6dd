// The drawing container under the layout engine: documents built with it
// as their container, and elements painted into it by the element draw
// routine.
#include <gtest/gtest.h>

#include "vireolay/paint/draw.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"
#include "widget/document/drawing_container.h"

namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::DrawingContainer;
using Kind = DisplayRecordKind;
using vireolay::Document;

// Paints single elements of a laid out page into a real DrawingContainer. The constructor gives
// the container to the paint context alone; a test that needs it while styles are computed sets
// options.container itself, before build.
class Painting : public vireolay::testing_support::LayoutTest {
  protected:
    Painting() { paint.container = &drawing_handle; }

    // The caller's rules come after the margin reset, so they can still override it.
    Document laid_out(std::string_view html, std::string_view css) {
        Document d = build(html, std::string("body{margin:0}").append(css));
        vireolay::render_layout::layout_document(d, context);
        return d;
    }

    std::vector<DisplayRecord> draw(Document& d, std::string_view id) {
        const vireolay::RenderItemId item = item_of(d, id);
        const vireolay::Rect content = vireolay::render_tree::document_rect(d, item);
        const vireolay::RenderItem& r = vireolay::render_arena::get(d.render, item);
        // Subtracting r.pos from the item's document position leaves the origin that r.pos is
        // measured from.
        vireolay::paint::draw_element(d, paint, content.x - r.pos.x, content.y - r.pos.y,
                                      by_id(d, id), vireolay::SurfaceHandle{}, std::nullopt, item);
        // Each clip pushed while painting must have been popped again; a failure here still
        // returns the list for the caller's own checks.
        EXPECT_TRUE(drawing.display.borrow()->clip_stack.empty());
        return drawing.take_list();
    }

    DrawingContainer drawing;
    // Initialised from drawing, so it must stay declared after it; paint then holds this member's
    // address for the fixture's whole life.
    vireolay::DocumentContainer drawing_handle = drawing.handle();
    vireolay::paint::PaintContext paint;
};

// The pointer leads into the list, so it lasts only as long as the list does. Two results from one
// list compare in paint order.
const DisplayRecord* first_of(const std::vector<DisplayRecord>& list, Kind kind) {
    for (const DisplayRecord& r : list) {
        if (r.kind == kind) return &r;
    }
    return nullptr;
}

TEST_F(Painting, BoxDecorationsBecomeRecords) {
    Document d = laid_out("<div id=d></div>",
                          "#d{width:40px;height:20px;background:#00ff00;border:2px solid #ff0000;"
                          "border-radius:5px;box-shadow:1px 2px 0 #0000ff}");
    const std::vector<DisplayRecord> list = draw(d, "d");
    const DisplayRecord* shadow = first_of(list, Kind::BoxShadow);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->geometry[0], 1);
    EXPECT_EQ(shadow->geometry[1], 2);
    EXPECT_EQ(shadow->color, (document::Rgba{0, 0, 255, 255}));
    const DisplayRecord* fill = first_of(list, Kind::FillRect);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, (document::Rgba{0, 255, 0, 255}));
    // The background covers the border box: 40 + 2 + 2 wide and 20 + 2 + 2 high.
    EXPECT_EQ(fill->rect.width, 44);
    EXPECT_EQ(fill->rect.height, 24);
    EXPECT_EQ(fill->radii.top_left_x, 5);
    const DisplayRecord* border = first_of(list, Kind::StrokeRoundRect);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->line_width, 2);
    // The stroke follows the middle of the 2 px border, 1 px inside each edge: 44 - 1 - 1 = 42,
    // and the corner radius 5 - 1 = 4.
    EXPECT_EQ(border->rect.width, 42);
    EXPECT_EQ(border->radii.top_left_x, 4);
    EXPECT_EQ(border->color, (document::Rgba{255, 0, 0, 255}));
    // The shadow lies under the background, the border over it.
    EXPECT_LT(shadow, fill);
    EXPECT_LT(fill, border);
}

TEST_F(Painting, SuppressedDrawingPaintsNothing) {
    Document d = laid_out("<div id=d></div>",
                          "#d{width:40px;height:20px;background:#00ff00;border:1px dotted #000}");
    // Set after layout, so the box has its full size and just the painting is held back.
    drawing.drawing_suppressed = 1;
    EXPECT_TRUE(draw(d, "d").empty());
}

TEST_F(Painting, AuthorSheetsMayNotAskForRefusedDisplays) {
    options.container = &drawing_handle;
    drawing.viewport = {300, 1, 200};
    Document d = build(
        "<ul><li id=item>a</li></ul><div id=author></div><div id=inline "
        "style='display:list-item'></div>"
        "<p id=sticky></p>",
        "#author{display:list-item} #sticky{position:STICKY}");
    // The li has its display without an author rule, which makes it the reference value that
    // neither the sheet nor the style attribute may reach.
    const uint32_t list_item = d.at(by_id(d, "item")).style->display;
    EXPECT_NE(d.at(by_id(d, "author")).style->display, list_item);
    EXPECT_NE(d.at(by_id(d, "inline")).style->display, list_item);
    // The author div has no position rule, so it shows the value a refused one falls back to; the
    // capitals check that case does not matter.
    const uint32_t static_position = d.at(by_id(d, "author")).style->position;
    EXPECT_EQ(d.at(by_id(d, "sticky")).style->position, static_position);
}

}  // namespace
