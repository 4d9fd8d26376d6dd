// Block containers: resolved sizes, the content passes, the used width and
// height, and the table entry.

#include <algorithm>
#include <cmath>
#include <utility>

#include "vireolay/render_layout/item_edges.h"
#include "vireolay/render_layout/markers.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/table.h"
#include "platform/cstd/cstd.h"

namespace vireolay {
namespace {

using namespace display_value;
using render_layout::item_edges::is_fixed_length;

constexpr float kEps = 1e-4f;
constexpr float kLimit = 33554432.0f;

bool exceeds(float a, float b) {
    return a > b + kEps;
}

bool is_flex(uint32_t d) {
    return d == kFlex || d == kInlineFlex;
}

// A flex basis of a length of at least 0 leaves the item's main size to
// the flex layout, and a content keyword does as well: the item is as wide
// (in a column as tall) as its content, its own width or height left aside.
bool flex_basis_decides(const ElementStyle& s, float base) {
    if (s.flex_basis.is_predefined) return s.flex_basis.keyword_index() != 0;
    return css_length::value_against(s.flex_basis, base) >= 0;
}

float horizontal_sum(const RenderItem& i) {
    return i.margin.left + i.margin.right + i.padding.left + i.padding.right + i.border.left +
           i.border.right;
}
float vertical_sum(const RenderItem& i) {
    return i.margin.top + i.margin.bottom + i.padding.top + i.padding.bottom + i.border.top +
           i.border.bottom;
}
float horizontal_pb(const RenderItem& i) {
    return i.padding.left + i.padding.right + i.border.left + i.border.right;
}
float vertical_pb(const RenderItem& i) {
    return i.padding.top + i.padding.bottom + i.border.top + i.border.bottom;
}

// A border box's given height holds its padding and border: its content, and
// the percentages of heights in it, have what is left of it (a table's and the
// root's were reduced with their widths).
bool reduces_border_box_height(const Element& e) {
    const uint32_t display = e.style->display;
    return e.parent && display != kTable && display != kInlineTable;
}
[[gnu::noinline]] void reduce_border_box_height(const RenderItem& item, const Element& e,
                                                LayoutConstraints& s) {
    if (!s.height.is_auto() && reduces_border_box_height(e))
        s.height.value = std::max(0.0f, s.height.value - vertical_pb(item));
}

LayoutResult content(Document& document, const LayoutContext& context, RenderItemId id,
                     Point origin, const LayoutConstraints& s, FormattingContext& fc) {
    return render_layout::layout_children(document, context, id, origin, false, s, fc);
}

// Moves the content of a centred box down by dy.
void shift_content(Document& document, RenderItemId id, float dy) {
    RenderItem& item = render_arena::get(document.render, id);
    if (item.box_kind == BoxKind::InlineContent) {
        if (!item.line_layout) item.line_layout.emplace();
        std::vector<RenderItemId> placed;
        for (LineRecord& line : item.line_layout->lines) {
            line.top += dy;
            placed.insert(placed.end(), line.items.begin(), line.items.end());
        }
        const std::vector<RenderItemId> refit = item.line_layout->items;
        for (const RenderItemId p : placed) render_tree::shift_y(document, p, dy);
        for (const RenderItemId r : refit) render_tree::fit_to_fragments(document, r);
        return;
    }
    const std::vector<RenderItemId> children = item.children;
    for (const RenderItemId c : children) render_tree::shift_y(document, c, dy);
}

// The lowest margin-box bottom of the in-flow children, from the content
// box's top; 0 without any.
float children_bottom(const Document& document, const RenderItem& item) {
    float bottom = 0;
    for (const RenderItemId c : item.children) {
        const ElementStyle& s = render_tree::element_of(document, c).style;
        if (s.display == kNone || s.position == position_value::kAbsolute ||
            s.position == position_value::kFixed)
            continue;
        const RenderItem& ci = render_arena::get(document.render, c);
        bottom = std::max(bottom, ci.pos.y + ci.size.height + ci.padding.bottom + ci.border.bottom +
                                      ci.margin.bottom);
    }
    return bottom;
}

// The widths a box reports keep within its own min-width and max-width;
// percentages of them, of a width still to be found, count as none.
void hold_to_limits(LayoutResult& result, float edges, const LayoutConstraints& s,
                    const ElementStyle& style) {
    for (float* v : {&result.preferred, &result.minimum}) {
        if (is_fixed_length(style.max_width) && exceeds(*v - edges, s.max_width.value))
            *v = s.max_width.value + edges;
        if (is_fixed_length(style.min_width) && exceeds(s.min_width.value, *v - edges))
            *v = s.min_width.value + edges;
    }
}

}  // namespace

namespace render_layout {

void resolve_size(const Document& document, const LayoutContext& context, float base,
                  RenderItemId id, const CssLength& length, SizeValue& out) {
    if (length.is_predefined) return;
    if (length.unit == css_unit::kPercent || length.unit == css_unit::kCalc) {
        out = {css_length::value_against(length, base), SizeValue::kPercent};
        return;
    }
    if (length.unit == css_unit::kPx || length.unit == css_unit::kNone) {
        // Pixels need no conversion context.
        const float v = std::isnan(length.value) ? 0.0f : std::clamp(length.value, -kLimit, kLimit);
        out = {v, SizeValue::kLength};
        return;
    }
    const ElementId element = render_arena::get(document.render, id).element;
    out = {to_px(px_context(document, context, element), length, 0), SizeValue::kLength};
}

namespace {

// What percentages of a child's height are of: the container's given height
// limited by its max-height and then its min-height (the limits its
// constraints carry to its children).
[[gnu::noinline]] float limited_height(const LayoutConstraints& c) {
    float b = c.height.value;
    if (c.height.is_auto()) return b;
    if (!c.max_height.is_none() && exceeds(b, c.max_height.value)) b = c.max_height.value;
    if (!c.min_height.is_none() && exceeds(c.min_height.value, b)) b = c.min_height.value;
    return b;
}

// Resolves a height, min-height or max-height of a child laid out with the
// constraints `c`.
[[gnu::always_inline]] inline void resolve_height(const Document& document,
                                                  const LayoutContext& context,
                                                  const LayoutConstraints& c, RenderItemId id,
                                                  const CssLength& length, SizeValue& out) {
    if (length.is_predefined) return;
    if (length.unit == css_unit::kPercent || length.unit == css_unit::kCalc) {
        out = {css_length::value_against(length, limited_height(c)), SizeValue::kPercent};
        return;
    }
    resolve_size(document, context, c.height.value, id, length, out);
}

}  // namespace

}  // namespace render_layout

namespace render_layout {

LayoutConstraints resolve_sizes(const Document& document, const LayoutContext& context,
                                RenderItemId id, const LayoutConstraints& c) {
    const RenderItem& item = render_arena::get(document.render, id);
    const Element& e = render_tree::element_of(document, id);
    const ElementStyle& st = e.style;
    const float aw = c.width.value;
    const float ah = c.height.value;
    const float hsum = horizontal_sum(item);
    const float vsum = vertical_sum(item);
    LayoutConstraints s;
    s.depth = c.depth + 1;
    s.flags = 0;
    s.width = {aw - hsum, SizeValue::kAuto};
    s.content_width = {0, SizeValue::kAuto};
    s.min_width = {0, SizeValue::kNone};
    s.min_height = {0, SizeValue::kNone};
    s.max_height = {0, SizeValue::kNone};
    s.max_width = {aw - hsum, SizeValue::kNone};
    s.height = {0, SizeValue::kAuto};
    if (st.position != position_value::kAbsolute && st.position != position_value::kFixed)
        s.height.value = ah - vsum;

    const Element* parent = item_edges::parent_item_element(document, id);
    // A cell is laid out for its row's height with percentages of heights
    // inside it counting as auto, and then again at that height.
    const auto in_cell_at_row_height = [&] {
        return item.parent && document.render.cell_at_row_height == item.parent;
    };
    const bool flex_parent = parent != nullptr && is_flex(parent->style->display);
    // An anonymous block is passed over when percentages of heights inside
    // it resolve: they take the height of the block around it (of a cell,
    // its row's once the cell is laid out there).
    if (e.generated != 0 && e.kind == ElementKind::Generic && st.display == kBlock &&
        parent != nullptr && !is_flex(parent->style->display) && parent->style->display != kGrid &&
        parent->style->display != kInlineGrid &&
        (!c.height.is_auto() ||
         (parent->style->display == kTableCell && in_cell_at_row_height()))) {
        s.flags |= item_edges::kPercentHeightBase;
        s.height.value = limited_height(c) - vsum;
    }
    // A border-box table's or root's width holds its border box; a
    // content-box one's is its content box.
    const bool border_box_width =
        (st.display == kTable || st.display == kInlineTable || !e.parent) && st.box_sizing == 1;
    // A percentage of a block container's auto height is auto (for
    // min-height 0, for max-height none): the height it would be of does
    // not exist yet.
    const auto percent_of_auto = [&] {
        return parent != nullptr && c.height.is_auto() &&
               (c.flags & item_edges::kPercentHeightBase) == 0 &&
               (parent->style->display == kBlock || parent->style->display == kFlowRoot ||
                parent->style->display == kListItem || parent->style->display == kInlineBlock ||
                is_flex(parent->style->display) ||
                (parent->style->display == kTableCell && !in_cell_at_row_height())) &&
               st.position != position_value::kAbsolute && st.position != position_value::kFixed;
    };
    // Measured for its content, a column flex container that may wrap breaks
    // its lines at its own height even where its flex basis sizes it: what
    // its content takes is its longest line.
    const auto measured_wrapping_column = [&] {
        return (c.flags & layout_flags::kMeasuring) != 0 && is_flex(st.display) &&
               st.flex_direction >= 2 && st.flex_wrap != 0;
    };
    if (st.display != kTableCell) {
        if ((c.flags & layout_flags::kWidthImposed) != 0) {
            s.width = {aw, SizeValue::kLength};
        } else if (flex_parent && flex_basis_decides(st, aw) &&
                   parent->style->flex_direction <= 1) {
            s.width = {0, SizeValue::kAuto};
        } else {
            vireolay::render_layout::resolve_size(document, context, aw, id, st.layout_width,
                                                  s.width);
        }
        if ((c.flags & layout_flags::kHeightImposed) != 0) {
            s.height = {ah, SizeValue::kLength};
        } else if (flex_parent && flex_basis_decides(st, aw) &&
                   parent->style->flex_direction >= 2 && !measured_wrapping_column()) {
            s.height = {0, SizeValue::kAuto};
        } else {
            const SizeValue unresolved = s.height;
            resolve_height(document, context, c, id, st.height, s.height);
            // In standards mode only, for height.
            if (document.mode == 0 && st.height.unit == css_unit::kPercent && percent_of_auto())
                s.height = unresolved;
        }
        // Its margins stay outside it.
        if (border_box_width) {
            if (!s.width.is_auto()) s.width.value -= horizontal_pb(item);
            if (!s.height.is_auto()) s.height.value -= vertical_pb(item);
        }
    } else if ((c.flags & layout_flags::kHeightImposed) != 0) {
        // A cell's height stays its content's. Laid out for its row's height,
        // percentages of heights and offsets in it count as auto; laid out
        // again in the row, its row's height is what they are taken of.
        s.height.value = std::max(0.0f, ah);
        s.flags |= item_edges::kPercentHeightBase;
    }
    s.content_width = s.width;
    vireolay::render_layout::resolve_size(document, context, aw, id, st.min_width, s.min_width);
    vireolay::render_layout::resolve_size(document, context, aw, id, st.max_width, s.max_width);
    const auto of_height = [](const CssLength& l) {
        return !l.is_predefined && l.unit == css_unit::kPercent;
    };
    if (!(of_height(st.min_height) && percent_of_auto()))
        resolve_height(document, context, c, id, st.min_height, s.min_height);
    if (!(of_height(st.max_height) && percent_of_auto()))
        resolve_height(document, context, c, id, st.max_height, s.max_height);
    if (st.box_sizing == 1) {
        const float h = horizontal_pb(item);
        const float v = vertical_pb(item);
        // A border box smaller than its padding and border leaves an empty
        // content box, never a negative one.
        if (!s.content_width.is_auto() && !border_box_width)
            s.content_width.value = std::max(0.0f, s.content_width.value - h);
        if (!s.min_width.is_none()) s.min_width.value = std::max(0.0f, s.min_width.value - h);
        if (!s.max_width.is_none()) s.max_width.value = std::max(0.0f, s.max_width.value - h);
        if (!s.min_height.is_none()) s.min_height.value = std::max(0.0f, s.min_height.value - v);
        if (!s.max_height.is_none()) s.max_height.value = std::max(0.0f, s.max_height.value - v);
    }
    if ((c.flags & layout_flags::kWidthImposed) != 0) {
        const bool ignore = (c.flags & layout_flags::kIgnoreWidthLimits) != 0;
        bool drop = ignore;
        if (flex_parent) drop = !(parent->style->flex_direction >= 2 && !ignore);
        if (drop) {
            s.min_width = {s.min_width.value, SizeValue::kNone};
            s.max_width = {s.max_width.value, SizeValue::kNone};
        }
    }
    return s;
}

LayoutResult layout_table(Document& document, Point origin, const LayoutContext& context,
                          RenderItemId id, const LayoutConstraints& constraints,
                          FormattingContext* fc) {
    RenderItem& item = render_arena::get(document.render, id);
    if (!item.table_state) {
        item.table_state.emplace();
        return {};
    }
    if (!item.table_state->grid) return {};
    // Laid out from a copy of its own, since cells may grow the arena; what
    // stays behind is the empty grid that the cells' percentage base is
    // kept in meanwhile.
    CellGrid grid = std::move(*item.table_state->grid);
    *item.table_state->grid = CellGrid{};
    LayoutResult result;
    if (content_hooks().table != nullptr) {
        result = content_hooks().table(document, context, id, grid, origin, constraints, fc);
    } else {
        result = render_layout::layout_grid(document, origin, context, id, grid, constraints, fc);
    }
    RenderItem& again = render_arena::get(document.render, id);
    if (!again.table_state) again.table_state.emplace();
    again.table_state->grid = std::move(grid);
    return result;
}

}  // namespace render_layout

namespace render_layout {

LayoutResult layout_block(Document& document, Point origin, const LayoutContext& context,
                          RenderItemId id, const LayoutConstraints& constraints,
                          FormattingContext& fc, uint8_t mode) {
    LayoutConstraints s = render_layout::resolve_sizes(document, context, id, constraints);
    // Laying out neither frees nor moves render items: this stays good.
    RenderItem& self = render_arena::get(document.render, id);
    const Element& e = document.at(self.element);
    const ElementStyle& st = e.style;
    const bool measuring = (constraints.flags & layout_flags::kMeasuring) != 0;
    // A grid lays out its auto-repeated tracks and percentages of its width
    // otherwise while its intrinsic width is measured.
    if (measuring && self.box_kind == BoxKind::Grid) {
        s.flags |= layout_flags::kMeasuring;
    }
    // Measured for its content, a column flex container that may wrap keeps
    // its own height only to break its lines at: its items do not grow.
    if (measuring && is_flex(st.display) && st.flex_direction >= 2 && st.flex_wrap != 0)
        s.flags |= item_edges::kContentOfWrappingColumn;
    // Measured for its content's minimum, a flex container of a declared
    // width finds that of its items.
    if (measuring && is_flex(st.display) && (constraints.flags & item_edges::kContentMinimum) != 0)
        s.flags |= item_edges::kContentMinimum;
    const bool size_contained = (st.contain & contain_bits::kSize) != 0;
    const bool border_box = st.box_sizing == 1;
    {
        const RenderItem& item = self;
        if (st.aspect_ratio > 0 && s.height.is_auto()) {
            float w = s.content_width.value;
            if (!s.max_width.is_none() && exceeds(w, s.max_width.value)) w = s.max_width.value;
            if (!s.min_width.is_none() && exceeds(s.min_width.value, w)) w = s.min_width.value;
            float v = 0;
            if (border_box) {
                w += horizontal_pb(item);
                v = vertical_pb(item);
            }
            float h = w / st.aspect_ratio - v;
            if (std::isnan(h)) h = 0;
            h = std::clamp(h, -kLimit, kLimit);
            if (s.min_height.is_none() || exceeds(h, s.min_height.value))
                s.min_height = {h, SizeValue::kLength};
        }
    }

    if (border_box) [[unlikely]]
        reduce_border_box_height(self, e, s);
    // Measured, the content is laid out as under an auto height: what it
    // reaches is its height, and percentages of the box's height inside
    // count as auto (the height below holds the box to a declared one). A
    // column flex container that may wrap keeps its height for its widths:
    // its lines break there (measured for its content's minimum, as a flex
    // item's automatic minimum, it stays one line, as the largest item).
    const auto wrapping_column = [&] {
        return is_flex(st.display) && st.flex_direction >= 2 && st.flex_wrap != 0 &&
               (constraints.flags & item_edges::kContentMinimum) == 0;
    };
    LayoutResult r;
    if (measuring && !s.height.is_auto() && !wrapping_column()) [[unlikely]] {
        LayoutConstraints auto_height = s;
        auto_height.height = {0, SizeValue::kAuto};
        r = content(document, context, id, origin, auto_height, fc);
    } else {
        r = content(document, context, id, origin, s, fc);
    }
    if ((st.contain & (contain_bits::kSize | contain_bits::kInlineSize)) != 0) r = {};
    const ElementStyle& style = st;
    RenderItem* item = &self;
    // An empty list item keeps a line for its marker; without one
    // (list-style-type none, no image) it stays empty.
    if (style.display == kListItem && std::fabs(item->size.height) < kEps)
        item->size.height = render_layout::marker_line_height(context, style);

    const bool has_parent = !render_tree::is_root(document, id);
    bool changed = false;
    float reported;
    if (measuring) {
        item->size.width = r.preferred;
        reported = r.preferred;
        if (s.width.kind == SizeValue::kLength && exceeds(r.preferred, s.width.value))
            reported = s.width.value;
    } else {
        item->size.width = s.content_width.value;
        reported = s.width.kind == SizeValue::kLength ? item->size.width : r.preferred;
        const CssLength& w = style.layout_width;
        if (s.width.kind != SizeValue::kLength && w.is_predefined && w.keyword_index() != 0 &&
            has_parent) {
            float target = item->size.width;
            switch (w.keyword_index()) {
                case 1:
                    target = r.minimum;
                    break;  // min-content
                case 2:
                    target = r.preferred;
                    break;  // max-content
                case 3:     // fit-content
                    target = exceeds(r.preferred, s.content_width.value) ? s.content_width.value
                                                                         : r.preferred;
                    break;
                default:
                    break;
            }
            if (std::fabs(target - item->size.width) >= kEps) {
                item->size.width = target;
                changed = true;
            }
        }
    }
    if (!s.max_width.is_none() && exceeds(item->size.width, s.max_width.value)) {
        item->size.width = s.max_width.value;
        // Measured, the box stands at its content's width; its content was
        // laid out at its own width, and needs another pass only when that
        // passes the maximum.
        changed = changed || !measuring || exceeds(s.content_width.value, s.max_width.value);
    }
    bool settled;
    if (s.min_width.is_none()) {
        if (item->size.width < -kEps) item->size.width = 0;
        settled = !(changed && mode == 0);
    } else if (exceeds(s.min_width.value, item->size.width)) {
        item->size.width = s.min_width.value;
        settled = mode != 0;
    } else {
        settled = !(changed && mode == 0);
    }

    // The root too: its min- and max-width settle its width as any box's.
    if (!settled) {
        fc.remove_floats_within(document, id);
        // The first layout collapsed its children's margins into the box's
        // own; they join afresh at the new width.
        resolve_edges(document, id, edge_base(constraints));
        LayoutConstraints second = s;
        second.flags = 0;
        second.width = {item->size.width + (s.width.value - s.content_width.value), s.width.kind};
        second.content_width = {item->size.width, s.content_width.kind};
        content(document, context, id, origin, second, fc);
    }

    if (size_contained) item->size.height = 0;
    const float h0 = item->size.height;

    const Element& el = e;
    if (el.kind == ElementKind::TextArea && !size_contained && s.height.is_auto()) {
        int64_t rows = 2;
        if (const auto it = el.attributes.find("rows"); it != el.attributes.end()) {
            const int64_t v = cstd::strtoll(it->second).value;
            if (v >= 1 && v <= 2147483647) rows = v;
        }
        item->size.height = static_cast<float>(rows) * style.line_height_px;
    }
    if (s.height.is_auto() || measuring) {
        if (!size_contained && fc.established_by(document, id)) {
            float bottom = fc.origin_y;
            for (const std::vector<FloatBox>* list : {&fc.left_floats, &fc.right_floats}) {
                for (const FloatBox& f : *list) bottom = std::max(bottom, f.box.y + f.box.height);
            }
            const float b = bottom - fc.origin_y;
            if (b > item->size.height || item->size.height - b < kEps) item->size.height = b;
        }
    } else {
        // A border box's given height came here less its padding and border
        // (the root's with its width).
        if (s.height.kind == SizeValue::kLength) {
            item->size.height = s.height.value;
        } else if (s.height.value >= kEps || !constraints.height.is_auto()) {
            // A percentage of a definite height may be 0 (or leave a border
            // box no content); of an auto one, a 0 is no height at all.
            item->size.height = s.height.value;
        }
        if (border_box) item->size.height = std::max(0.0f, item->size.height);
    }

    if (measuring && s.height.kind == SizeValue::kLength && item->size.height > s.height.value) {
        item->size.height = s.height.value;
    }
    // The maximum first, then the minimum: a minimum above the maximum wins.
    if (!s.max_height.is_none() && exceeds(item->size.height, s.max_height.value)) {
        item->size.height = s.max_height.value;
    }
    if (s.min_height.is_none()) {
        if (item->size.height < -kEps) item->size.height = 0;
    } else if (exceeds(s.min_height.value, item->size.height)) {
        item->size.height = s.min_height.value;
    }

    if (!is_flex_or_grid(style.display) && style.center_content_vertically != 0) {
        // Block children take the box's given height as theirs, so their
        // own margin-box bottoms say how tall the content is.
        const float content =
            item->box_kind == BoxKind::BlockChildren ? children_bottom(document, *item) : h0;
        if (exceeds(item->size.height, content + 0.5f)) {
            shift_content(document, id, (item->size.height - content) * 0.5f);
        }
    }

    item->pos = {origin.x + item->margin.left + item->padding.left + item->border.left,
                 origin.y + item->margin.top + item->padding.top + item->border.top};

    if (style.display == kListItem && !style.list_style_image.empty()) {
        const DocumentContainer* c = context.container();
        if (c != nullptr && c->ops != nullptr && c->ops->image_size != nullptr) {
            const ImageSize size =
                c->ops->image_size(c->self, style.list_style_image, style.list_style_image_baseurl);
            if (exceeds(size.height, item->size.height)) item->size.height = size.height;
        }
    }

    const float hsum = horizontal_sum(*item);
    LayoutResult result;
    result.preferred = reported + hsum;
    const bool width_auto = s.width.is_auto();
    // Measured for its content's minimum, a box of a declared width reports
    // that minimum all the same; so does a box whose width is a percentage,
    // of a width still to be found from its content, as an auto width would
    // be. (A box of a percentage width beside the floats goes there by its
    // width alone.) A scroll container's narrowest width is its content's
    // too: only a flex or grid item's automatic minimum leaves it out, and
    // those layouts see to that themselves.
    const bool of_content = width_auto || (constraints.flags & item_edges::kContentMinimum) != 0 ||
                            s.width.kind == SizeValue::kPercent;
    result.minimum = hsum + (of_content ? r.minimum : item->size.width);
    // Measured, it reports its content as it is: the flex, grid and table
    // layouts that measure it hold it to its limits themselves.
    if (!(s.min_width.is_none() && s.max_width.is_none()) && !measuring &&
        style.display != kTableCell) [[unlikely]]
        hold_to_limits(result, hsum, s, style);
    return result;
}

}  // namespace render_layout

ContentHooks& content_hooks() {
    static ContentHooks hooks;
    return hooks;
}

}  // namespace vireolay
