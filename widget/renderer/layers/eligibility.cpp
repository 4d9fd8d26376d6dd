/*
 * Decides from the laid-out document whether a node may be drawn as a layer of its own, which clip
 * goes with it and what is painted over it. The geometric questions start at the element's first
 * box and climb the parent links; when the document, element or live box is missing they give the
 * refusing answer. Two caches belong to the caller: the verdicts per node, and the clipped paint
 * boxes, which are rebuilt when the page's paint order key changes.
 */
#include "widget/renderer/layers/eligibility.h"

#include <algorithm>

#include "platform/system/fatal.h"

namespace layers {
namespace {

// The parent of a live box; a link to a stale box is a broken invariant.
std::optional<BoxRef> live_parent(const LayoutView& view, BoxRef box) {
    const auto parent = view.parent_link(box);
    if (parent && !view.box_live(*parent)) platform::fatal_stop("layers: a live render item");
    return parent;
}

std::optional<BoxRef> live_first_box(const LayoutView& view, uint32_t element) {
    const auto box = view.first_box(element);
    if (!box || !view.box_live(*box)) return std::nullopt;
    return box;
}

Rect padding_box(const LayoutView& view, uint32_t element, const ElementFacts& f) {
    const Rect r = view.element_rect(element);
    return Rect{r.x + f.border_left, r.y + f.border_top, r.width - f.border_left - f.border_right,
                r.height - f.border_top - f.border_bottom};
}

// Two missing keys do not match, so a page without a key has its boxes rebuilt on each query.
bool same_key(const std::optional<std::array<uint64_t, 3>>& a,
              const std::optional<std::array<uint64_t, 3>>& b) {
    return a && b && *a == *b;
}

// Keeps one entry in paint_boxes for each entry of page.paint_order, at the same index;
// overlap_query relies on that pairing to turn an index back into a box.
void refresh(const LayoutView& view, const PageState& page, OverlapCache& cache) {
    if (same_key(cache.paint_boxes_key, page.paint_order_key)) return;
    cache.paint_boxes.clear();
    cache.paint_box_index.clear();
    for (uint32_t k = 0; k < page.paint_order.size(); ++k) {
        const BoxRef box = page.paint_order[k];
        if (!view.box_live(box)) {
            // The placeholder keeps later indexes aligned, and its hidden flag makes the query
            // pass over it.
            cache.paint_boxes.push_back({Rect{}, 1});
            continue;
        }
        const uint32_t element = view.box_element(box);
        const ElementFacts own = view.facts(element);
        Rect r = view.element_rect(element);
        uint8_t position = own.position;
        BoxRef current = box;
        // Cuts the rectangle at each clipping ancestor. The climb ends at a fixed box, when
        // nothing is left, or below the root, whose own clip is not applied. A box spanning 0 to
        // 150 inside a padding box spanning 0 to 100 keeps 0 to 100.
        while (position != kPositionFixed && r.width > 0 && r.height > 0) {
            const auto parent = live_parent(view, current);
            if (!parent || !view.parent_link(*parent)) break;
            const uint32_t parent_element = view.box_element(*parent);
            const ElementFacts facts = view.facts(parent_element);
            if (facts.clips_overflow) r = intersect(r, padding_box(view, parent_element, facts));
            // The next turn tests the ancestor's position, so a fixed ancestor still clips its
            // content but ends the climb.
            position = facts.position;
            current = *parent;
        }
        uint8_t hidden = own.kind == kWhiteSpaceTextKind || own.visibility != 0 ? 1 : 0;
        if (!hidden) {
            // Opacity is read from the box up to the root, because a fully transparent ancestor
            // hides its whole subtree.
            for (std::optional<BoxRef> at = box; at; at = live_parent(view, *at)) {
                if (view.facts(view.box_element(*at)).opacity <= 0) {
                    hidden = 1;
                    break;
                }
            }
        }
        cache.paint_boxes.push_back({r, hidden});
        cache.paint_box_index.try_emplace(box, k);
    }
    cache.paint_boxes_key = page.paint_order_key;
}

}  // namespace

bool is_compositable_property(std::string_view name) {
    return name == "scale" || name == "rotate" || name == "opacity" || name == "translate" ||
           name == "transform";
}

// An index past the last word counts as unmarked, so an empty set marks nothing. Index 70 reads
// bit 6 of word 1.
bool is_marked(const document::BitSet& set, uint32_t index) {
    const size_t word = index / 64;
    return word < set.words.size() && (set.words[word] >> (index % 64) & 1) != 0;
}

document::BitSet element_bits(const LayoutView& view, const std::vector<int64_t>& node_ids) {
    document::BitSet set;
    if (!view.has_document()) return set;
    // Rounds up to whole words: 130 elements need (130 + 63) / 64 = 3.
    set.words.assign((static_cast<size_t>(view.element_count()) + 63) / 64, 0);
    for (const int64_t id : node_ids)
        if (const auto element = view.element_of_node(id)) set.insert(*element);
    return set;
}

// Without a marked set, a single ancestor that creates an effect group refuses the node; with one,
// the marked ancestors are let through. The rectangle returned is not cut by any clip.
std::optional<Rect> eligible_rect(const LayoutView& view, int64_t node_id,
                                  const document::BitSet* marked) {
    if (!view.has_document()) return std::nullopt;
    const auto element = view.element_of_node(node_id);
    if (!element) return std::nullopt;
    const auto box = live_first_box(view, *element);
    if (!box) return std::nullopt;
    if (view.skip_paint(*box)) return std::nullopt;
    const ElementFacts box_facts = view.facts(view.box_element(*box));
    if (box_facts.display == kDisplayNone || box_facts.visibility != 0) return std::nullopt;
    const ElementFacts facts = view.facts(*element);
    if (facts.display == kDisplayInline || facts.display == kDisplayInlineText) return std::nullopt;
    if (facts.has_filter || facts.has_backdrop_filter) return std::nullopt;
    for (auto at = live_parent(view, *box); at; at = live_parent(view, *at)) {
        const uint32_t ancestor = view.box_element(*at);
        if (!view.facts(ancestor).creates_effect_group) continue;
        if (marked == nullptr || !is_marked(*marked, ancestor)) return std::nullopt;
    }
    const Rect r = view.element_rect(*element);
    // Written as a negation so that NaN sizes are refused too. The area must stay below the limit:
    // 2000 by 1000 is refused, 1999 by 1000 passes.
    if (!(r.width > 0 && r.height > 0 &&
          static_cast<double>(r.width) * r.height < kMaxEligibleArea))
        return std::nullopt;
    return r;
}

// Takes the innermost clipping ancestor as the clip, then checks that each outer one would cut
// nothing more from it. Success with tag 0 means that no clip was found, and rect and radii are
// left untouched. After false the outputs may hold the inner clip and must be ignored, as
// node_clip does.
bool element_clip(const LayoutView& view, uint32_t element, uint8_t& tag, Rect& rect,
                  std::array<float, 8>& radii) {
    tag = 0;
    const auto box = live_first_box(view, element);
    if (!box) return false;
    for (auto at = view.parent_link(*box); at; at = view.parent_link(*at)) {
        if (!view.box_live(*at)) return true;
        const uint32_t ancestor = view.box_element(*at);
        const ElementFacts f = view.facts(ancestor);
        if (!f.clips_overflow) continue;
        const Rect padding = padding_box(view, ancestor, f);
        if (tag == 0) {
            rect = padding;
            const float widths[8] = {f.border_left, f.border_top,   f.border_right,
                                     f.border_top,  f.border_right, f.border_bottom,
                                     f.border_left, f.border_bottom};
            // Each outer radius shrinks by the border beside it, in horizontal and vertical pairs
            // per corner: with a border of 4, a radius of 10 gives 6 and a radius of 3 gives 0.
            for (size_t i = 0; i < 8; ++i) radii[i] = std::max(0.0f, f.radii[i] - widths[i]);
            tag = 1;
            continue;
        }
        // The largest radius insets the outer box on all sides, which is stricter than following
        // the curve. A 100 by 100 box at the origin with radius 8 accepts an inner clip only
        // between 8 and 92 on both axes.
        const float r = *std::max_element(f.radii.begin(), f.radii.end());
        const bool inside = rect.x >= padding.x + r && rect.y >= padding.y + r &&
                            rect.x + rect.width <= padding.x + padding.width - r &&
                            rect.y + rect.height <= padding.y + padding.height - r;
        if (!inside) return false;
    }
    return true;
}

ClipAnswer node_clip(const LayoutView& view, int64_t node_id) {
    ClipAnswer answer;
    answer.tag = 2;
    if (!view.has_document()) return answer;
    const auto element = view.element_of_node(node_id);
    if (!element) return answer;
    ClipAnswer found;
    if (!element_clip(view, *element, found.tag, found.rect, found.radii)) return answer;
    return found;
}

bool accepts_colour_animation(const LayoutView& view, int64_t node_id) {
    if (!view.has_document()) return false;
    const auto element = view.element_of_node(node_id);
    if (!element) return false;
    const ElementFacts facts = view.facts(*element);
    if (facts.kind >= kFirstNonElementKind) return false;
    if (!view.no_child_declares(*element)) return false;
    static constexpr std::string_view kControls[] = {"button",   "fieldset", "input",   "meter",
                                                     "progress", "select",   "textarea"};
    if (std::find(std::begin(kControls), std::end(kControls), facts.tag) != std::end(kControls))
        return false;
    // Searches the element and its whole subtree, since a backdrop filter further down could draw
    // from the colour being animated.
    std::vector<uint32_t> stack{*element};
    while (!stack.empty()) {
        const uint32_t at = stack.back();
        stack.pop_back();
        if (view.facts(at).has_backdrop_filter) return false;
        for (const uint32_t child : view.child_elements(at)) stack.push_back(child);
    }
    return true;
}

// A node that does not animate never blocks. An animating one blocks unless background-color is
// its sole property and the element accepts it, so background-color together with opacity blocks.
// The cache is keyed by node id alone and must not outlive the animations and layout it was filled
// from.
bool ancestor_blocks(const LayoutView& view, const void* animations,
                     AnimatedProperties animated_properties, const std::set<int64_t>& animating,
                     std::unordered_map<int64_t, uint8_t>& cache, int64_t node_id) {
    if (!animating.contains(node_id)) return false;
    // The cache holds 1 for an accepted node and 0 for a blocking one, the inverse of the returned
    // value.
    if (const auto it = cache.find(node_id); it != cache.end()) return it->second == 0;
    cache[node_id] = 0;
    const std::vector<std::string> properties = animated_properties(animations, node_id);
    const bool verdict = properties.size() == 1 && properties[0] == "background-color" &&
                         accepts_colour_animation(view, node_id);
    cache[node_id] = verdict ? 1 : 0;
    return !verdict;
}

int32_t overlap_query(const LayoutView& view, const PageState& page, OverlapCache& cache,
                      std::optional<uint32_t> element, const Rect& rect,
                      const document::BitSet& excluded, std::vector<int64_t>* out, uint32_t limit) {
    const int32_t unanswerable = out == nullptr ? 1 : -1;
    if (!view.has_document()) return unanswerable;
    refresh(view, page, cache);
    if (!element) return unanswerable;
    const auto first = live_first_box(view, *element);
    if (!first || cache.paint_box_index.empty()) return unanswerable;
    const auto found = cache.paint_box_index.find(*first);
    if (found == cache.paint_box_index.end()) return unanswerable;
    const size_t end = std::min(cache.paint_boxes.size(), page.paint_order.size());
    for (size_t j = found->second + 1; j < end; ++j) {
        const PaintBoxEntry& e = cache.paint_boxes[j];
        if (e.hidden || !(e.rect.width > 0) || !(e.rect.height > 0)) continue;
        // The comparisons are strict, so boxes that merely share an edge do not meet.
        if (!(rect.x < e.rect.x + e.rect.width && e.rect.x < rect.x + rect.width &&
              rect.y < e.rect.y + e.rect.height && e.rect.y < rect.y + rect.height))
            continue;
        const BoxRef covering = page.paint_order[j];
        bool inside = false;
        // Climbing from the covering box passes over the element's own content and the whole
        // subtree of each excluded element.
        for (std::optional<BoxRef> at = covering; at; at = live_parent(view, *at)) {
            if (*at == *first || is_marked(excluded, view.box_element(*at))) {
                inside = true;
                break;
            }
        }
        if (inside) continue;
        if (out == nullptr) return 1;
        const int64_t id = view.nearest_node_id(view.box_element(covering));
        if (id == 0) return -1;
        // Ids the caller already put in `out` count towards the limit. With a limit of 2 and two
        // ids held, a repeat passes, while a third id gives -1 and leaves the two in place.
        if (std::find(out->begin(), out->end(), id) != out->end()) continue;
        if (out->size() >= limit) return -1;
        out->push_back(id);
    }
    if (out == nullptr) return 0;
    return out->empty() ? 0 : 1;
}

}  // namespace layers
