// The layout call: the cache, the step budget, edges, the formatting
// context and the dispatch by box kind.

#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "vireolay/base/cancel.h"
#include "vireolay/base/invariant.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay {
namespace {

// Tolerance for comparing positions and sizes; differences below it count as equal, both for a
// moved origin and for the check of a cached layout.
constexpr float kEps = 1e-4f;
// Steps between two looks at the cancel flag.
constexpr uint64_t kCancelCheckSteps = 64;

// Reports an invariant failure at the largest value instead of letting the counter wrap to 0.
void count(uint64_t& counter) {
    if (counter == std::numeric_limits<uint64_t>::max())
        invariant_failed("render_layout::layout: counter overflow");
    ++counter;
}

bool is_px(const CssLength& l) {
    return !l.is_predefined && l.unit == css_unit::kPx;
}

// Looks at the number alone and not at the size's kind, so an infinite or NaN value fails whatever
// the kind says.
bool finite_size(const SizeValue& v) {
    return std::isfinite(v.value);
}

// Whether the item's subtree holds nothing whose size could follow the
// available size: at most 256 items, none positioned, floated or an image.
bool subtree_is_size_independent(const Document& document, RenderItemId id) {
    // An explicit stack takes the place of recursion, so a deep tree cannot exhaust the call
    // stack. The starting item is tested like its descendants.
    std::vector<RenderItemId> stack{id};
    size_t visited = 0;
    while (!stack.empty()) {
        const RenderItemId at = stack.back();
        stack.pop_back();
        // Items already visited plus those still waiting must stay below 256, so a wide tree is
        // given up before its children are walked. A subtree of 255 items, its root included,
        // still passes.
        if (++visited >= 256 || visited + stack.size() >= 256) return false;
        const Element& e = render_tree::element_of(document, at);
        if (e.style->position != position_value::kStatic || e.style->float_side != 0 ||
            e.kind == ElementKind::Image) {
            return false;
        }
        const RenderItem& item = render_arena::get(document.render, at);
        stack.insert(stack.end(), item.children.begin(), item.children.end());
    }
    return true;
}

// Works on a copy and puts 0 into each size of kind kNone, so that numbers left over in unset
// sizes cannot make two otherwise equal sets of constraints differ.
LayoutConstraints zero_none(LayoutConstraints c) {
    for (SizeValue* v : {&c.width, &c.content_width, &c.min_width, &c.max_width, &c.height,
                         &c.min_height, &c.max_height}) {
        if (v->kind == SizeValue::kNone) v->value = 0;
    }
    return c;
}

// Second chance for a cached layout whose constraints differ from the new ones: it applies when
// both sets resolve to the same sizes for this item. For example, a flex box of 200px by 100px
// offered a width of 800 and later 600 can be reused if resolve_sizes gives the same answer for
// both. The cheap tests come first, the walk of the subtree and the two resolutions last.
bool shortcut_applies(Document& document, const LayoutContext& context, RenderItemId id,
                      const LayoutConstraints& constraints, uint8_t mode) {
    if (!context.shortcut_enabled) return false;
    RenderItem& item = render_arena::get(document.render, id);
    const LayoutCacheEntry& cache = item.layout_cache;
    // Flags change what a layout call reports, so a flagged call on either side rules the shortcut
    // out, as does another mode or depth.
    if (!cache.valid || cache.mode != mode || cache.constraints.flags != 0 ||
        constraints.flags != 0 || cache.constraints.depth != constraints.depth) {
        return false;
    }
    const Element& e = render_tree::element_of(document, id);
    const ElementStyle& s = e.style;
    if (s.display != display_value::kFlex || s.position != position_value::kStatic ||
        s.float_side != 0 || !establishes_formatting_context(document, item.element)) {
        return false;
    }
    // Both sizes must be positive pixel lengths, so that neither follows the container. Auto,
    // percentages and calc() all fail here.
    if (!is_px(s.layout_width) || !is_px(s.height) || !std::isfinite(s.layout_width.value) ||
        !std::isfinite(s.height.value) || s.layout_width.value <= 0 || s.height.value <= 0) {
        return false;
    }
    // A single edge in a unit other than px is enough to refuse, since a percentage would change
    // with the width offered even though the box's own size stays put.
    for (const CssLength* l :
         {&s.margin_left, &s.margin_right, &s.margin_top, &s.margin_bottom, &s.padding_left,
          &s.padding_right, &s.padding_top, &s.padding_bottom, &s.border_left_width,
          &s.border_right_width, &s.border_top_width, &s.border_bottom_width}) {
        if (!is_px(*l)) return false;
    }
    // Minimum and maximum sizes must be keywords; a length of any unit, px included, refuses the
    // shortcut.
    for (const CssLength* l : {&s.min_width, &s.max_width, &s.min_height, &s.max_height}) {
        if (!l->is_predefined) return false;
    }
    for (const LayoutConstraints* c : {&cache.constraints, &constraints}) {
        if (!finite_size(c->width) || !finite_size(c->content_width) || !finite_size(c->height))
            return false;
    }
    // Three states: -1 is not yet known, 0 is no, 1 is yes. The answer is kept on the item so the
    // subtree is walked once per layout; layout() sets it back to -1 when it lays the item out
    // anew.
    if (item.size_independent == -1)
        item.size_independent = subtree_is_size_independent(document, id) ? 1 : 0;
    if (item.size_independent != 1) return false;
    // A temporary entry holding the old constraints in resolved form, so that the ordinary cache
    // comparison can be used on resolved sizes. The item's own entry is left as it is.
    LayoutCacheEntry cached;
    cached.valid = true;
    cached.constraints =
        zero_none(render_layout::resolve_sizes(document, context, id, cache.constraints));
    // The real modes were found equal at the top, so the 0 passed here does not stand for the
    // caller's mode.
    return layout_cache_matches(
        cached, zero_none(render_layout::resolve_sizes(document, context, id, constraints)), 0);
}

}  // namespace

// With a root set, any other item gets false. For the root itself, root_establishes spares the
// lookup; without that flag the root may have been given a context merely because none was handed
// down, so its element is asked. With no root, the element alone decides.
bool FormattingContext::established_by(const Document& document, RenderItemId id) const {
    if (root && !(*root == id)) return false;
    if (root && root_establishes) return true;
    return establishes_formatting_context(document, render_arena::get(document.render, id).element);
}

namespace render_layout {

// Counts an item as within itself. The climb ends at a parent that is missing or no longer live,
// and an item that is not live itself gives false.
bool item_within(const Document& document, RenderItemId item, RenderItemId ancestor) {
    for (std::optional<RenderItemId> at = item; at && render_arena::is_live(document.render, *at);
         at = render_arena::get(document.render, *at).parent) {
        if (*at == ancestor) return true;
    }
    return false;
}

void move_floats_within(Document& document, FormattingContext& fc, RenderItemId id, Point by) {
    if (!fc.has_floats()) return;
    // Every float is looked at; the look is paid from the pass's step
    // budget, as a placement's is.
    FloatPlacement looked;
    // Both lists are charged in full before anything moves. When their total exceeds the
    // allowance, the charge is still made but no float is moved, so the lists are never left half
    // shifted.
    looked.scanned = fc.left_floats.size() + fc.right_floats.size();
    looked.exhausted = looked.scanned > float_scan_allowance(document.render);
    charge_float_scans(document.render, looked);
    if (looked.exhausted) return;
    for (uint32_t side : {1u, 2u}) {
        std::vector<FloatBox>& list = side == 1 ? fc.left_floats : fc.right_floats;
        bool moved = false;
        for (FloatBox& f : list) {
            if (!item_within(document, f.item, id)) continue;
            f.box.x += by.x;
            f.box.y += by.y;
            moved = true;
        }
        // The context must drop what it derived from this side's boxes, or later placements would
        // work from the old positions. A side where nothing moved keeps it.
        if (moved) fc.forget_edges(side);
    }
}

namespace {

// A table cell's percentages of padding are of the width its table set for
// them; `w` when the cell is not inside a laid-out table.
[[gnu::always_inline]] inline float cell_percent_base(const Document& document, RenderItemId id,
                                                      float w) {
    // Climbs at most three parents. The first table met ends the search even when it has no base
    // yet: a missing table state or grid, or a base below 0, means unset and gives `w`.
    std::optional<RenderItemId> at = render_arena::get(document.render, id).parent;
    for (int32_t up = 0; up < 3 && at; ++up) {  // row, row group, table
        const RenderItem& r = render_arena::get(document.render, *at);
        if (r.box_kind == BoxKind::Table) {
            const bool set =
                r.table_state && r.table_state->grid && r.table_state->grid->cell_percent_base >= 0;
            return set ? r.table_state->grid->cell_percent_base : w;
        }
        at = r.parent;
    }
    return w;
}

// value_against, noting in `of_width` a length taken of the width.
[[gnu::always_inline]] inline float side_against(const CssLength& l, float w, bool& of_width) {
    // Fixed lengths return without touching `of_width`. Percentages and calc() set it even when
    // they come to 0, so the flag means that an edge may depend on the width, not that it does. It
    // is never cleared here, which lets one flag gather several sides.
    if (l.is_predefined) return 0;
    if (l.unit != css_unit::kPercent && l.unit != css_unit::kCalc) [[likely]]
        return l.value;
    of_width = true;
    return vireolay::css_length::relative_value_against(l, w);
}

// The paddings, and the left and right borders unless the table's collapsed
// borders set them; `of_width` notes a left or right padding taken of the
// width.
[[gnu::always_inline]] inline void resolve_padding_and_borders(RenderItem& item,
                                                               const ElementStyle& s, float w,
                                                               bool& of_width) {
    item.padding.left = side_against(s.padding_left, w, of_width);
    item.padding.right = side_against(s.padding_right, w, of_width);
    // Top and bottom paddings also take their percentages of the width, as CSS asks. They are not
    // noted in `of_width`, which speaks of the left and right sides alone.
    item.padding.top = vireolay::css_length::value_against(s.padding_top, w);
    item.padding.bottom = vireolay::css_length::value_against(s.padding_bottom, w);
    // With collapsed edges the side borders already on the item are kept; writing the style's
    // widths here would overwrite them.
    if (item.collapsed_edges) return;
    item.border.left = vireolay::css_length::value_against(s.border_left_width, w);
    item.border.right = vireolay::css_length::value_against(s.border_right_width, w);
}

}  // namespace

namespace {

// Whether the item's layout may be kept, its formatting context aside.
bool may_keep_layout(const Document& document, bool cache_enabled, RenderItemId id) {
    // Absolute and fixed items are never kept, nor are items marked no_cache.
    if (!cache_enabled) return false;
    if (render_arena::get(document.render, id).no_cache) return false;
    const Element& e = render_tree::element_of(document, id);
    return e.style->position != position_value::kAbsolute &&
           e.style->position != position_value::kFixed;
}

}  // namespace

// The same rule as `cacheable` in layout(), with `has_context` standing for a context handed down.
// The two must change together, or callers would expect a kept layout that layout() does not
// store.
bool is_cacheable(const Document& document, bool cache_enabled, RenderItemId id, bool has_context) {
    return may_keep_layout(document, cache_enabled, id) &&
           (!has_context || establishes_formatting_context(
                                document, render_arena::get(document.render, id).element));
}

// Gives the top margin that resolve_edges would store for the same `w`, without writing to the
// item. Keep the two alike, the 0 for table cells included.
float resolved_top_margin(const Document& document, RenderItemId id, float w) {
    const ElementStyle& s = render_tree::element_of(document, id).style;
    if (s.display == display_value::kTableCell) [[unlikely]]
        return 0.0f;
    return vireolay::css_length::value_against(s.margin_top, w);
}

// Must run before anything reads the item's edges for this width: layout() derives the content
// position from them, and percent_edges and its relatives rely on percent_side_edges matching the
// edges stored here.
void resolve_edges(Document& document, RenderItemId id, float w) {
    const ElementStyle& s = render_tree::element_of(document, id).style;
    RenderItem& item = render_arena::get(document.render, id);
    if (s.display == display_value::kTableCell) [[unlikely]] {
        // Margins do not apply to a cell (nor to rows, columns and their
        // groups, which the table places without them).
        // Its paddings' percentages are of its table's widths: it adds them
        // to the table's widths itself.
        item.margin = {};
        item.negative_top = item.negative_bottom = 0;
        bool of_width = false;
        resolve_padding_and_borders(item, s, cell_percent_base(document, id, w), of_width);
        // Cleared whatever the paddings were, so the percentage helpers below treat a cell as
        // having nothing to take off.
        item.percent_side_edges = false;
        return;
    }
    bool of_width = false;
    item.margin.left = side_against(s.margin_left, w, of_width);
    item.margin.right = side_against(s.margin_right, w, of_width);
    item.margin.top = vireolay::css_length::value_against(s.margin_top, w);
    item.margin.bottom = vireolay::css_length::value_against(s.margin_bottom, w);
    // Keeps just the negative part of a margin: -12 gives -12, while 8 gives 0.
    item.negative_top = std::min(0.0f, item.margin.top);
    item.negative_bottom = std::min(0.0f, item.margin.bottom);
    resolve_padding_and_borders(item, s, w, of_width);
    item.percent_side_edges = of_width;
}

namespace {

// The parts of the box's left and right margins and paddings that come of
// percentages of its base.
struct PercentParts {
    float margins = 0;
    float paddings = 0;
};

// The part of an edge resolved to `resolved` that comes of a percentage;
// a padding is never below 0.
[[gnu::always_inline]] inline float percent_part(const CssLength& l, float resolved,
                                                 bool padding = false) {
    // A plain percentage counts whole, while a calc() counts for what it gains over its value at
    // base 0. With calc(10% + 5px) of 200 the edge is 25, at 0 it is 5, so the part is 20. For a
    // padding the value at 0 is raised to 0 first: calc(10% - 30px) of 400 resolves to 10 and all
    // 10 count, not 40.
    if (l.is_predefined || (l.unit != css_unit::kPercent && l.unit != css_unit::kCalc)) return 0;
    // A percentage of 0 is 0; an expression keeps its lengths.
    if (l.unit == css_unit::kPercent) return resolved;
    const float at_zero = vireolay::css_length::value_against(l, 0);
    return resolved - (padding ? std::max(0.0f, at_zero) : at_zero);
}

[[gnu::always_inline]] inline PercentParts percent_parts(const ElementStyle& s,
                                                         const RenderItem& item) {
    // A cell has no margins, and its paddings are of its table's widths.
    if (s.display == display_value::kTableCell) [[unlikely]]
        return {};
    PercentParts out{percent_part(s.margin_left, item.margin.left) +
                         percent_part(s.margin_right, item.margin.right),
                     percent_part(s.padding_left, item.padding.left, true) +
                         percent_part(s.padding_right, item.padding.right, true)};
    // A part that is not finite is dropped to 0, so subtracting it cannot spoil an otherwise
    // usable size.
    if (!std::isfinite(out.margins)) out.margins = 0;
    if (!std::isfinite(out.paddings)) out.paddings = 0;
    return out;
}

}  // namespace

// Reads the edges as last resolved on the item, so resolve_edges must have run for the width in
// question. Borders are not counted; `paddings` adds the paddings to the margins.
float percent_edges(const Document& document, RenderItemId id, bool paddings) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (!item.percent_side_edges) [[likely]]
        return 0;
    const PercentParts parts = percent_parts(render_tree::element_of(document, id).style, item);
    return paddings ? parts.margins + parts.paddings : parts.margins;
}

// The margin and padding parts of one side together; as in percent_edges, borders are left out and
// the edges must already be resolved.
float percent_edges_of_side(const Document& document, RenderItemId id, bool left) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (!item.percent_side_edges) return 0;
    const ElementStyle& s = render_tree::element_of(document, id).style;
    if (s.display == display_value::kTableCell) return 0;
    const float sum = left ? percent_part(s.margin_left, item.margin.left) +
                                 percent_part(s.padding_left, item.padding.left, true)
                           : percent_part(s.margin_right, item.margin.right) +
                                 percent_part(s.padding_right, item.padding.right, true);
    return std::isfinite(sum) ? sum : 0.0f;
}

// Takes the percentage parts of the side margins and paddings out of an outer width, treating the
// preferred and the minimum width alike. Returns `outer` unchanged when there is nothing to take
// off.
LayoutResult without_percent_edges(const Document& document, RenderItemId id,
                                   const LayoutResult& outer) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (!item.percent_side_edges) [[likely]]
        return outer;
    const ElementStyle& s = render_tree::element_of(document, id).style;
    const PercentParts parts = percent_parts(s, item);
    if (parts.margins == 0 && parts.paddings == 0) return outer;
    const CssLength& width = s.layout_width;
    // True when a fixed declared width already includes the paddings. Removing a padding then
    // leaves the border box as wide as declared, so in general just the margins come off.
    const bool holds_paddings = s.box_sizing == 1 && !width.is_predefined &&
                                width.unit != css_unit::kPercent && width.unit != css_unit::kCalc;
    const auto without = [&](float w) {
        if (!holds_paddings) return w - parts.margins - parts.paddings;
        // Only where the paddings were wider than the width did they make
        // the border box.
        const float sides = item.margin.left + item.margin.right;
        const float edges =
            item.padding.left + item.padding.right + item.border.left + item.border.right;
        float box = w - sides;
        // The border box is no wider than its edges, so the paddings set its width. Take a width
        // of 100 and paddings of 10% on each side of 600: the edges are 120 and the box is 120;
        // without the paddings it is max(120 - 120, 100) = 100. Of 400 the edges are 80, the box
        // stays 100 and this step is skipped.
        if (box <= edges + kEps)
            box = std::max(edges - parts.paddings, vireolay::css_length::value_against(width, 0));
        return box + sides - parts.margins;
    };
    return {without(outer.preferred), without(outer.minimum)};
}

// Form for a single width: it is passed as both results and either would do.
float without_percent_edges(const Document& document, RenderItemId id, float outer) {
    return without_percent_edges(document, id, LayoutResult{outer, outer}).preferred;
}

// Left wins over right and top over bottom when both are given; right and bottom push the other
// way, hence the minus. Items that are not relatively positioned get no offset.
Point relative_offset(const ElementStyle& s, float bw, float bh) {
    if (s.position != position_value::kRelative) return {};
    float dx = 0, dy = 0;
    if (!s.left.is_predefined) {
        dx = vireolay::css_length::value_against(s.left, bw);
    } else if (!s.right.is_predefined) {
        dx = -vireolay::css_length::value_against(s.right, bw);
    }
    // Against a height that depends on the content (below 0) a percentage
    // counts as auto.
    const auto usable = [bh](const CssLength& l) {
        return !l.is_predefined &&
               (bh >= 0 || (l.unit != css_unit::kPercent && l.unit != css_unit::kCalc));
    };
    // An unusable top lets bottom take over. With top 10%, bottom 5px and a height base of -1, the
    // top is passed over and the offset is -5.
    if (usable(s.top)) {
        dy = vireolay::css_length::value_against(s.top, bh);
    } else if (usable(s.bottom)) {
        dy = -vireolay::css_length::value_against(s.bottom, bh);
    }
    return {dx, dy};
}

// Sums the relative offsets of `from` and the inline elements around it, ending at the first
// element that is not inline, whose own offset is not added. The same base sizes serve for the
// whole chain.
Point inline_ancestors_offset(const Document& document, ElementId from, float bw, float bh) {
    Point sum;
    std::optional<ElementId> at = from;
    while (at) {
        const Element& e = document.at(*at);
        if (e.style->display != display_value::kInline) break;
        const Point p = relative_offset(e.style, bw, bh);
        sum.x += p.x;
        sum.y += p.y;
        at = e.parent;
    }
    return sum;
}

// The element's own offset plus that of the inline elements directly around it, which carry their
// content along when they are shifted.
Point offsets_in_flow(const Document& document, const Element& e, float bw, float bh) {
    Point by = relative_offset(e.style, bw, bh);
    if (e.parent) {
        const Point around = inline_ancestors_offset(document, *e.parent, bw, bh);
        by.x += around.x;
        by.y += around.y;
    }
    return by;
}

// Adds to the position, so a second call without a new layout in between would shift the item
// twice. The vertical part is also recorded in relative_dy, replacing the previous one.
void apply_relative_offset(Document& document, RenderItemId id, float bw, float bh) {
    const Point d = relative_offset(render_tree::element_of(document, id).style, bw, bh);
    RenderItem& item = render_arena::get(document.render, id);
    item.pos.x += d.x;
    item.pos.y += d.y;
    item.relative_dy = d.y;
}

namespace {

// Moves the floats still placed in `fc` by their recorded offsets, each
// once, by the latest entry of a float placed again.
[[gnu::noinline]] void give_float_offsets(Document& document, const FormattingContext& fc) {
    std::unordered_map<uint32_t, Point> by;
    // Assignment rather than insertion lets a later entry replace an earlier one for the same
    // float. Floats recorded here but absent from both lists are not moved.
    for (const auto& [item, offset] : fc.float_offsets) by[item.index] = offset;
    for (const std::vector<FloatBox>* list : {&fc.left_floats, &fc.right_floats}) {
        for (const FloatBox& f : *list) {
            const auto found = by.find(f.item.index);
            if (found == by.end()) continue;
            RenderItem& moved = render_arena::get(document.render, f.item);
            moved.pos.x += found->second.x;
            moved.pos.y += found->second.y;
        }
    }
}

}  // namespace

// Tries the cache first, then pays one step, resolves the edges, places the content box, lays out
// the content by box kind and stores the result. The origin is the corner of the margin box; the
// item's pos is that of its content box. An empty result can also mean that the pass was stopped.
LayoutResult layout(Document& document, Point origin, const LayoutContext& context, RenderItemId id,
                    const LayoutConstraints& constraints, FormattingContext* fc, uint8_t mode) {
    RenderTree& tree = document.render;
    // Laying out neither frees nor moves render items: this stays good.
    RenderItem& item = render_arena::get(tree, id);
    // Whether the item lays out in a formatting context of its own; only such
    // an item's layout is kept when a context is handed down.
    const bool own = fc == nullptr || establishes_formatting_context(document, item.element);
    const bool cacheable = own && may_keep_layout(document, context.cache_enabled, id);
    {
        // An item last stored under another generation loses both measure entries, whether or not
        // it is cacheable. Its own generation is brought up to date below only when its layout is
        // stored.
        const bool generation_moved = item.layout_generation != tree.layout_generation;
        if (generation_moved) {
            item.measure_cache[0].valid = false;
            item.measure_cache[1].valid = false;
        }
        if (cacheable) {
            if (generation_moved || item.needs_layout) {
                count(tree.cache_misses);
            } else if (layout_cache_matches(item.layout_cache, constraints, mode) ||
                       shortcut_applies(document, context, id, constraints, mode)) {
                RenderItem& hit = item;
                // The whole box is restored, since pos and edges may have changed after the layout
                // was stored. A relative offset added later is not part of it, so a caller applies
                // it after a hit just as after a fresh layout.
                hit.pos = hit.cached_box.pos;
                hit.size = hit.cached_box.size;
                hit.margin = hit.cached_box.margin;
                hit.padding = hit.cached_box.padding;
                hit.border = hit.cached_box.border;
                hit.negative_top = hit.cached_box.negative_top;
                hit.negative_bottom = hit.cached_box.negative_bottom;
                // The kept position belongs to the origin it was laid out at. For another origin
                // it is rebuilt from the restored edges; the descendants are not visited.
                if (std::fabs(origin.x - hit.cached_origin.x) >= kEps ||
                    std::fabs(origin.y - hit.cached_origin.y) >= kEps) {
                    hit.pos = {origin.x + hit.margin.left + hit.padding.left + hit.border.left,
                               origin.y + hit.margin.top + hit.padding.top + hit.border.top};
                }
                count(tree.cache_hits);
                if (!context.verify_cache) return hit.layout_cache.result;
                // Copied before the call below, which writes to this same item and its cache
                // entry.
                const LayoutResult cached = hit.layout_cache.result;
                const Point cached_pos = hit.pos;
                const Size cached_size = hit.size;
                // Forces the nested call past the cache, which also keeps it from recursing again.
                // A verified hit therefore counts as one hit and one miss.
                hit.needs_layout = true;
                const LayoutResult fresh =
                    layout(document, origin, context, id, constraints, fc, mode);
                const RenderItem& again = item;
                const auto near = [](float a, float b) { return std::fabs(a - b) < kEps; };
                // Written as a negated "all near" so that a NaN on either side counts as a
                // mismatch.
                if (!(near(fresh.preferred, cached.preferred) &&
                      near(fresh.minimum, cached.minimum) && near(again.pos.x, cached_pos.x) &&
                      near(again.pos.y, cached_pos.y) &&
                      near(again.size.width, cached_size.width) &&
                      near(again.size.height, cached_size.height))) {
                    count(tree.cache_mismatches);
                }
                return fresh;
            } else {
                count(tree.cache_misses);
            }
        }
    }
    // Once stopped, each further call that reaches this point returns an empty result without
    // touching the item's box. Cache hits are answered above, so they still work.
    if (tree.layout_stopped) return {};
    // `before` is the number of steps already taken. With a limit of 10, the values 0 to 9 go on
    // and 10 stops, which makes exactly ten steps.
    const uint64_t before = tree.step_count++;
    // A limit of 0 wraps to the largest value and never stops the pass; a
    // cancel is looked for every kCancelCheckSteps steps.
    if (before > tree.step_limit - 1 || (before % kCancelCheckSteps == 0 && work_cancelled())) {
        tree.layout_stopped = true;
        return {};
    }

    // The content may have changed since the last answer, so shortcut_applies has to walk the
    // subtree again.
    item.size_independent = -1;
    resolve_edges(document, id, edge_base(constraints));
    RenderItem& it = item;
    it.size = {0, 0};
    it.pos = {origin.x + it.margin.left + it.padding.left + it.border.left,
              origin.y + it.margin.top + it.padding.top + it.border.top};
    // A copy and not a reference: the content's layout may move the item, and both the undoing of
    // the context's origin and the float correction below need the position from before.
    const Point shift = it.pos;

    // The box's content in the context `used`; a table keeps the one handed
    // down.
    const auto content = [&](FormattingContext& used) {
        switch (it.box_kind) {
            case BoxKind::Block:
            case BoxKind::BlockChildren:
            case BoxKind::InlineContent:
            case BoxKind::Flex:
            case BoxKind::Grid:
                return render_layout::layout_block(document, origin, context, id, constraints, used,
                                                   mode);
            case BoxKind::Replaced:
                return layout_replaced(document, origin, context, id, constraints);
            case BoxKind::Table:
                // A table receives `fc` itself, which is null when the caller has no context, and
                // not the context chosen below.
                return layout_table(document, origin, context, id, constraints, fc);
            default:
                return LayoutResult{};
        }
    };
    LayoutResult result;
    if (!own) {
        // Inside the content, the context's origin is moved to this item's content box. It must be
        // taken back by the same amount, so no return may be added between the two steps, or
        // everything laid out later in the context would be displaced.
        fc->origin_x += shift.x;
        fc->origin_y += shift.y;
        result = content(*fc);
        fc->origin_x -= shift.x;
        fc->origin_y -= shift.y;
    } else {
        FormattingContext fresh;
        fresh.root = id;
        // When a context was handed down, reaching this branch proves that the item establishes
        // its own. With none handed down that is not known, and established_by has to ask.
        fresh.root_establishes = fc != nullptr;
        result = content(fresh);
        // Left and right floats alike keep their relative offsets.
        if (!fresh.float_offsets.empty()) give_float_offsets(document, fresh);
    }

    RenderItem& done = item;
    // A top margin that collapsed with the first child's moved the box after
    // the floats inside it were placed.
    if (!own && done.pos.y != shift.y && fc->has_floats())
        render_layout::move_floats_within(document, *fc, id, {0, done.pos.y - shift.y});
    done.needs_layout = false;
    if (cacheable) {
        done.layout_generation = tree.layout_generation;
        done.layout_cache.constraints = constraints;
        done.layout_cache.result = result;
        done.layout_cache.margin_box_height = done.margin_box_height();
        done.layout_cache.mode = mode;
        done.layout_cache.valid = true;
        // Taken before the caller adds any relative offset, so that a later hit restores the
        // position as laid out.
        done.cached_box = {done.pos,    done.size,         done.margin,         done.padding,
                           done.border, done.negative_top, done.negative_bottom};
        done.cached_origin = origin;
    } else {
        // Drops an entry left from an earlier call, whose result would no longer describe the box
        // now on the item.
        done.layout_cache.valid = false;
    }
    return result;
}

}  // namespace render_layout
}  // namespace vireolay
