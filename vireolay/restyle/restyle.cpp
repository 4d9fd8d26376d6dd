/*
 * Brings computed styles up to date after a pseudo-state or media change by replaying rules
 * already recorded on the elements. The state path walks down from a given element, compares its
 * recorded rules with what they match now, and on a difference reports the old boxes, reapplies
 * the rules and recomputes the styles, in that order. The media path starts at the root and ends
 * by building the render tree again.
 */
#include "vireolay/restyle/restyle.h"

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/computed/computed.h"
#include "vireolay/media_query/media_query.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::restyle {
namespace {

// Without a container, or with one that lacks this hook, the features already stored on the
// document are evaluated again.
MediaFeatures media_features_of(const Document& document, const DocumentContainer* c) {
    if (c != nullptr && c->ops != nullptr && c->ops->media_features != nullptr)
        return c->ops->media_features(c->self);
    return document.media;
}

}  // namespace

bool match_state_changed(Document& document, const PatchOptions& options, ElementId element) {
    if (!is_element_box(document.at(element).kind)) return false;
    const cascade::MatchContext context = cascade::match_context(document, options);
    for (const MatchedRule& entry : document.at(element).matched_rules) {
        // Skipped whatever `applied` says, so a query that stopped holding does not count as a
        // state change.
        if (!stylesheet::in_matching_media(*entry.rule)) continue;
        const cascade::MatchFlags r = cascade::matches(context, element, *entry.rule, true);
        if ((r & (cascade::kBefore | cascade::kAfter)) != 0) continue;
        // Only the exact value kMatched counts as gained and only 0 as lost. A recorded `#b:hover`
        // with applied 0 gives kMatched once hover is set, so the answer is true.
        if ((r == cascade::kMatched && entry.applied == 0) || (r == 0 && entry.applied != 0))
            return true;
    }
    return false;
}

std::optional<std::vector<Rect>> fragment_rects(const Document& document, RenderItemId id) {
    const RenderItem& item = render_arena::get(document.render, id);
    if (item.box_kind == BoxKind::Inline) return item.line_fragments;
    if (item.box_kind != BoxKind::TableRow) return std::nullopt;
    std::vector<Rect> cells;
    for (const RenderItemId child : item.children) {
        const RenderItem& cell = render_arena::get(document.render, child);
        // A row without table cells gives an empty list, not nullopt, and the report then emits
        // nothing for it.
        if (document.at(cell.element).style->display == display_value::kTableCell)
            cells.push_back(cell.border_box());
    }
    return cells;
}

void report_element_boxes(const Document& document, const DocumentContainer* container,
                          ElementId element, void* damage_context, DamageCallback damage) {
    std::vector<ElementId> nodes{element};
    nodes.insert(nodes.end(), document.at(element).children.begin(),
                 document.at(element).children.end());
    for (const ElementId node : nodes) {
        for (const RenderItemId id : document.at(node).render_items) {
            // An element may still list an item that is gone, so liveness is tested before the
            // lookup.
            if (!render_arena::is_live(document.render, id)) continue;
            const RenderItem& item = render_arena::get(document.render, id);
            const Rect placed = render_tree::document_rect(document, id, container);
            if (const std::optional<std::vector<Rect>> fragments = fragment_rects(document, id)) {
                const float scroll_x = item.scroll ? item.scroll->scroll_x : 0.0f;
                const float scroll_y = item.scroll ? item.scroll->scroll_y : 0.0f;
                // A fragment at x 10, in an item scrolled by 4 and placed at 100, is reported at
                // 10 - 4 + 100 = 106.
                for (const Rect& f : *fragments) {
                    damage(damage_context, f.x - scroll_x + placed.x, f.y - scroll_y + placed.y,
                           f.width, f.height);
                }
                continue;
            }
            // The border box, placed where the content box is.
            const Rect box = item.border_box();
            // With pos.x 12 and 2 of left padding, box.x is 10; a placed.x of 112 then gives 110.
            damage(damage_context, placed.x + (box.x - item.pos.x), placed.y + (box.y - item.pos.y),
                   box.width, box.height);
        }
    }
}

bool restyle_element(Document& document, const PatchOptions& options, ElementId element,
                     void* damage_context, DamageCallback damage) {
    const cascade::SiblingScope siblings(document);
    cascade::enter_pass(document, document.restyle_depth);
    bool changed = false;
    if (document.at(element).style->display != display_value::kInlineText) {
        changed = match_state_changed(document, options, element);
        if (changed) {
            // Must precede the replay, while the boxes still stand for the old style.
            report_element_boxes(document, options.container, element, damage_context, damage);
            cascade::reapply_rules(document, options, element);
            computed::compute_styles(document, options, element, true);
        }
        // A copy, so the loop stays valid should the list change while rules are replayed.
        // Children are visited even below an unchanged element, since their own rules may have
        // changed.
        const std::vector<ElementId> children = document.at(element).children;
        for (const ElementId child : children) {
            // The call stands left of ||, so it runs for every child; swapped, the first change
            // would skip the remaining siblings.
            changed = restyle_element(document, options, child, damage_context, damage) || changed;
        }
    }
    // Gives back the depth taken on entry; an early return above would leave the count too high.
    --document.restyle_depth;
    return changed;
}

void media_changed(Document& document, const LayoutContext& context) {
    if (context.options == nullptr || context.options->names == nullptr) {
        invariant_failed("media_changed: a name table");
    }
    const PatchOptions& options = *context.options;
    const MediaFeatures features = media_features_of(document, options.container);
    // Advances the generation and keeps the features whatever the outcome.
    const bool changed = media_query::reevaluate_media(document, *options.names, features);
    // Going from width 500 to 600 under a `max-width: 400px` query flips nothing, so styles and
    // render tree stay as they are.
    if (!changed || !document.root) return;
    // Each step feeds the next: replayed rules give the computed styles, and those give the render
    // tree.
    cascade::reapply_rules(document, options, *document.root);
    computed::compute_styles(document, options, *document.root, true);
    build_render_tree(document, context);
}

}  // namespace vireolay::restyle
