/*
 * Ties the layer builder, the paint budget and the canvas bookkeeping to the renderer through
 * tables of callbacks. A batch refreshes the hot nodes and may thereby force a full layer build;
 * the build itself is `build_page_layers`, whose tree and records then answer questions about
 * composited transforms and layer opacity. `RendererBudgetHost` shows the budget code the laid-out
 * document and carries out the clean-up and rebuild after a violation. These parts meet in the
 * renderer's layer page, and the host's element readers need a layout document, without which they
 * stop fatally.
 */
#include "widget/renderer/layer_services.h"

#include <cmath>
#include <utility>

#include "platform/system/fatal.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/string_id/string_table.h"
#include "widget/animations/timing.h"
#include "widget/compositor/layer_transform.h"
#include "widget/renderer/element_query.h"
#include "widget/renderer/layer_build.h"
#include "widget/renderer/layers/capture.h"
#include "widget/renderer/layers/static_layer.h"
#include "widget/renderer/layers/static_promotion.h"

namespace renderer {
namespace {

// The hot nodes follow the renderer's promotion table; a node new to the
// set makes the next layer build run in full.
void sync_hot_nodes(Renderer& r) {
    // Nodes the document no longer holds leave the promoted set for good.
    std::erase_if(r.layers.promoted, [&r](int64_t id) { return !r.shadow.contains(id); });
    // Copies promoted ids up to the limit. Those beyond it stay promoted and can become hot in a
    // later batch, once others have left.
    std::set<int64_t> hot;
    for (const int64_t id : r.layers.promoted) {
        if (hot.size() >= layers::kMaxHotIds) break;
        hot.insert(id);
    }
    // Has to run before the new set replaces the old one, as it compares the two. A node that
    // merely leaves the set does not clear the plan hash here.
    for (const int64_t id : hot)
        if (!r.layer_page.hot_nodes.contains(id)) r.layer_page.plan_hash = 0;
    r.layer_page.hot_nodes = std::move(hot);
}

std::optional<Composited> composited_transform(Renderer& r, int64_t node_id) {
    layers::Layer layer;
    // The tree is preferred because it also has the motion snapshot. A node known only from the
    // records is given a layer with just its content rectangle, and a node in neither has no
    // composited transform.
    if (const auto it = r.layer_page.tree.layers.find(node_id);
        it != r.layer_page.tree.layers.end()) {
        layer.rect = it->second.rect;
        layer.motion_snapshot = it->second.motion_snapshot;
    } else if (const auto record = r.layers.records.find(node_id);
               record != r.layers.records.end()) {
        const Rect& c = record->second.content;
        layer.rect = layers::Rect{c.x, c.y, c.width, c.height};
    } else {
        return std::nullopt;
    }
    const layers::NodeTransform t =
        layers::node_transform(r.shadow, RendererValues(r), node_id, layer);
    // Tag 0 means that no transform was found for the node, which is passed on as no result rather
    // than as an identity transform.
    if (t.tag == 0) return std::nullopt;
    Composited out;
    out.transform = Transform{{t.a, t.b, t.c, t.d, t.e, t.f}};
    out.opacity = t.opacity;
    return out;
}

// Recounts one element's box flags after its opacity changed, without a full budget check. It does
// nothing when budgets are off, painting is limited, no layout is loaded or the node has no
// element.
void update_heavy_box(Renderer& r, int64_t node_id, float opacity) {
    if (!r.budget.budget_enabled || r.paint_limited) return;
    vireolay::Document* doc = r.layout.loaded() ? r.layout.document() : nullptr;
    if (doc == nullptr) return;
    const auto it = r.layout.state.node_map.find(node_id);
    if (it == r.layout.state.node_map.end()) return;
    RendererBudgetHost host(r);
    const paint::PaintFacts facts = paint::element_paint_facts(host.paint_inputs(it->second));
    // The opacity passed in is handed over separately from the facts, which were read from the
    // style and may still hold the value before the change.
    const auto [heavy, backdrop] = paint::element_box_flags(facts, opacity);
    paint::set_box_flags(r.budget.budget, static_cast<uint64_t>(node_id) * 4, heavy, backdrop);
}

// The canvas node whose canvas has the handle; 0 for none.
int64_t node_of_canvas(const shadow::ShadowTree& tree, uint32_t handle) {
    // The table is keyed by node, so finding a handle means walking it.
    for (const auto& [node, canvas] : tree.canvases())
        if (canvas.handle == handle) return node;
    return 0;
}

}  // namespace

bool RendererBudgetHost::halted() const {
    return r_.shadow.stopped() || r_.shadow.frozen() || r_.paint_limited;
}

uint64_t RendererBudgetHost::heavy_animations(double now,
                                              std::vector<paint::HeavyAnimation>* list) {
    return running_heavy_animations(r_, now, list);
}

const vireolay::Element& RendererBudgetHost::element(uint32_t index) const {
    // Elements are reached by index into the current document; an index kept from an earlier
    // layout may be past the end, and that stops here instead of reading beyond the list.
    const vireolay::Document* doc = r_.layout.state.document.get();
    if (doc == nullptr || index >= doc->elements.size())
        platform::fatal_stop("renderer::RendererBudgetHost: an element index past the document");
    return doc->elements[index];
}

std::optional<uint32_t> RendererBudgetHost::root_element() const {
    // Answers without a layout, so callers can start from here and go on to the element readers
    // only when there is a root.
    if (!r_.layout.loaded()) return std::nullopt;
    return r_.layout.state.document->root;
}

uint8_t RendererBudgetHost::kind(uint32_t e) const {
    return static_cast<uint8_t>(element(e).kind);
}

paint::PseudoBox RendererBudgetHost::pseudo(uint32_t e) const {
    switch (element(e).kind) {
        case vireolay::ElementKind::Before:
            return paint::PseudoBox::Before;
        case vireolay::ElementKind::After:
            return paint::PseudoBox::After;
        default:
            return paint::PseudoBox::None;
    }
}

bool RendererBudgetHost::display_none(uint32_t e) const {
    return element(e).style->display == vireolay::display_value::kNone;
}

int64_t RendererBudgetHost::node_id(uint32_t e) const {
    const vireolay::Element& el = element(e);
    // Reads the element's own attribute and gives 0 when it is missing. Unlike
    // `DocumentLayoutView::nearest_node_id`, it does not climb to an ancestor, so a box is not
    // counted under its parent's id.
    const auto it = el.attributes.find("data-mwid");
    if (it == el.attributes.end()) return 0;
    const std::string_view text(it->second);
    return parse_html_integer(text.substr(0, text.find('\0')));
}

std::vector<uint32_t> RendererBudgetHost::children(uint32_t e) const {
    const auto& list = element(e).children;
    return {list.begin(), list.end()};
}

paint::ElementPaintInputs RendererBudgetHost::paint_inputs(uint32_t e) const {
    const vireolay::Element& el = element(e);
    paint::ElementPaintInputs in;
    in.kind = static_cast<uint8_t>(el.kind);
    in.button = el.kind == vireolay::ElementKind::Button;
    in.disabled_attribute = el.attributes.contains("disabled");
    // The pressed state is read from the element's current states, so the result changes with
    // input even when the style sheet does not.
    in.active =
        std::find(el.states.begin(), el.states.end(), vireolay::names::kActive) != el.states.end();
    in.opacity = el.style->opacity;
    in.has_filter = !el.style->filters.empty();
    in.has_backdrop_filter = !el.style->backdrop_filters.empty();
    for (const vireolay::Shadow& s : el.style->box_shadows) {
        paint::ShadowBlur blur;
        // The keyword case is tested first and carries no number. A calc length is evaluated when
        // its expression is there; everything else uses the stored value. Each shadow adds one
        // entry, in style order.
        if (s.blur.is_predefined) {
            blur.form = paint::ShadowBlur::Form::Keyword;
        } else if (s.blur.unit == vireolay::css_unit::kCalc && s.blur.calc) {
            blur.form = paint::ShadowBlur::Form::Calc;
            blur.value = vireolay::css_length::evaluate(*s.blur.calc, nullptr, 0);
        } else {
            blur.value = s.blur.value;
        }
        in.shadow_blurs.push_back(blur);
    }
    return in;
}

std::optional<float> RendererBudgetHost::hot_layer_opacity(int64_t node) const {
    const auto it = r_.layer_page.tree.layers.find(node);
    // Just a hot layer with exactly one sample has a single opacity to report. With several
    // samples the opacity may vary over the track, so there is no answer.
    if (it == r_.layer_page.tree.layers.end() || !it->second.hot_node ||
        it->second.samples.size() != 1)
        return std::nullopt;
    return it->second.samples.front().opacity;
}

void RendererBudgetHost::clean_up_after_violation() {
    // The cached groups go even when no layout is loaded, while the epoch lives in the document
    // and can only be moved on when there is one.
    layers::clear_group_cache(r_.layout.container);
    if (r_.layout.loaded()) {
        uint32_t& epoch = r_.layout.document()->paint_state.paint_epoch;
        // The epoch is part of `paint_order_key`, so the new value also makes a paint order
        // recorded before the violation count as out of date.
        epoch = paint::next_paint_epoch(epoch);
    }
}

void RendererBudgetHost::rebuild_after_violation(double now) {
    if (r_.services().build_layer_tree) r_.services().build_layer_tree(r_, now);
    // Set after the build so that they hold whatever it left behind: the next frame is drawn in
    // full, the list is made again, and damage is not worked out against the items of the previous
    // frame.
    r_.layer_page.needs_redraw = true;
    r_.layer_page.list.layer_list_stale = true;
    r_.layer_page.layer_fast_path = false;
    r_.frame.composition.damage.previous_items_valid = false;
}

// The hooks are plain functions without captures, so the renderer arrives as `context`; the
// pointer given with these services must be a `Renderer`.
void install_canvas_hooks(shadow::RendererServices& s) {
    s.mark_canvas_changed = [](void* context, uint32_t handle) {
        Renderer& r = *static_cast<Renderer*>(context);
        // The hash is passed as a function, which reads the draw counts at the moment it is called
        // and so can include a count that `canvas_drawn` has just changed.
        compositor::canvas_drawn(r.layer_page, handle, node_of_canvas(r.shadow, handle),
                                 [&r](const std::vector<document::DisplayRecord>& records) {
                                     return compositor::hash_layer_records(
                                         records, r.layer_page.canvas_draw_counts);
                                 });
        // The draw is shown in the next frame the client asks for.
        r.needs_paint = true;
    };
    s.flush_cache = [](void* context) {
        Renderer& r = *static_cast<Renderer*>(context);
        // The size of the font cache is the measure of the backlog, and the release is left to the
        // callee to call when that size is too large.
        compositor::flush_if_backlogged(r.queries.font_cache.size(),
                                        [&r] { release_canvas_fonts(r); });
    };
    s.release_canvas = [](void* context, uint32_t handle) {
        Renderer& r = *static_cast<Renderer*>(context);
        // The node is looked up by handle at this point, so it is 0 if the tree no longer lists
        // the canvas. The id is sent on only while there is a channel.
        compositor::canvas_removed(r.layer_page, handle, node_of_canvas(r.shadow, handle),
                                   [&r](uint32_t id) {
                                       if (r.channel) r.channel->send_value_72(id);
                                   });
    };
}

// Fills the slots that are still empty, so a service installed earlier keeps its place and
// repeating the call changes nothing.
void install_layer_services(Services& s) {
    if (!s.note_batch)
        s.note_batch = [](Renderer& r, const json::JsonValue::Array& ops) {
            // The hot set is replaced as a whole first, so the tracking of SVG roots works with
            // the set that belongs to this batch.
            sync_hot_nodes(r);
            layers::track_hot_svg_roots(r.layer_page, r.shadow, ops);
        };
    if (!s.composited_transform) s.composited_transform = &composited_transform;
    if (!s.build_layer_tree) s.build_layer_tree = &build_page_layers;
    if (!s.set_policy)
        s.set_policy = [](Renderer& r, bool strict, bool reports) {
            RendererBudgetHost host(r);
            paint::set_budget_policy(r.budget, host, strict, reports);
        };
    if (!s.check_budgets)
        s.check_budgets = [](Renderer& r) {
            // Boxes a layout or a style change added or changed are counted
            // in the check that follows it.
            if (std::exchange(r.paint_recount_needed, false)) r.budget.recount_requested = true;
            RendererBudgetHost host(r);
            paint::check_budgets(r.budget, host);
        };
    if (!s.update_heavy_box) s.update_heavy_box = &update_heavy_box;
}

}  // namespace renderer
