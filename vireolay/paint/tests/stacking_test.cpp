#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vireolay/paint/effects.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::log_call;
using testing_support::num;
using testing_support::radii_text;
using testing_support::rect_text;

// The names of the painted document's elements by index, for the log.
std::map<uint32_t, std::string>* g_names = nullptr;

std::string name_of(uint32_t element) {
    if (g_names == nullptr) return "?";
    const auto it = g_names->find(element);
    return it == g_names->end() ? "#" + std::to_string(element) : it->second;
}

// The recording container of the element-drawing tests, with groups,
// clip paths, suspended clips and filters logged as well.
constexpr DocumentContainerOps kOps = [] {
    DocumentContainerOps ops = testing_support::kRecordingOps;
    ops.suspend_clips = [](void*) { log_call("suspend_clips"); };
    ops.resume_clips = [](void*) { log_call("resume_clips"); };
    ops.push_clip_path = [](void*, const ShapePath& path) {
        log_call("push_clip_path " + std::to_string(path.verbs.size()) + " verbs");
    };
    ops.push_transform = [](void*, const TransformGroup& g) {
        std::string s =
            "group " + name_of(g.id) + " o" + num(g.opacity) + " " + rect_text(g.bounds);
        const auto& m = g.matrix;
        if (m != std::array<float, 6>{1, 0, 0, 1, 0, 0}) {
            s += " m";
            for (const float v : m) s += " " + num(std::round(v * 1000) / 1000 + 0.0f);
        }
        if (g.backface_hidden != 0) s += " backface";
        log_call(s);
    };
    ops.pop_transform = [](void*) { log_call("end_group"); };
    ops.draw_with_filters = [](void*, const FilterArgs& f, DrawCallback content) {
        log_call("filter " + name_of(f.element_id) + " " + std::to_string(f.filters.size()) + " " +
                 rect_text(f.box));
        content();
        log_call("end_filter");
    };
    ops.draw_backdrop_filter = [](void*, const FilterArgs& f) {
        log_call("backdrop " + name_of(f.element_id) + " " + rect_text(f.backdrop_box) + " " +
                 radii_text(f.backdrop_radii));
    };
    return ops;
}();

class StackingTest : public testing_support::PaintTest {
  protected:
    StackingTest() {
        container.ops = &kOps;
        g_names = &names_by_index;
    }
    ~StackingTest() override { g_names = nullptr; }

    // Every element with an id gets a background colour of its own, so that
    // its box shows in the log by name.
    Document page(std::string_view html, std::string_view css = "") {
        Document d =
            laid_out(html, std::string("div,span,li{font-size:10px;line-height:10px}").append(css));
        names_by_index.clear();
        colors.clear();
        for (ElementId i = 0; i < d.elements.size(); ++i) {
            const auto it = d.elements[i].attributes.find("id");
            if (it == d.elements[i].attributes.end()) continue;
            names_by_index[i] = it->second;
            const WebColor c = WebColor::rgba(static_cast<uint8_t>(i & 0xFF),
                                              static_cast<uint8_t>(i >> 8), 7, 255);
            d.elements[i].style.edit().background_color = c;
            colors[testing_support::color_text(c)] = it->second;
        }
        return d;
    }

    // Paints the document's root box and its stacking context as the layer
    // side does, and returns the log with each background fill replaced by
    // the name of its element.
    std::vector<std::string> paint_page(Document& d, std::optional<Rect> clip = std::nullopt) {
        log.calls.clear();
        const RenderItemId root = *d.render.root_item;
        paint::record_painted(d, root);
        paint::draw_element(d, paint, 0, 0, render_arena::get(d.render, root).element,
                            SurfaceHandle{}, clip, root);
        paint::paint_stacking_context(d, paint, {0, 0}, root, SurfaceHandle{}, clip, true);
        return trace();
    }

    std::vector<std::string> trace() const {
        std::vector<std::string> out;
        for (const std::string& line : log.calls) {
            if (line.rfind("color ", 0) == 0) {
                const auto it = colors.find(line.substr(6, 9));
                if (it != colors.end()) out.push_back(it->second);
                continue;
            }
            if (line.rfind("borders", 0) == 0) continue;
            out.push_back(line);
        }
        return out;
    }

    // Only the named boxes, in the order painted.
    std::vector<std::string> boxes(Document& d, std::optional<Rect> clip = std::nullopt) {
        std::vector<std::string> out;
        for (const std::string& line : paint_page(d, clip)) {
            if (line.find(' ') == std::string::npos && line != "end_group" &&
                line != "end_filter" && line != "pop_clip" && line != "suspend_clips" &&
                line != "resume_clips") {
                out.push_back(line);
            }
        }
        return out;
    }

    // The named boxes, texts ('aa') and groups ("group g") in the order
    // painted.
    std::vector<std::string> boxes_texts_and_groups(Document& d) {
        std::vector<std::string> out;
        for (const std::string& line : paint_page(d)) {
            if (line.rfind("text '", 0) == 0) {
                out.push_back(line.substr(5, line.find('\'', 6) - 4));
            } else if (line.rfind("group ", 0) == 0) {
                out.push_back(line.substr(0, line.find(' ', 6)));
            } else if (line.find(' ') == std::string::npos && line != "end_group" &&
                       line != "end_filter" && line != "pop_clip") {
                out.push_back(line);
            }
        }
        return out;
    }

    // The boxes recorded as painted (the element draw routine itself leaves
    // out boxes that miss the clip).
    std::vector<std::string> painted_order(Document& d, std::optional<Rect> clip = std::nullopt) {
        d.paint_state.paint_order.emplace();
        paint_page(d, clip);
        std::vector<std::string> out;
        for (const RenderItemId id : *d.paint_state.paint_order) {
            const auto it = names_by_index.find(render_arena::get(d.render, id).element);
            if (it != names_by_index.end()) out.push_back(it->second);
        }
        d.paint_state.paint_order.reset();
        return out;
    }

    // Each named box's colour fill with the clip it was drawn in, in the
    // order painted: "name x,y wxh".
    std::vector<std::string> named_fills() const {
        std::vector<std::string> out;
        for (const std::string& line : log.calls) {
            if (line.rfind("color ", 0) != 0) continue;
            const auto it = colors.find(line.substr(6, 9));
            if (it == colors.end()) continue;
            out.push_back(it->second + " " + line.substr(line.find(" clip ") + 6));
        }
        return out;
    }

    std::map<uint32_t, std::string> names_by_index;
    std::map<std::string, std::string> colors;
};

using Names = std::vector<std::string>;

const std::string kBox = "width:20px;height:20px;";

struct OrderCase {
    const char* name;
    std::string html;
    Names expected;
};

const OrderCase kOrderCases[] = {
    {"negative z before in-flow content, positive z after",
     "<div id=pos2 style='position:relative;z-index:2;" + kBox + "'></div><div id=flow style='" +
         kBox + "'></div><div id=neg style='position:relative;z-index:-1;" + kBox + "'></div>",
     {"neg", "flow", "pos2"}},
    {"z-index auto and 0 share one pass in tree order",
     "<div id=zero style='position:relative;z-index:0;" + kBox +
         "'></div><div id=auto style='position:relative;" + kBox +
         "'></div><div id=one style='position:relative;z-index:1;" + kBox + "'></div>",
     {"zero", "auto", "one"}},
    {"a positioned grandchild in the grandparent's pass, after later in-flow siblings",
     "<div id=p><div id=q style='position:relative;" + kBox + "'></div></div><div id=s style='" +
         kBox + "'></div>",
     {"p", "s", "q"}},
    {"blocks, then floats, then inline-level boxes",
     "<div id=outer><span id=inl style='display:inline-block;" + kBox +
         "'></span><div id=fl style='float:left;" + kBox + "'></div><div id=blk style='" + kBox +
         "'></div></div>",
     {"outer", "blk", "fl", "inl"}},
    {"a float's own content is painted with the float, after the blocks",
     "<div id=fl style='float:left;width:40px'><div id=inside style='" + kBox +
         "'></div></div><div id=blk style='" + kBox + "'></div>",
     {"blk", "fl", "inside"}},
    {"an inline-block paints its content as its own context in the inline phase",
     "<span id=ib style='display:inline-block;width:40px'><div id=ibin style='" + kBox +
         "'></div></span><div id=blk style='" + kBox + "'></div>",
     {"blk", "ib", "ibin"}},
    {"flex and grid items paint whole, each after the one before",
     "<div id=fx style='display:flex'><div id=a style='width:10px'><div id=ain style='" + kBox +
         "'></div></div><div id=b style='" + kBox +
         "'></div></div><div id=gr style='display:grid'><div id=c><div id=cin style='" + kBox +
         "'></div></div></div><div id=blk style='" + kBox + "'></div>",
     {"fx", "gr", "blk", "a", "ain", "b", "c", "cin"}},
    {"an element with opacity paints its positioned descendants inside its group",
     "<div id=g style='opacity:0.5'><div id=gp style='position:relative;z-index:5;" + kBox +
         "'></div><div id=gin style='" + kBox +
         "'></div></div><div id=after style='position:relative;z-index:1;" + kBox + "'></div>",
     {"g", "gin", "gp", "after"}},
    {"inside a group negative z comes before the group's in-flow content",
     "<div id=g style='transform:translate(1px,1px)'><div id=gin style='" + kBox +
         "'></div><div id=gneg style='position:relative;z-index:-3;" + kBox + "'></div></div>",
     {"g", "gneg", "gin"}},
    {"a positioned box held by a paint-contained box is painted",
     "<div id=c style='contain:paint;width:50px;height:50px'><div id=abs "
     "style='position:absolute;" +
         kBox + "'></div></div>",
     {"c", "abs"}},
    {"hidden and undisplayed boxes paint nothing",
     "<div id=gone style='display:none'></div><div id=hid style='visibility:hidden;" + kBox +
         "'></div><div id=shown style='" + kBox + "'></div>",
     {"shown"}},
    {"a visible box inside a hidden one is painted, a hidden grandchild is not",
     "<div id=hid style='visibility:hidden'><div id=in style='" + kBox +
         "'></div><div id=back style='visibility:"
         "visible;" +
         kBox + "'><div id=again style='visibility:hidden;" + kBox +
         "'></div></div></div>"
         "<div id=gone style='display:none'><div id=never style='visibility:visible;" +
         kBox + "'></div></div>",
     {"back"}},
    {"a visible positioned box inside a hidden one is painted",
     "<div id=hid style='visibility:hidden;position:relative'><div id=abs "
     "style='position:absolute;visibility:"
     "visible;" +
         kBox + "'></div></div>",
     {"abs"}},
    // Effect groups that are not positioned paint with the positioned boxes
    // of z-index 0, in tree order among them.
    {"a group after a later in-flow sibling",
     "<div id=g style='opacity:0.5;" + kBox + "'></div><div id=s style='" + kBox + "'></div>",
     {"s", "g"}},
    {"a group after a float",
     "<div id=g style='transform:translate(1px,1px);" + kBox +
         "'></div><div id=fl style='float:left;" + kBox + "'></div>",
     {"fl", "g"}},
    {"an inline-level group after a later inline-block",
     "<span id=ig style='display:inline-block;filter:blur(1px);" + kBox +
         "'></span><span id=ib style='display:inline-block;" + kBox + "'></span>",
     {"ib", "ig"}},
    {"a group in tree order among positioned boxes of z-index auto",
     "<div id=a style='position:relative;" + kBox + "'></div><div id=g style='opacity:0.5;" + kBox +
         "'></div><div id=b style='position:relative;" + kBox + "'></div>",
     {"a", "g", "b"}},
    {"a group before positive z-index and after negative",
     "<div id=one style='position:relative;z-index:1;" + kBox +
         "'></div><div id=g style='opacity:0.5;" + kBox +
         "'></div><div id=neg style='position:relative;z-index:-1;" + kBox + "'></div>",
     {"neg", "g", "one"}},
    {"a group inside a float waits for the context around the float",
     "<div id=fl style='float:left;width:40px'><div id=g style='opacity:0.5;" + kBox +
         "'></div><div id=fin style='" + kBox + "'></div></div><div id=blk style='" + kBox +
         "'></div>",
     {"blk", "fl", "fin", "g"}},
    {"a group inside a group paints after the outer group's in-flow content",
     "<div id=g style='opacity:0.5'><div id=h style='opacity:0.5;" + kBox +
         "'></div><div id=gin style='" + kBox + "'></div></div><div id=s style='" + kBox +
         "'></div>",
     {"s", "g", "gin", "h"}},
    {"a group inside a table cell is painted after the cells",
     "<table><tr><td id=c1><div id=g style='opacity:0.5;" + kBox +
         "'></div></td><td id=c2><div id=in style='" + kBox + "'></div></td></tr></table>",
     {"c1", "c2", "in", "g"}},
    {"a cell with opacity is a group painted after the later cells",
     "<table><tr><td id=c1 style='opacity:0.5'><div id=in style='" + kBox +
         "'></div></td><td id=c2 style='" + kBox + "'></td></tr></table>",
     {"c2", "c1", "in"}},
    {"a cell with opacity under collapsed borders is a group painted after the later cells",
     "<table style='border-collapse:collapse'><tr><td id=c1 style='opacity:0.5'><div id=in "
     "style='" +
         kBox + "'></div></td><td id=c2 style='" + kBox + "'></td></tr></table>",
     {"c2", "c1", "in"}},
    {"a row with opacity is a group painted after the later rows",
     "<table><tr style='opacity:0.5'><td id=c1 style='" + kBox + "'></td><td id=c2 style='" + kBox +
         "'></td></tr><tr><td id=c3 style='" + kBox + "'></td></tr></table>",
     {"c3", "c1", "c2"}},
    {"a row group with a transform is painted whole after the later groups",
     "<table><tbody style='transform:translateX(1px)'><tr><td id=c1 style='" + kBox +
         "'></td></tr><tr><td id=c2 style='" + kBox +
         "'></td></tr></tbody><tbody><tr><td id=c3 "
         "style='" +
         kBox + "'></td></tr></tbody></table>",
     {"c3", "c1", "c2"}},
    {"a row group with opacity holds its rows' groups",
     "<table style='border-collapse:collapse'><tbody style='opacity:0.5'><tr "
     "style='filter:invert(1)'><td id=c1 style='" +
         kBox + "'></td></tr><tr><td id=c2 style='" + kBox +
         "'></td></tr></tbody><tr><td id=c3 style='" + kBox + "'></td></tr></table>",
     {"c3", "c2", "c1"}},
};

class PaintOrder : public StackingTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PaintOrder, BoxesPaintInStackingOrder) {
    const OrderCase& c = GetParam();
    Document d = page(c.html);
    EXPECT_EQ(boxes(d), c.expected);
    // The recorded paint order is the order drawn.
    EXPECT_EQ(painted_order(d), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, PaintOrder, ::testing::ValuesIn(kOrderCases),
                         testing_support::case_name<OrderCase>);

TEST_F(StackingTest, TableCellsPaintInRowOrderInsideTheirTable) {
    Document d = page(
        "<table id=t style='border-spacing:0'><tr id=r1><td id=c1>a</td><td id=c2>b</td></tr><tr>"
        "<td id=c3>c</td></tr></table><div id=after style='" +
        kBox + "'></div>");
    // The table paints its cells (and its rows' decorations) before the
    // block after it.
    EXPECT_EQ(painted_order(d), (Names{"t", "c1", "c2", "c3", "after"}));
}

// Under collapsed borders the table draws every border after the cells; a
// cell or row painted as a group later keeps its backgrounds inside the
// cells' borders, so that it covers none of them.
TEST_F(StackingTest, CollapsedBordersStayOutsideTheGroupsOfCellsAndRows) {
    Document d = page(
        "<table style='border-collapse:collapse'><tr id=r1 style='opacity:0.5'><td id=c1 "
        "style='border:4px solid red;width:20px;height:10px;padding:0'></td></tr><tr><td id=c2 "
        "style='transform:translateX(1px);border:2px solid red;width:20px;height:10px;"
        "padding:0'></td></tr></table>");
    paint_page(d);
    std::vector<std::string> calls;
    for (const std::string& line : log.calls) {
        if (line.rfind("group ", 0) == 0) {
            calls.push_back(line.substr(0, line.find(' ', 6)));
        } else if (line == "end_group" || line.rfind("borders ", 0) == 0) {
            calls.push_back(line.substr(0, line.find(' ')));
        }
    }
    EXPECT_EQ(calls,
              (Names{"borders", "borders", "group r1", "end_group", "group c2", "end_group"}));
    // The backgrounds of the row (over its cell) and of the cells are drawn
    // inside the cells' padding boxes, not over the halves of the borders
    // their boxes hold.
    EXPECT_EQ(named_fills(), (Names{"r1 4,4 20x10", "c1 4,4 20x10", "c2 3,18 22x10"}));
}

// A row group's background shows under the cells of its rows, before the
// rows' own, and inside the group when the row group is one.
TEST_F(StackingTest, RowGroupBackgroundsShowUnderTheirRowsCells) {
    Document d =
        page("<table style='border-spacing:0'><tbody id=g><tr id=r><td id=c style='" + kBox +
             "'></td></tr></tbody><tbody id=h style='opacity:0.5'><tr id=s><td "
             "id=e style='" +
             kBox + "'></td></tr></tbody><tbody><tr><td id=l style='" + kBox +
             "'></td></tr></tbody></table>");
    EXPECT_EQ(boxes(d), (Names{"g", "r", "c", "l", "h", "s", "e"}));
    // Over the cell's box, as the row's background.
    std::vector<std::string> fills;
    for (const std::string& fill : named_fills()) {
        if (fill.rfind("g ", 0) == 0 || fill.rfind("h ", 0) == 0) fills.push_back(fill);
    }
    EXPECT_EQ(fills, (Names{"g 0,0 20x20", "h 0,20 20x20"}));
}

// The backgrounds of column groups and columns show under the cells that
// start in them, below the rows' own and outside a row's group.
TEST_F(StackingTest, ColumnBackgroundsShowUnderTheCellsInThem) {
    Document d = page(
        "<table style='border-spacing:0'><colgroup id=g><col id=k><col></colgroup>"
        "<tr id=r><td id=c colspan=2 style='" +
        kBox +
        "'></td></tr><tr id=s "
        "style='opacity:0.5'><td id=e style='" +
        kBox + "'></td><td id=f style='" + kBox + "'></td></tr></table>");
    EXPECT_EQ(boxes(d), (Names{"g", "k", "r", "c", "g", "k", "g", "s", "s", "e", "f"}));
}

// Under collapsed borders the table's own border is drawn only along the
// stretches of its edges it won: none of it under a cell's dashed border
// that won the rest.
TEST_F(StackingTest, CollapsedTableBorderOnlyWhereItWon) {
    Document d = page(
        "<table style='border-collapse:collapse;border:2px solid red'><tr><td style='border:4px "
        "dashed blue;width:20px;height:10px;padding:0'></td><td style='width:20px;height:10px;"
        "padding:0'></td></tr></table>");
    paint_page(d);
    std::vector<std::string> borders;
    for (const std::string& line : log.calls) {
        if (line.rfind("borders ", 0) == 0) borders.push_back(line);
    }
    // The right side whole; the top and the bottom past the first cell (its
    // corner with them); the left nowhere; then the cell's own.
    EXPECT_EQ(borders, (Names{"borders 0,0 50x18 l 2:0#ff0000ff t 2:0#ff0000ff r 2:4#ff0000ff b "
                              "2:0#ff0000ff",
                              "borders 26,0 24x18 l 2:0#ff0000ff t 2:4#ff0000ff r 2:0#ff0000ff b "
                              "2:0#ff0000ff",
                              "borders 26,0 24x18 l 2:0#ff0000ff t 2:0#ff0000ff r 2:0#ff0000ff b "
                              "2:4#ff0000ff",
                              "borders 0,0 28x18 all 4:3#0000ffff"}));
}

// A hidden cell shows nothing of its column, row or row group behind it:
// their backgrounds are drawn under the visible cells alone (a row hidden
// hides its cells, but for one made visible again).
TEST_F(StackingTest, HiddenCellsShowNoBackgroundsBehindThem) {
    Document d = page(
        "<table style='border-spacing:0'><col id=k><col id=l><tbody id=g><tr id=r><td id=h "
        "style='visibility:hidden;" +
        kBox + "'></td><td id=c style='" + kBox +
        "'></td></tr><tr style='visibility:hidden'><td id=e style='" + kBox +
        "'></td><td id=f style='visibility:visible;" + kBox + "'></td></tr></tbody></table>");
    EXPECT_EQ(boxes(d), (Names{"l", "g", "r", "c", "l", "g", "f"}));
}

// An inline table paints whole in the inline phase, as an inline block
// does: its background first, then its cells over it.
TEST_F(StackingTest, AnInlineTablePaintsItsCellsOverItsBackground) {
    Document d = page(
        "<div id=d>x<table id=t style='display:inline-table'><tr><td id=c>y</td></tr></table>"
        "<span id=s style='display:inline-table'><span id=e style='display:table-cell'>z</span>"
        "</span><span id=b style='display:inline-block'><span id=f style='display:block'>w"
        "</span></span></div>");
    EXPECT_EQ(boxes(d), (Names{"d", "t", "c", "s", "e", "b", "f"}));
}

TEST(ZOrder, NumbersAutoAndCalc) {
    struct Case {
        CssLength z;
        int32_t expected;
    };
    CssLength auto_z;
    auto_z.set_keyword(0);
    CssLength calc;
    calc.unit = css_unit::kCalc;
    calc.calc =
        std::make_shared<CalcNode>(CalcNode{css_unit::kNone, {}, {}, -7.9f, CalcNode::kLeaf});
    CssLength bad_calc;
    bad_calc.unit = css_unit::kCalc;
    bad_calc.calc =
        std::make_shared<CalcNode>(CalcNode{css_unit::kNone, {}, {}, NAN, CalcNode::kLeaf});
    const Case cases[] = {
        {auto_z, 0},
        {CssLength{css_unit::kNone, 3.7f, nullptr, false}, 3},
        {CssLength{css_unit::kNone, -3.7f, nullptr, false}, -3},
        {CssLength{css_unit::kNone, 1e12f, nullptr, false}, 2147483647},
        {CssLength{css_unit::kNone, -1e12f, nullptr, false}, -2147483647 - 1},
        {calc, -7},
        {bad_calc, 0},
    };
    for (const Case& c : cases) {
        ElementStyle s;
        s.z_index = c.z;
        EXPECT_EQ(paint::z_order(s), c.expected) << c.z.value;
    }
}

TEST(EffectGroupTest, WhichStylesMakeAGroup) {
    const auto group = [](auto change) {
        ElementStyle s;
        change(s);
        return paint::creates_effect_group(s);
    };
    EXPECT_FALSE(group([](ElementStyle&) {}));
    EXPECT_FALSE(group([](ElementStyle& s) { s.position = 3; }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.position = 4; }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.opacity = 0.99f; }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.clip_shape = 2; }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.backface_visibility = 1; }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.transforms.emplace_back(); }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.filters.emplace_back(); }));
    EXPECT_TRUE(group([](ElementStyle& s) { s.backdrop_filters.emplace_back(); }));
}

TEST_F(StackingTest, OverflowClipsArePaddingBoxesWithInnerRadii) {
    Document d = page(
        "<div id=o style='overflow:hidden;margin-left:10px;width:50px;height:30px;padding:5px;"
        "border:solid;border-width:2px 4px 6px 8px;border-radius:10px'><div id=in style='" +
        kBox + "'></div></div>");
    // Every phase's child loop opens the clip.
    const std::string clip = "push_clip 18,2 60x40 r2/8 6/8 6/4 2/4";
    const Names expected{"o", clip, "in", "pop_clip", clip, "pop_clip", clip, "pop_clip"};
    EXPECT_EQ(paint_page(d), expected);

    // Every overflow value but visible clips, and so does paint containment.
    for (const char* style : {"overflow:hidden", "overflow:clip", "overflow:auto", "contain:paint",
                              "overflow:visible"}) {
        SCOPED_TRACE(style);
        Document b = page(std::string("<div id=o style='") + style + ";" + kBox + "'></div>");
        const Names lines = paint_page(b);
        const bool clipped =
            std::find(lines.begin(), lines.end(), "push_clip 0,0 20x20") != lines.end();
        EXPECT_EQ(clipped, std::string_view(style) != "overflow:visible");
    }

    // An inline box clips nothing, and neither does the box whose clip the
    // compositor applies.
    Document inl = page("<span id=s style='overflow:hidden'>text</span>");
    for (const std::string& line : paint_page(inl))
        EXPECT_EQ(line.rfind("push_clip", 0), std::string::npos) << line;
    Document owned = page("<div id=o style='overflow:hidden;" + kBox + "'><div id=in style='" +
                          kBox + "'></div></div>");
    owned.paint_state.clip_owner = by_id(owned, "o");
    EXPECT_EQ(paint_page(owned), (Names{"o", "in"}));
}

TEST_F(StackingTest, FixedBoxesEscapeAncestorClipsUnlessAGroupHoldsThem) {
    const std::string fixed =
        "<div id=f style='position:fixed;left:5px;top:6px;" + kBox + "'></div>";
    Document d =
        page("<div id=o style='overflow:hidden;width:50px;height:50px'>" + fixed + "</div>");
    const std::string clip = "push_clip 0,0 50x50";
    const Names expected{"o",        clip, "pop_clip",      clip, "pop_clip",     clip,
                         "pop_clip", clip, "suspend_clips", "f",  "resume_clips", "pop_clip"};
    EXPECT_EQ(paint_page(d), expected);

    Document grouped = page(
        "<div id=g style='transform:translate(0px,0px);overflow:hidden;width:50px;height:50px'>" +
        fixed + "</div>");
    const Names inside{"group g o1 0,0 50x50",
                       "g",
                       clip,
                       "pop_clip",
                       clip,
                       "pop_clip",
                       clip,
                       "pop_clip",
                       clip,
                       "f",
                       "pop_clip",
                       "end_group"};
    EXPECT_EQ(paint_page(grouped), inside);
}

TEST_F(StackingTest, CullingSkipsChildrenWhollyOutsideTheClip) {
    // #a's painted area ends 2 px past its border box, at x = 22.
    const std::string html = "<div id=a style='" + kBox +
                             "'></div><div id=b style='margin-left:100px;" + kBox + "'></div>";
    struct Case {
        float clip_x;
        bool culling;
        Names expected;
    };
    const Case cases[] = {
        {22, true, {"a", "b"}}, {22.5f, true, {"b"}}, {22.5f, false, {"a", "b"}},
        {123, true, {}},        {122, true, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip_x);
        Document d = page(html);
        d.paint_state.cull_to_clip = c.culling;
        EXPECT_EQ(painted_order(d, Rect{c.clip_x, 0, 100, 100}), c.expected);
    }
}

TEST_F(StackingTest, LayeredBoxesAreLeftToTheirLayers) {
    const std::string html = "<div id=p><div id=c1 style='" + kBox + "'></div><div id=c2 style='" +
                             kBox + "'></div></div><div id=q style='" + kBox + "'></div>";
    Document owned = page(html);
    owned.paint_state.layer_owned_elements.insert(by_id(owned, "p"));
    EXPECT_EQ(boxes(owned), (Names{"p", "q"}));
    Document child = page(html);
    child.paint_state.layered_children.insert(by_id(child, "c1"));
    EXPECT_EQ(boxes(child), (Names{"p", "c2", "q"}));
}

TEST_F(StackingTest, EllipsisMarksAreDrawnWithTheBoxFont) {
    Document d = page(
        "<div id=e style='width:30px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis'>"
        "abcdefghijklmnop</div>");
    const RenderItem& item = render_arena::get(d.render, item_of(d, "e"));
    ASSERT_TRUE(item.line_layout && !item.line_layout->ellipses.empty());
    const Rect mark = item.line_layout->ellipses[0];
    const Rect box = border_box(d, "e");
    const std::string expected =
        "text '\xE2\x80\xA6' #000000ff " +
        rect_text({box.x + mark.x, box.y + mark.y, mark.width, mark.height});
    Names lines = paint_page(d);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
    // Without a font no mark is drawn.
    d.at(by_id(d, "e")).style.edit().font = 0;
    lines = paint_page(d);
    for (const std::string& line : lines) EXPECT_EQ(line.find("\xE2\x80\xA6"), std::string::npos);
}

// Inline content is painted line box by line box: on each line an inline
// box's fragment there, then what it holds there. Every case has lines of
// two letters (20 px wide) in a 20 px wide block, so each word is a line.
TEST_F(StackingTest, InlineContentPaintsLineByLine) {
    struct Case {
        const char* name;
        std::string html;
        Names expected;
    };
    const std::string pad = "style='padding:6px 0'";
    const Case cases[] = {
        {"a broken box's later fragment covers the text of the line above",
         "<span id=a " + pad + ">aa bb cc</span>",
         {"a", "'aa'", "a", "'bb'", "a", "'cc'"}},
        {"nested broken boxes, each fragment before what the box holds on its line",
         "<span id=a " + pad + ">aa <span id=b " + pad + ">bb cc</span> dd</span>",
         {"a", "'aa'", "a", "b", "'bb'", "a", "b", "'cc'", "a", "'dd'"}},
        {"a box on one line inside a broken one comes with that line",
         "<span id=a " + pad + ">aa <span id=b>bb</span> cc</span>",
         {"a", "'aa'", "a", "b", "'bb'", "a", "'cc'"}},
        {"an inline-block goes with its line, after the fragment there",
         "<span id=a " + pad + ">aa <span id=ib style='display:inline-block;" + kBox +
             "'></span> cc</span>",
         {"a", "'aa'", "a", "ib", "a", "'cc'"}},
        {"siblings after a broken box on its last line come after its fragment there",
         "<span id=a " + pad + ">aa bb</span> <span id=b " + pad + ">cc</span>",
         {"a", "'aa'", "a", "'bb'", "b", "'cc'"}},
        {"an effect group paints after the lines, with the positioned boxes",
         "<span id=a " + pad + ">aa <span id=g style='opacity:0.5'>bb</span> cc</span>",
         {"a", "'aa'", "a", "a", "'cc'", "group g", "g", "'bb'"}},
        {"a relatively positioned box paints with the positioned boxes",
         "<span id=a " + pad + ">aa <span id=r style='position:relative'>bb</span> cc</span>",
         {"a", "'aa'", "a", "a", "'cc'", "r", "'bb'"}},
        {"a relatively positioned broken box paints its own lines so, after the others",
         "<span id=r style='position:relative;padding:6px 0'>aa <span id=b " + pad +
             ">bb</span></span> <span id=a " + pad + ">cc dd</span>",
         {"a", "'cc'", "a", "'dd'", "r", "'aa'", "r", "b", "'bb'"}},
        {"a broken effect group paints its own lines so, inside its group",
         "<span id=g style='opacity:0.5;padding:6px 0'>aa bb</span>",
         {"group g", "g", "'aa'", "g", "'bb'"}},
        {"the pieces of a word cut over lines go each with its line (the test container "
         "cuts it in two)",
         "<span id=a style='padding:6px 0;word-break:break-all'>aaaabb</span>",
         {"a", "'aaaa'", "a", "'bb'"}},
        {"without a broken box the order is the tree's",
         "<span id=a>aa</span> <span id=b " + pad + ">bb</span>",
         {"a", "'aa'", "b", "'bb'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = page("<div style='width:20px'>" + c.html + "</div>");
        EXPECT_EQ(boxes_texts_and_groups(d), c.expected);
    }
}

TEST_F(StackingTest, ABrokenBoxIsRecordedOnceAtItsFirstLine) {
    Document d = page(
        "<div style='width:20px'><span id=a style='padding:6px 0'>aa <span "
        "id=b>bb</span></span> <span id=c>cc</span></div>");
    EXPECT_EQ(painted_order(d), (Names{"a", "b", "c"}));
}

TEST_F(StackingTest, CullingSkipsBrokenBoxesOutsideTheClip) {
    // #a ends at y = 26 (its last fragment's padding); #b starts on the
    // fourth line, at 30 less its 6 px of padding, and its second fragment
    // reaches from 34 to 56.
    const std::string html =
        "<div style='width:20px'><span id=a style='padding:6px 0'>aa bb</span> cc <span id=b "
        "style='padding:6px 0'>dd ee</span></div>";
    struct Case {
        float clip_y;
        Names expected;
    };
    const Case cases[] = {{0, {"a", "a", "b", "b"}}, {27, {"b", "b"}}, {50, {"b"}}, {57, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip_y);
        Document d = page(html);
        d.paint_state.cull_to_clip = true;
        EXPECT_EQ(boxes(d, Rect{0, c.clip_y, 100, 100}), c.expected);
    }
}

// A block inside inline boxes, which the render tree lifts out of them,
// is still their descendant: painted with a relatively positioned one or
// in the group of one with opacity or filters, not in the flow around them.
// Such a group is one over all the box's pieces and the block, the block
// under the pieces (as the browser paints it).
TEST_F(StackingTest, BlocksInsideInlineBoxesPaintWithThem) {
    struct Case {
        const char* name;
        std::string html;
        Names expected;
    };
    const std::string after = "<div id=n>nn</div>";
    const Case cases[] = {
        {"with a relatively positioned box, after the flow",
         "<span id=r style='position:relative'>aa<div id=b>bb</div>cc</span>" + after,
         {"n", "'nn'", "r", "'aa'", "b", "'bb'", "r", "'cc'"}},
        {"in its z-index pass, under the flow for a negative one",
         "<span id=r style='position:relative;z-index:-1'>aa<div id=b>bb</div>cc</span>" + after,
         {"r", "'aa'", "b", "'bb'", "r", "'cc'", "n", "'nn'"}},
        {"in one group of the box's opacity",
         "<span id=g style='opacity:0.5'>aa<div id=b>bb</div>cc</span>",
         {"group g", "b", "'bb'", "g", "'aa'", "g", "'cc'"}},
        {"and of its filters",
         "<span id=g style='filter:blur(1px)'>aa<div id=b>bb</div></span>",
         {"group g", "b", "'bb'", "g", "'aa'"}},
        {"in the group of a faded box inside a positioned one, where the outer one goes",
         "<span id=r style='position:relative;z-index:-1'><em id=g style='opacity:0.5'>aa<div "
         "id=b>bb</div></em></span>" +
             after,
         {"r", "group g", "b", "'bb'", "g", "'aa'", "n", "'nn'"}},
        {"a block that is a group of its own over the pieces",
         "<span id=g style='opacity:0.5'>aa<div id=b style='opacity:0.5'>bb</div>cc</span>",
         {"group g", "g", "'aa'", "g", "'cc'", "group b", "b", "'bb'"}},
        {"the block's positioned boxes after it, its groups in the pass of 0",
         "<span id=r style='position:relative'>aa<div id=b>bb<span id=p "
         "style='position:relative'>pp</span><span id=g style='opacity:0.5'>gg</span></div>cc"
         "</span>",
         {"r", "'aa'", "b", "'bb'", "p", "'pp'", "group g", "g", "'gg'", "r", "'cc'"}},
        // The block is no stacking context of its own: the box's negative
        // z-index boxes inside it go under it.
        {"all it holds with a box of a z-index of its own",
         "<span id=r style='position:relative;z-index:1'>aa<div id=b>bb<span id=p "
         "style='position:relative;z-index:-1'>pp</span></div></span>" +
             after,
         {"n", "'nn'", "r", "'aa'", "p", "'pp'", "b", "'bb'"}},
        {"and in a group",
         "<span id=g style='opacity:0.5'>aa<div id=b>bb<span id=p "
         "style='position:relative;z-index:-1'>pp</span></div></span>",
         {"group g", "p", "'pp'", "b", "'bb'", "g", "'aa'"}},
        {"and in a group of filters",
         "<span id=g style='filter:blur(1px)'>aa<div id=b>bb<span id=p "
         "style='position:relative;z-index:-1'>pp</span></div></span>",
         {"group g", "p", "'pp'", "b", "'bb'", "g", "'aa'"}},
        {"a box that is neither leaves the block in the flow",
         "<span id=s>aa<div id=b>bb</div>cc</span>",
         {"b", "s", "'aa'", "'bb'", "s", "'cc'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = page("<div style='width:40px'>" + c.html + "</div>");
        EXPECT_EQ(boxes_texts_and_groups(d), c.expected);
    }
}

// The box's one group covers what it paints (the block's 15 px box and
// the child past it, widened by 2 as groups are, with the pieces above and
// below), and the block is recorded once.
TEST_F(StackingTest, ALiftedBlocksGroupCoversTheBlock) {
    Document d = page(
        "<div style='width:40px'><span id=g style='opacity:0.5'>aa<div id=b "
        "style='height:15px'><div id=wide style='width:60px;height:5px'></div></div></span></div>");
    const Names log = paint_page(d);
    const auto group = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("group g o0.5 ", 0) == 0;
    });
    ASSERT_NE(group, log.end());
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("group ", 0) == 0; }),
              1);
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(group->c_str(), "group g o0.5 %f,%f %fx%f", &x, &y, &w, &h), 4);
    EXPECT_LE(x, -2);
    EXPECT_LE(y, 0);  // the first piece's line
    EXPECT_GE(x + w, 62);
    EXPECT_GE(y + h, 27);
    EXPECT_EQ(painted_order(d), (Names{"b", "wide", "g", "g"}));
}

// A block lifted out of faded boxes one inside another takes all their
// opacities (the outer box's group holds the inner one's), not the outer
// box's alone; a positioned box between them changes nothing.
TEST_F(StackingTest, ALiftedBlockInNestedGroupsTakesAllTheirOpacities) {
    const struct {
        const char* name;
        std::string html;
        float opacity;
    } cases[] = {
        {"two faded boxes",
         "<span id=g style='opacity:0.5'><em style='opacity:0.5'>aa<div id=b "
         "style='height:15px'></div></em></span>",
         0.25f},
        {"a faded box, a positioned one and a faded one",
         "<span id=g style='opacity:0.5'><b style='position:relative'><em "
         "style='opacity:0.4'>aa<div id=b style='height:15px'></div></em></b></span>",
         0.2f},
        {"one faded box",
         "<span id=g style='opacity:0.5'>aa<div id=b style='height:15px'></div></span>", 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = page("<div style='width:40px'>" + c.html + "</div>");
        // The opacity of the groups open where the block is painted.
        std::vector<float> open;
        float at_block = -1;
        for (const std::string& line : paint_page(d)) {
            if (line.rfind("group ", 0) == 0) {
                const size_t o = line.find(" o");
                open.push_back(std::stof(line.substr(o + 2)));
            } else if (line == "end_group" && !open.empty()) {
                open.pop_back();
            } else if (line == "b") {
                at_block = 1;
                for (const float v : open) at_block *= v;
            }
        }
        EXPECT_FLOAT_EQ(at_block, c.opacity);
    }
}

// Effect groups.

TEST_F(StackingTest, AGroupCoversWhatItsContentPaints) {
    // With opacity the group reaches the painted area of the overflowing
    // child (its border box widened by 2); with a transform alone only the
    // border boxes.
    Document faded = page(
        "<div id=g style='opacity:0.5;width:20px;height:20px'><div id=wide style='width:60px;"
        "height:5px'></div></div>");
    EXPECT_EQ(paint_page(faded), (Names{"group g o0.5 -2,-2 64x24", "g", "wide", "end_group"}));
    Document moved = page(
        "<div id=g style='transform:translate(3px,4px);width:20px;height:20px'><div id=wide "
        "style='width:60px;height:5px'></div></div>");
    EXPECT_EQ(paint_page(moved),
              (Names{"group g o1 0,0 60x20 m 1 0 0 1 3 4", "g", "wide", "end_group"}));
}

TEST_F(StackingTest, FiltersGrowTheGroupAndWrapTheContent) {
    Document d = page("<div id=g style='filter:blur(4px);" + kBox +
                      "'><div id=in style='width:10px;height:10px'></div></div>");
    // The filter group covers the content's painted area with the outset.
    const Names expected{"group g o1 -12,-12 44x44",
                         "filter g 1 -14,-14 48x48",
                         "g",
                         "in",
                         "end_filter",
                         "end_group"};
    EXPECT_EQ(paint_page(d), expected);

    // The compositor applies the filters of the effects owner: no outset,
    // no filter group, the group itself stays.
    Document owned = page("<div id=g style='filter:blur(4px);" + kBox + "'></div>");
    owned.paint_state.effects_owner = by_id(owned, "g");
    EXPECT_EQ(paint_page(owned), (Names{"group g o1 0,0 20x20", "g", "end_group"}));
}

// A group's area and its filter's area hold the element's own painting
// too, not only its children's: its shadow beyond its box and its box
// beyond a small child.
TEST_F(StackingTest, GroupsCoverTheElementsOwnPaintingBesideItsChildren) {
    Document shadowed = page(
        "<div id=g style='opacity:0.5;box-shadow:0 0 0 10px red;width:20px;height:20px'>"
        "<div id=in style='width:5px;height:5px'></div></div>");
    EXPECT_EQ(paint_page(shadowed).front(), "group g o0.5 -12,-12 44x44");
    Document filtered = page(
        "<div id=g style='filter:blur(1px);width:40px;height:40px'>"
        "<div id=in style='width:5px;height:5px'></div></div>");
    EXPECT_EQ(paint_page(filtered), (Names{"group g o1 -3,-3 46x46", "filter g 1 -5,-5 50x50", "g",
                                           "in", "end_filter", "end_group"}));
}

TEST_F(StackingTest, BackdropsCarryTheFittedRadiiAndClipPathsNestInsideTheGroup) {
    Document d = page(
        "<div id=g "
        "style='backdrop-filter:blur(2px);border-radius:50%;width:40px;height:20px'></div>");
    EXPECT_EQ(paint_page(d),
              (Names{"group g o1 0,0 40x20", "backdrop g 0,0 40x20 r20/10 20/10 20/10 20/10", "g",
                     "end_group"}));

    Document both =
        page("<div id=g style='clip-path:circle(10px);filter:grayscale(1);" + kBox + "'></div>");
    EXPECT_EQ(paint_page(both),
              (Names{"group g o1 0,0 20x20", "push_clip_path 10 verbs", "filter g 1 -2,-2 24x24",
                     "g", "end_filter", "pop_clip", "end_group"}));
}

TEST_F(StackingTest, StickyAndBackFaceGroups) {
    Document d = page(
        "<div id=s style='overflow:scroll;width:50px;height:50px'><div style='height:30px'></div>"
        "<div id=k style='position:sticky;top:0;" +
        kBox +
        "'></div><div style='height:200px'></div>"
        "</div><div id=b style='backface-visibility:hidden;" +
        kBox + "'></div>");
    RenderItem& scroller = render_arena::get(d.render, item_of(d, "s"));
    ASSERT_TRUE(scroller.scroll.has_value());
    scroller.scroll->scroll_y = 40;
    const Names lines = paint_page(d);
    // Scrolled by 40, the sticky box at 30 is held at the scroller's top:
    // its group starts at 0 in the page.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "group k o1 0,0 20x20"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "group b o1 0,50 20x20 backface"), lines.end());
}

TEST_F(StackingTest, CullingInsideTransformedGroups) {
    // The rotated group's children: #near is inside the clip once mapped
    // back, #far is not.
    const std::string html =
        "<div id=g style='transform:rotate(90deg);width:100px;height:100px'>"
        "<div id=near style='" +
        kBox + "'></div><div id=far style='margin-top:60px;" + kBox + "'></div></div>";
    const Rect clip{0, 0, 30, 100};  // the left 30 px: after the turn, the group's bottom 30 px
    Document d = page(html);
    d.paint_state.cull_to_clip = true;
    EXPECT_EQ(boxes(d, clip), (Names{"g", "near", "far"}));  // not culled without the switch
    paint.cull_through_transforms = 1;
    EXPECT_EQ(boxes(d, clip), (Names{"g", "far"}));

    // A transform that cannot be inverted paints everything.
    Document flat =
        page("<div id=g style='transform:scale(0);width:100px;height:100px'><div id=in style='" +
             kBox + "'></div></div>");
    flat.paint_state.cull_to_clip = true;
    EXPECT_EQ(painted_order(flat, Rect{45, 45, 10, 10}), (Names{"g", "in"}));
}

}  // namespace
}  // namespace vireolay
