// The invalidation walk over the render items: an element whose style or
// content changed joins the document's set of changed elements, and the
// layout caches of its render items and of their containing items are
// dropped. With the caches on, the walk stops at a size-contained
// formatting root whose cache is usable and queues that root for relayout
// instead. It lives beside the document so that the style computation,
// below the render tree, can invalidate as it restyles.
#include "vireolay/render_tree/render_tree.h"

#include <vector>

namespace vireolay {

bool is_flex_or_grid(uint32_t d) {
    using namespace display_value;
    return d == kFlex || d == kInlineFlex || d == kGrid || d == kInlineGrid;
}

bool is_replaced(const Element& e) {
    return e.kind == ElementKind::Image || e.kind == ElementKind::Svg;
}

bool establishes_formatting_context(const Document& document, ElementId element) {
    using namespace display_value;
    const Element& e = document.at(element);
    const ElementStyle& s = e.style;
    const uint32_t d = s.display;
    if (d == kFlowRoot || d == kInlineBlock || d == kTableCaption || d == kTableCell ||
        is_flex_or_grid(d))
        return true;
    if (!e.parent) return true;
    if (s.float_side != 0) return true;
    if (s.position == position_value::kAbsolute || s.position == position_value::kFixed)
        return true;
    if (s.overflow != overflow_value::kVisible && s.overflow != overflow_value::kClip) return true;
    if ((s.contain & (contain_bits::kLayout | contain_bits::kPaint)) != 0) return true;
    if (d != kBlock) return false;
    // The box's parent is the nearest ancestor that makes a box.
    const Element* box_parent = &document.at(*e.parent);
    uint32_t parent_display = box_parent->style->display;
    while (parent_display == kContents && box_parent->parent) {
        box_parent = &document.at(*box_parent->parent);
        parent_display = box_parent->style->display;
    }
    return parent_display != kContents && is_flex_or_grid(parent_display);
}

void element_changed(Document& document, bool cache_enabled, ElementId element) {
    document.render.changed_elements.insert(element);
    std::vector<RenderItemId> live;
    for (const RenderItemId id : document.at(element).render_items) {
        if (render_arena::is_live(document.render, id)) live.push_back(id);
    }
    for (const RenderItemId id : live) mark_needs_layout(document, cache_enabled, id);
}

void mark_needs_layout(Document& document, bool cache_enabled, RenderItemId start) {
    RenderTree& tree = document.render;
    render_arena::get(tree, start);
    RenderItemId c = start;
    for (;;) {
        RenderItem& item = render_arena::get(tree, c);
        if (!(c == start) && cache_enabled) {
            const Element& e = document.at(item.element);
            const bool candidate =
                (e.style->contain & contain_bits::kSize) != 0 && !item.no_cache &&
                establishes_formatting_context(document, item.element) && !is_replaced(e) &&
                e.style->position != position_value::kAbsolute &&
                e.style->position != position_value::kFixed;
            if (candidate) {
                const bool queued_already = item.needs_layout && item.queued;
                const bool usable = !item.needs_layout && item.layout_cache.valid &&
                                    item.layout_generation == tree.layout_generation;
                if (queued_already || usable) {
                    const bool was_queued = item.queued;
                    item.needs_layout = true;
                    item.queued = true;
                    item.measure_cache[0].valid = false;
                    item.measure_cache[1].valid = false;
                    if (!was_queued) tree.relayout_queue.push_back(c);
                    return;
                }
            }
        }
        if (!item.needs_layout) tree.marked_items.push_back(c);
        item.needs_layout = true;
        item.layout_cache.valid = false;
        item.measure_cache[0].valid = false;
        item.measure_cache[1].valid = false;
        if (!item.parent || !render_arena::is_live(tree, *item.parent)) return;
        c = *item.parent;
    }
}

}  // namespace vireolay
