// Measuring children through the layout and measuring caches, and the
// minimum width of breakable text from its text runs alone.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vireolay/base/invariant.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;

void count_hit(Document& document) {
    uint64_t& hits = document.render.cache_hits;
    // The counter stops the program's run here at its largest value instead of wrapping round to
    // 0.
    if (hits == std::numeric_limits<uint64_t>::max())
        invariant_failed("render_layout::measure: counter overflow");
    ++hits;
}

}  // namespace

namespace render_layout {

// Answers from a cached entry when one fits; otherwise it lays the item out at the origin and
// stores the outcome. A hit leaves the item's geometry as it was, while a miss overwrites it, so
// callers cannot rely on the item's box afterwards. `margin_box_height` may be null.
LayoutResult measure(Document& document, const LayoutContext& context, RenderItemId id,
                     const LayoutConstraints& constraints, FormattingContext* fc,
                     float* margin_box_height) {
    const bool cacheable = is_cacheable(document, context.cache_enabled, id, false);
    {
        const RenderItem& item = render_arena::get(document.render, id);
        // Entries count only while the item is unchanged and of the current generation, which the
        // layout pass raises when the viewport changes. `verify_cache` bars reading only: the
        // fresh result is still stored below.
        if (cacheable && !item.needs_layout &&
            item.layout_generation == document.render.layout_generation && !context.verify_cache) {
            for (const LayoutCacheEntry* entry :
                 {&item.layout_cache, &item.measure_cache[0], &item.measure_cache[1]}) {
                if (!layout_cache_matches(*entry, constraints, 0)) continue;
                if (margin_box_height != nullptr) *margin_box_height = entry->margin_box_height;
                const LayoutResult result = entry->result;
                count_hit(document);
                return result;
            }
        }
    }
    const LayoutResult result = layout(document, {0, 0}, context, id, constraints, fc, 0);
    // Read after the layout, since the height comes from the box that it has just left in the
    // item.
    RenderItem& item = render_arena::get(document.render, id);
    const float height = item.margin_box_height();
    if (margin_box_height != nullptr) *margin_box_height = height;
    if (cacheable) {
        LayoutCacheEntry& entry = item.measure_cache[item.measure_cache_next];
        entry.constraints = constraints;
        entry.result = result;
        entry.margin_box_height = height;
        entry.mode = 0;
        entry.valid = true;
        // Flipping between 0 and 1 lets results for two different constraints stay side by side; a
        // third replaces the older of them.
        item.measure_cache_next ^= 1;
    }
    return result;
}

// Takes the widest text run plus the box's edges as the answer, without laying the box out. Each
// condition it cannot account for falls back to `full`, even after some children have been
// measured.
LayoutResult measure_with_text_shortcut(Document& document, const LayoutContext& context,
                                        RenderItemId id, const LayoutConstraints& constraints,
                                        FormattingContext* fc) {
    const auto full = [&] { return measure(document, context, id, constraints, fc, nullptr); };
    if ((constraints.flags & layout_flags::kMeasuring) == 0) return full();
    const ElementStyle& s = render_tree::element_of(document, id).style;
    if (!s.layout_width.is_predefined || !s.min_width.is_predefined || !s.max_width.is_predefined)
        return full();
    if ((s.contain & (contain_bits::kSize | contain_bits::kInlineSize)) != 0) return full();
    if (s.list_style_type != 0 && s.list_style_position == 0) return full();
    if (css_length::fixed_value(s.text_indent) != 0) return full();
    if (render_arena::get(document.render, id).children.empty()) return full();
    // Must come before the edges are summed at the end, because it sets the margins, paddings and
    // borders read there.
    resolve_edges(document, id, edge_base(constraints));
    const LayoutConstraints sizes = resolve_sizes(document, context, id, constraints);
    // Given real room, several runs could share a line, and the widest one alone would be too
    // small.
    if (sizes.content_width.value > kEps) return full();

    float w = 0;
    const std::vector<RenderItemId> children = render_arena::get(document.render, id).children;
    for (const RenderItemId c : children) {
        const Element& ce = render_tree::element_of(document, c);
        if (ce.kind != ElementKind::Text && ce.kind != ElementKind::Space) return full();
        const ElementStyle& cs = ce.style;
        const bool breaks_anywhere =
            cs.word_break == 1 || cs.word_break == 3 || cs.overflow_wrap == 2;
        if (!breaks_anywhere || cs.white_space == 1 || cs.white_space == 2) return full();
        // Skipped before the run lookup, so such a space adds no width and needs no run.
        if (ce.kind == ElementKind::Space && (cs.white_space == 0 || cs.white_space == 3)) continue;
        const DocumentContainer* container = context.container();
        const uint64_t run =
            element_text_run(document, render_arena::get(document.render, c).element, container);
        if (run == 0 || container->ops->text_run_width == nullptr) return full();
        // The maximum, not the sum: with no room, each run stands on a line of its own.
        w = std::max(w, container->ops->text_run_width(container->self, run));
    }
    const RenderItem& item = render_arena::get(document.render, id);
    const float edges = item.margin.left + item.margin.right + item.padding.left +
                        item.padding.right + item.border.left + item.border.right;
    const bool visible =
        s.overflow == overflow_value::kVisible || s.overflow == overflow_value::kClip;
    // With runs of 12 and 20 and edges of 10 this gives {30, 30}, or {30, 10} when overflow is
    // neither visible nor clip.
    return {w + edges, visible ? w + edges : edges};
}

}  // namespace render_layout
}  // namespace vireolay
