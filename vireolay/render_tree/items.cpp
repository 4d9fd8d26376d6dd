// Item primitives, reference counting and the shared item queries.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"
#include "vireolay/render_tree/box_bounds.h"
#include "vireolay/render_tree/render_tree.h"

namespace vireolay {
namespace {

// Shared tolerance of `bigger` and `fit_to_fragments`: a difference no larger than this counts as
// float noise and does not change the running result.
constexpr float kEps = 1e-4f;

// Adapter with the untyped signature that PxContext stores. `host` must point to a
// DocumentContainer whose `ops->pt_to_px` is set. `px_context` tests that before installing this
// function, so nothing is tested here.
float pt_to_px(const void* host, float points) {
    const auto* c = static_cast<const DocumentContainer*>(host);
    return c->ops->pt_to_px(c->self, points);
}

}  // namespace

bool is_collapsible_space(const Element& e) {
    const uint32_t ws = e.style->white_space;
    return e.kind == ElementKind::Space && (ws == 0 || ws == 1 || ws == 3);
}

// Yields 0 for a predefined size, for a calc without an expression and for a calc whose result is
// not finite. The calc is evaluated without a conversion context. For other units the stored
// number is returned unconverted, so 16 comes back as 16 whatever the unit says.
float font_size_px(const ElementStyle& style) {
    const CssLength& size = style.font_size;
    if (size.is_predefined) return 0;
    if (size.unit == css_unit::kCalc) {
        if (!size.calc) return 0;
        const float v = css_length::evaluate(*size.calc, nullptr, 0);
        return std::isfinite(v) ? v : 0.0f;
    }
    return size.value;
}

float root_font_size(const Document& document) {
    if (!document.root) return 0;
    return font_size_px(document.at(*document.root).style);
}

// Only the root size comes from the document root; the font, x-height and character widths come
// from the font metrics of `element` itself. That makes the result specific to one element, and it
// must not be reused for another.
css_length::PxContext px_context(const Document& document, const LayoutContext& context,
                                 ElementId element) {
    css_length::PxContext px;
    px.viewport_width = document.media.width;
    px.viewport_height = document.media.height;
    px.root_font_size = root_font_size(document);
    const FontMetrics& m = document.at(element).style->font_metrics;
    px.font_size = m.font_size;
    px.ex_size = m.x_height;
    px.ch_size = m.ch_width;
    const DocumentContainer* c = context.container();
    // `host` and `pt_to_px` are set together or not at all, because the adapter dereferences
    // `host` without a test.
    if (c != nullptr && c->ops != nullptr && c->ops->pt_to_px != nullptr) {
        px.host = c;
        px.pt_to_px = pt_to_px;
    }
    return px;
}

namespace render_tree {

// The new item is not linked to a parent, nor is it entered in its element's item list;
// `append_child` and `add_to_element` do that. An item that ends up with no holder can be given
// back through `free_if_unreferenced`.
RenderItemId create(Document& document, const LayoutContext& context, BoxKind kind,
                    ElementId element) {
    if (element >= document.elements.size())
        invariant_failed("RenderItem::create: element index out of range");
    Element& e = document.elements[element];
    // Generated elements count the render items made for them. The limit is tested before the
    // increment, so the counter cannot wrap to 0 while items still refer to the element.
    if (e.generated) {
        if (e.generated_holds == std::numeric_limits<uint32_t>::max()) {
            invariant_failed("RenderItem::create: anonymous reference count overflow");
        }
        ++e.generated_holds;
    }
    const RenderItemId id = render_arena::place_default(document.render);
    RenderItem& item = document.render.slots[id.index].item;
    // Must be set before `set_initial_edges`, which looks up the style through `item.element`.
    item.element = element;
    set_initial_edges(document, context, id);
    // Each kind gets just the optional state it works with, and the rest stays empty. Later code
    // tests these optionals rather than the kind, as `free_slot` does when it collects what an
    // item holds.
    switch (kind) {
        case BoxKind::InlineContent:
            item.line_layout.emplace();
            break;
        case BoxKind::Text:
            item.fragments.emplace();
            break;
        case BoxKind::Table:
            item.table_state.emplace();
            break;
        case BoxKind::Flex:
            item.flex_lines.emplace();
            break;
        default:
            break;
    }
    item.box_kind = kind;
    return id;
}

void set_initial_edges(Document& document, const LayoutContext& context, RenderItemId id) {
    RenderItem& item = render_arena::get(document.render, id);
    const ElementId element = item.element;
    const ElementStyle& s = document.at(element).style;
    // Pixel lengths, the common case, need no conversion context.
    std::optional<css_length::PxContext> px;
    // Finite pixel and unitless values are clamped to 33554432 either way, so 50000000px becomes
    // 33554432. NaN and infinity fail the finite test and go through `css_length::to_px` instead,
    // since clamping would let a NaN through.
    const auto to_px = [&](const CssLength& l) {
        if (!l.is_predefined && (l.unit == css_unit::kPx || l.unit == css_unit::kNone) &&
            std::isfinite(l.value)) {
            return std::clamp(l.value, -33554432.0f, 33554432.0f);
        }
        // Built at the first length that needs it and then shared by the rest of the twelve edges,
        // which all belong to the same element.
        if (!px) px = px_context(document, context, element);
        return css_length::to_px(*px, l, 0);
    };
    // The values go in as left, right, top, bottom, which is not the CSS shorthand order. Padding
    // and border below follow the same order.
    item.margin = {to_px(s.margin_left), to_px(s.margin_right), to_px(s.margin_top),
                   to_px(s.margin_bottom)};
    item.padding = {to_px(s.padding_left), to_px(s.padding_right), to_px(s.padding_top),
                    to_px(s.padding_bottom)};
    item.border = {to_px(s.border_left_width), to_px(s.border_right_width),
                   to_px(s.border_top_width), to_px(s.border_bottom_width)};
}

// Each entry in `children` owns one hold on the child, while the `parent` link owns none. A parent
// can therefore vanish before its child does, which is why code that follows the link checks
// `is_live` first.
void append_child(Document& document, RenderItemId parent, RenderItemId child) {
    render_arena::retain(document.render, child);
    render_arena::get(document.render, parent).children.push_back(child);
    render_arena::get(document.render, child).parent = parent;
}

// Swaps one entry and moves the hold with it. Unlike `append_child`, it leaves the new child's
// `parent` link as it was.
void replace_child(Document& document, RenderItemId parent, size_t index, RenderItemId child) {
    RenderItem& p = render_arena::get(document.render, parent);
    if (index >= p.children.size())
        invariant_failed("RenderItem::replace_child: index out of range");
    // Putting the same child back changes no counts.
    if (p.children[index] == child) return;
    // The new child is retained before the old one is released, because it may live inside the old
    // one. If the old child held its only reference, the count goes from 1 to 2 here and back to 1
    // when the old child is freed, so the new child survives.
    render_arena::retain(document.render, child);
    const RenderItemId old =
        std::exchange(render_arena::get(document.render, parent).children[index], child);
    release(document, old);
}

// Retains the whole new list before releasing the old one. An item in both lists goes from 1 to 2
// and back to 1 instead of being freed midway. An id listed twice takes two holds. The `parent`
// links are not touched.
void set_children(Document& document, RenderItemId item, std::vector<RenderItemId> list) {
    for (const RenderItemId c : list) render_arena::retain(document.render, c);
    std::vector<RenderItemId> old =
        std::exchange(render_arena::get(document.render, item).children, std::move(list));
    // By now the item already shows its new list, so whatever runs while old children are freed
    // does not find them there.
    for (const RenderItemId c : old) release(document, c);
}

// The element's list takes no holds, so its ids can go stale when items are freed. Stale ones are
// swept out at each addition, and the live ones keep their order.
void add_to_element(Document& document, ElementId element, RenderItemId id) {
    std::vector<RenderItemId>& items = document.at(element).render_items;
    if (!items.empty()) {
        std::erase_if(items,
                      [&](RenderItemId i) { return !render_arena::is_live(document.render, i); });
    }
    items.push_back(id);
}

// Judged by the display value of the parent's element, not by the parent's box kind. A missing or
// already freed parent counts as no.
bool parent_is_flex_or_grid(const Document& document, RenderItemId id) {
    const std::optional<RenderItemId> parent = render_arena::get(document.render, id).parent;
    if (!parent || !render_arena::is_live(document.render, *parent)) return false;
    return is_flex_or_grid(element_of(document, *parent).style->display);
}

namespace {

// Vacates the slot and pushes what the item held.
void free_slot(Document& document, uint32_t index, std::vector<RenderItemId>& stack) {
    RenderTree& tree = document.render;
    if (index >= tree.slots.size()) invariant_failed("RenderItem::free: slot index out of range");
    RenderSlot& slot = tree.slots[index];
    // The generation moves on with each vacating, so a later occupant of the same index can be
    // told from this one.
    slot.tag = 0;
    ++slot.generation;
    RenderItem& item = slot.item;
    // From here on, each id pushed stands for one hold this item had, and the caller must drop
    // exactly one for each. An item that sits in both `children` and `positioned` is pushed twice
    // on purpose. The lists are emptied so that the vacated slot no longer claims those holds.
    stack.insert(stack.end(), item.children.begin(), item.children.end());
    item.children.clear();
    stack.insert(stack.end(), item.positioned.begin(), item.positioned.end());
    item.positioned.clear();
    if (item.fragments) {
        stack.insert(stack.end(), item.fragments->fragments.begin(),
                     item.fragments->fragments.end());
        item.fragments->fragments.clear();
    }
    if (item.flex_lines) {
        std::vector<FlexLine> lines = std::move(*item.flex_lines);
        item.flex_lines.reset();
        for (const FlexLine& line : lines)
            stack.insert(stack.end(), line.items.begin(), line.items.end());
    }
    if (item.table_state) {
        std::optional<TableBoxData> state = std::move(item.table_state);
        item.table_state.reset();
        if (state->grid) {
            const CellGrid& grid = *state->grid;
            for (const GridRow& row : grid.rows) stack.push_back(row.item);
            for (const auto& cells : grid.cells) {
                for (const GridCell& cell : cells) {
                    // Grid positions not marked present own no item, so their id must not be
                    // released.
                    if (cell.present) stack.push_back(cell.item);
                }
            }
            stack.insert(stack.end(), grid.captions.begin(), grid.captions.end());
        }
    }
    const ElementId element = item.element;
    tree.free_slots.push_back(index);
    if (element >= document.elements.size())
        invariant_failed("RenderItem::free: element index out of range");
    // Comes last, when the slot is already vacated and back on the free list.
    reindex_after_edit(document, element);
}

// Drops one hold for each id on the stack, and `free_slot` adds more as items go. The explicit
// stack keeps a deep tree from using up the call stack. An item with 2 holds that is pushed twice
// goes to 1 at the first pop and is vacated at the second.
void drain(Document& document, std::vector<RenderItemId>& stack) {
    while (!stack.empty()) {
        const RenderItemId id = stack.back();
        stack.pop_back();
        if (!render_arena::is_live(document.render, id)) continue;
        RenderItem& item = document.render.slots[id.index].item;
        const uint32_t c = item.ref_count;
        // The count is unsigned, so an item with 0 holds must not be decremented. It is vacated
        // just like one that has dropped its last hold.
        if (c > 0) item.ref_count = c - 1;
        if (c <= 1) free_slot(document, id.index, stack);
    }
}

}  // namespace

// Gives up one hold and vacates the item, with whatever it alone kept alive, once none is left. A
// stale id is ignored. An item that was never retained has count 0 and is vacated too, so
// releasing is not limited to retained items.
void release(Document& document, RenderItemId id) {
    // Most releases drop one of several holds and vacate nothing.
    if (!render_arena::is_live(document.render, id)) return;
    RenderItem& item = document.render.slots[id.index].item;
    if (item.ref_count > 1) {
        --item.ref_count;
        return;
    }
    std::vector<RenderItemId> stack{id};
    drain(document, stack);
}

// Vacates an item that nobody retained and leaves one with any hold untouched, where `release`
// would take a hold away. The ids it held are then released one by one.
void free_if_unreferenced(Document& document, RenderItemId id) {
    if (!render_arena::is_live(document.render, id) ||
        document.render.slots[id.index].item.ref_count != 0)
        return;
    std::vector<RenderItemId> pushed;
    free_slot(document, id.index, pushed);
    while (!pushed.empty()) {
        const RenderItemId next = pushed.back();
        pushed.pop_back();
        release(document, next);
    }
}

namespace {

// Distance from the margin-box top to the content-box top. An item's `pos` is its content-box
// corner, so subtracting this gives the margin-box top: with margin 10, border 1 and padding 4, a
// `pos.y` of 40 puts the margin box at 25. The baseline functions below all measure from the
// margin-box top.
float top_edges(const RenderItem& item) {
    return item.margin.top + item.border.top + item.padding.top;
}

// Includes the top margin but not the bottom one, as it is measured from the margin-box top. It
// serves as the baseline of boxes that have none of their own.
float border_box_bottom(const RenderItem& item) {
    return item.margin.top + item.border.top + item.padding.top + item.size.height +
           item.padding.bottom + item.border.bottom;
}

// The vertical-align keywords that take a table cell off its row's baseline.
constexpr uint32_t kAlignTop = 3;
constexpr uint32_t kAlignMiddle = 5;
constexpr uint32_t kAlignBottom = 6;

// Boxes that are hidden, floated, or positioned absolute or fixed are not in normal flow and must
// not lend their container a baseline.
bool skipped_for_baseline(const Element& e) {
    return e.style->display == display_value::kNone || e.style->float_side != 0 ||
           e.style->position == position_value::kAbsolute ||
           e.style->position == position_value::kFixed;
}

bool is_check_or_radio(const Element& e) {
    if (e.kind != ElementKind::Input) return false;
    const auto type = e.attributes.find("type");
    return type != e.attributes.end() &&
           (html::equals_ignoring_ascii_case(type->second, "checkbox") ||
            html::equals_ignoring_ascii_case(type->second, "radio"));
}

float flex_baseline(const Document& document, const RenderItem& item, bool first) {
    const Element& e = document.at(item.element);
    // For flex directions 0 and 1 the baselines stored by layout are used, with the other one of
    // the pair standing in when the wanted one is missing.
    if (item.flex_lines && !item.flex_lines->empty() && e.style->flex_direction <= 1) {
        const FlexLine& line = item.flex_lines->front();
        std::optional<float> v = first ? line.first_baseline : line.last_baseline;
        if (!v) v = first ? line.last_baseline : line.first_baseline;
        if (v) {
            // A baseline counted from the line's far edge is turned round first. With a cross size
            // of 50 and a stored 12 it lies at 38; a line offset of 20 and top edges of 5 then
            // give 63.
            const float value = line.baseline_from_end ? line.cross_size - *v : *v;
            return top_edges(item) + line.cross_offset + value;
        }
    }
    if (!item.flex_lines || item.flex_lines->empty()) return border_box_bottom(item);
    const FlexLine& line = first ? item.flex_lines->front() : item.flex_lines->back();
    if (line.items.empty()) return border_box_bottom(item);
    // Else the baseline of the line's first item, where the item sits (a
    // line that overflows the container may sit above it).
    const RenderItemId front = line.items.front();
    const RenderItem& child = render_arena::get(document.render, front);
    // Moves the child's baseline into this box's margin box and takes out the relative offset. A
    // child baseline of 18 with `pos.y` 30, relative offset 4, child edges 6 and own edges 10
    // gives 18 + 30 - 4 - 6 + 10 = 48.
    return (first ? first_baseline(document, front) : last_baseline(document, front)) +
           child.pos.y - child.relative_dy - top_edges(child) + top_edges(item);
}

float baseline(const Document& document, RenderItemId id, bool first);

// A grid's first or last baseline is that of the item its layout chose
// (see `baseline_child` and `last_baseline_child`), where that item sits.
// None without items.
std::optional<float> grid_baseline(const Document& document, const RenderItem& grid, bool first) {
    const size_t count = grid.children.size();
    // One more than the item's index, counted from the front for the first
    // baseline and from the back for the last.
    const size_t number = first ? grid.baseline_child : grid.last_baseline_child;
    // Zero means that layout chose no item. The upper bound guards against a number that no longer
    // fits the child list.
    if (number == 0 || number > count) return std::nullopt;
    // With 5 children, number 1 picks index 0 for the first baseline and index 4 for the last.
    const RenderItemId c = grid.children[first ? number - 1 : count - number];
    const bool by_last = first ? grid.baseline_child_last : !grid.last_baseline_child_first;
    if (skipped_for_baseline(element_of(document, c))) return std::nullopt;
    const RenderItem& child = render_arena::get(document.render, c);
    return child.pos.y - child.relative_dy - top_edges(child) +
           (by_last ? last_baseline(document, c) : first_baseline(document, c)) + top_edges(grid);
}

// A table's baseline is its first row's: the lowest baseline of the cells
// that start in it and sit on the row's baseline. A row without such cells
// takes the lowest bottom of its cells' content boxes, of the cells that
// end in it (the row's own bottom when every cell spans lower).
std::optional<float> table_baseline(const Document& document, RenderItemId table) {
    const RenderItem& t = render_arena::get(document.render, table);
    if (!t.table_state || !t.table_state->grid || t.table_state->grid->row_count <= 0)
        return std::nullopt;
    const CellGrid& grid = *t.table_state->grid;
    if (grid.cells.empty()) return std::nullopt;
    std::optional<float> on_baseline, content_bottom, row_bottom;
    // y grows downward, so the lowest edge is the largest value.
    const auto lowest = [](std::optional<float>& v, float b) { v = v ? std::max(*v, b) : b; };
    for (const GridCell& slot : grid.cells[0]) {
        if (!slot.present || !render_arena::is_live(document.render, slot.item)) continue;
        const RenderItem& cell = render_arena::get(document.render, slot.item);
        // The cell's margin-box top in the table's margin box.
        float y = top_edges(t) + cell.pos.y - top_edges(cell);
        // A cell's position is relative to its parent, so the offsets of the boxes between it and
        // the table are added up. The table's own position stays out, since the result is relative
        // to the table.
        for (std::optional<RenderItemId> at = cell.parent; at && !(*at == table);
             at = render_arena::get(document.render, *at).parent) {
            y += render_arena::get(document.render, *at).pos.y;
        }
        const uint32_t align = element_of(document, slot.item).style->vertical_align;
        if (align != kAlignTop && align != kAlignMiddle && align != kAlignBottom) {
            // Where the row's alignment measured it, from the border-box top.
            lowest(on_baseline, y + cell.margin.top + slot.baseline);
        } else if (std::min(slot.rowspan, grid.row_count) <= 1) {
            lowest(content_bottom, y + top_edges(cell) + cell.size.height);
        } else if (!grid.rows.empty()) {
            lowest(row_bottom, y + grid.rows[0].bottom - grid.rows[0].top);
        }
    }
    if (on_baseline) return on_baseline;
    return content_bottom ? content_bottom : row_bottom;
}

// The baseline of the first or last line box in the box's normal flow,
// from its margin-box top; none when it holds no line box. Blocks without
// lines are passed over, and tables too unless `tables` (an inline-block's
// baseline is never a table's inside it). Relative offsets of the boxes on
// the way down do not move it.
std::optional<float> line_baseline(const Document& document, RenderItemId id, bool first,
                                   bool tables = true) {
    const RenderItem& item = render_arena::get(document.render, id);
    switch (item.box_kind) {
        case BoxKind::BlockChildren: {
            const size_t n = item.children.size();
            for (size_t k = 0; k < n; ++k) {
                // The last baseline is looked for from the back: with 3 children the order is 2,
                // 1, 0, and the first child that yields a baseline wins.
                const RenderItemId c = item.children[first ? k : n - 1 - k];
                if (skipped_for_baseline(element_of(document, c))) continue;
                // `tables` is handed down through nested blocks only. Flex and grid boxes ask
                // `first_baseline` or `last_baseline` for their items, and those allow tables
                // again.
                const std::optional<float> inner = line_baseline(document, c, first, tables);
                if (!inner) continue;
                const RenderItem& child = render_arena::get(document.render, c);
                return *inner + child.pos.y - child.relative_dy - top_edges(child) +
                       top_edges(item);
            }
            return std::nullopt;
        }
        case BoxKind::InlineContent:
            if (item.line_layout && !item.line_layout->lines.empty()) {
                const LineRecord& line =
                    first ? item.line_layout->lines.front() : item.line_layout->lines.back();
                // `line.baseline` is measured up from the bottom of the line. A line at 20 with
                // height 24 and baseline 6 has its baseline 38 below the content top.
                return top_edges(item) + line.top + line.height - line.baseline;
            }
            return std::nullopt;
        case BoxKind::Inline:
        case BoxKind::Text: {
            const FontMetrics& m = element_of(document, id).style->font_metrics;
            return m.height - m.descent;
        }
        case BoxKind::Flex:
            return flex_baseline(document, item, first);
        case BoxKind::Table:
            if (!tables) return std::nullopt;
            return table_baseline(document, id);
        case BoxKind::Grid:
            return grid_baseline(document, item, first);
        default:
            return std::nullopt;
    }
}

// Unlike `line_baseline`, this always has an answer, falling back to the bottom border edge. A
// checkbox or radio button laid out as inline content sits 2 pixels above that edge, so a bottom
// of 20 gives 18.
float baseline(const Document& document, RenderItemId id, bool first) {
    if (const std::optional<float> b = line_baseline(document, id, first)) return *b;
    const RenderItem& item = render_arena::get(document.render, id);
    const bool lines = item.box_kind == BoxKind::InlineContent;
    return border_box_bottom(item) -
           (lines && is_check_or_radio(element_of(document, id)) ? 2.0f : 0.0f);
}

// Keeps `a` unless `b` is larger by more than the tolerance: 10 against 10.00005 stays 10.
float bigger(float a, float b) {
    return b > a + kEps ? b : a;
}

}  // namespace

float first_baseline(const Document& document, RenderItemId id) {
    return baseline(document, id, true);
}
float last_baseline(const Document& document, RenderItemId id) {
    return baseline(document, id, false);
}

// Falls back to the bottom margin edge, not the border edge that `baseline` uses. Replaced boxes,
// and boxes whose overflow is not visible, take that edge even when they contain lines.
float inline_block_baseline(const Document& document, RenderItemId id) {
    const RenderItem& item = render_arena::get(document.render, id);
    const ElementStyle& s = element_of(document, id).style;
    const float bottom_edge = border_box_bottom(item) + item.margin.bottom;
    if (s.overflow != overflow_value::kVisible || item.box_kind == BoxKind::Replaced)
        return bottom_edge;
    // Tables are allowed only when the item is a table itself; one nested in its blocks is passed
    // over.
    return line_baseline(document, id, false, item.box_kind == BoxKind::Table)
        .value_or(bottom_edge);
}

Size content_extent(const Document& document, RenderItemId id) {
    const RenderItem& item = render_arena::get(document.render, id);
    Size out;
    if (item.line_layout) {
        out.width = item.line_layout->content_width;
        if (!item.line_layout->lines.empty()) {
            const LineRecord& last = item.line_layout->lines.back();
            // The bottom of the last line is the content height. Without lines it keeps the
            // default of `Size`.
            out.height = last.top + last.height;
        }
    }
    const Element& e = element_of(document, id);
    if (e.kind != ElementKind::TextArea) return out;
    const float lh = e.style->line_height_px;
    float lines = item.line_layout ? static_cast<float>(item.line_layout->lines.size()) : 0.0f;
    if (!item.children.empty()) {
        const Element& last = element_of(document, item.children.back());
        const uint32_t ws = last.style->white_space;
        // A break or preserved newline at the very end opens an empty line that has no line record
        // yet, so it is counted by hand.
        if (last.kind == ElementKind::Break ||
            (last.kind == ElementKind::Space && (ws == 2 || ws == 3 || ws == 4 || ws == 5) &&
             last.text == "\n")) {
            lines += 1;
        }
    }
    // A text area is at least one line high. With a line height of 18, two lines and a trailing
    // break give 54, and no text at all gives 18.
    out.height = bigger(lh, lines * lh);
    if (e.style->white_space == 4 || e.style->white_space == 5) {
        float width = 0;
        for (const RenderItemId c : item.children) {
            if (element_of(document, c).kind == ElementKind::Space) continue;
            const RenderItem& child = render_arena::get(document.render, c);
            // The right margin edge of the child, starting from its content box: x 50, width 30,
            // padding 2, border 1 and margin 3 reach 86. Space items are left out, so trailing
            // spaces do not widen the result.
            width = bigger(width, child.pos.x + child.size.width + child.padding.right +
                                      child.border.right + child.margin.right);
        }
        out.width = width;
    }
    return out;
}

// Moves an item vertically after layout. Most kinds need only `pos` changed, because their
// descendants are placed relative to it. Inline and text items keep their geometry in line
// fragments, so each rectangle and each text piece has to be moved as well.
void shift_y(Document& document, RenderItemId id, float dy) {
    RenderItem& item = render_arena::get(document.render, id);
    if (item.box_kind != BoxKind::Inline && item.box_kind != BoxKind::Text) {
        item.pos.y += dy;
        return;
    }
    for (Rect& r : item.line_fragments) r.y += dy;
    if (element_of(document, id).style->display == display_value::kInlineText) item.pos.y += dy;
    if (item.box_kind == BoxKind::Text && item.fragments) {
        const std::vector<RenderItemId> pieces = item.fragments->fragments;
        for (const RenderItemId p : pieces) shift_y(document, p, dy);
    }
}

// Sets the item's box to the bounding box of its pieces. Pieces at x 5 with width 20 and x 10 with
// width 40 give x 5 and width 45. An item without pieces keeps the box it has.
void fit_to_fragments(Document& document, RenderItemId id) {
    RenderItem& item = render_arena::get(document.render, id);
    if (!item.fragments || item.fragments->fragments.empty()) return;
    bool first = true;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const RenderItemId p : item.fragments->fragments) {
        const RenderItem& piece = render_arena::get(document.render, p);
        const float l = piece.pos.x, t = piece.pos.y, r = l + piece.size.width,
                    b = t + piece.size.height;
        // The first piece seeds the bounds. Starting from the zeros instead would stretch the box
        // to the origin.
        if (first) {
            left = l, top = t, right = r, bottom = b;
            first = false;
            continue;
        }
        if (r > right + kEps) right = r;
        if (b > bottom + kEps) bottom = b;
        if (l < left - kEps) left = l;
        if (t < top - kEps) top = t;
    }
    RenderItem& again = render_arena::get(document.render, id);
    again.pos = {left, top};
    again.size = {right - left, bottom - top};
}

// Replaces any earlier layout whole, and gives the item one if it had none, whatever its box kind.
void set_line_layout(Document& document, RenderItemId id, LineLayout layout) {
    render_arena::get(document.render, id).line_layout = std::move(layout);
}

// Looks only at the front entry, so a stale front yields none even when later entries are live.
// The next `add_to_element` sweeps it out.
std::optional<RenderItemId> first_render_item(const Document& document, ElementId element) {
    const std::vector<RenderItemId>& items = document.at(element).render_items;
    if (items.empty() || !render_arena::is_live(document.render, items.front()))
        return std::nullopt;
    return items.front();
}

// Adds up positions along the parent chain to place the item's content box in the document;
// margins, borders and padding are not included.
Rect document_rect(const Document& document, RenderItemId id, const DocumentContainer* container) {
    const auto viewport_origin = [container](Rect& r) {
        if (container == nullptr || container->ops == nullptr ||
            container->ops->viewport == nullptr)
            return;
        const ViewportRect v = container->ops->viewport(container->self);
        r.x += v.x;
        r.y += v.y;
    };
    const RenderItem& item = render_arena::get(document.render, id);
    const Point own = sticky_offset(document, id);
    Rect r{item.pos.x + own.x, item.pos.y + own.y, item.size.width, item.size.height};
    // A fixed item is placed against the viewport, so its ancestors' positions and scrolling are
    // skipped altogether.
    if (element_of(document, id).style->position == position_value::kFixed) {
        viewport_origin(r);
        return r;
    }
    std::optional<RenderItemId> at = item.parent;
    while (at && render_arena::is_live(document.render, *at)) {
        const RenderItem& p = render_arena::get(document.render, *at);
        // A containing item's own sticky shift moves what it holds, and so does
        // its scroll position; the item's own scroll position moves only its
        // content.
        Point s = sticky_offset(document, *at);
        // Scrolling down moves content up, hence the subtraction. An item at y 100 in a parent at
        // y 50 that is scrolled by 30 ends up at 120.
        if (p.scroll) {
            s.x -= p.scroll->scroll_x;
            s.y -= p.scroll->scroll_y;
        }
        r.x += p.pos.x + s.x;
        r.y += p.pos.y + s.y;
        // A fixed ancestor ends the walk after its own position has been added: from there the
        // viewport origin takes the place of the remaining ancestors.
        if (element_of(document, *at).style->position == position_value::kFixed) {
            viewport_origin(r);
            break;
        }
        at = p.parent;
    }
    return r;
}

}  // namespace render_tree

}  // namespace vireolay
