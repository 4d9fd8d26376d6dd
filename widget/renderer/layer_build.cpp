// The page's layer tree over the renderer: the layout view, the values, the
// page side, the build with its records, and the layer message.
#include "widget/renderer/layer_build.h"

#include <algorithm>

#include "platform/system/fatal.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/paint/decorations.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/style_queries.h"
#include "vireolay/string_id/string_table.h"
#include "widget/animations/timing.h"
#include "widget/compositor/layer_transform.h"
#include "widget/geometry/element_geometry.h"
#include "widget/remote/layers.h"
#include "widget/renderer/element_query.h"
#include "widget/renderer/layers/animation_motion.h"
#include "widget/renderer/page_services.h"

namespace renderer {
namespace {

using vireolay::RenderItemId;

// A render item and a layer box hold the same pair, an index and a generation, in two types. Both
// parts must be copied in both directions: the generation is what lets `box_live` tell a box kept
// from an earlier layout from a newer item in the same slot.
RenderItemId item_of(layers::BoxRef b) {
    return RenderItemId{b.index, b.generation};
}
layers::BoxRef box_of(RenderItemId id) {
    return layers::BoxRef{id.index, id.generation};
}

// Background-position layers: the element's one gradient background drawn
// apart through the renderer's container.
class PageBackgrounds final : public layers::BackgroundHost {
  public:
    explicit PageBackgrounds(Renderer& r) : r_(r) {}
    std::optional<layers::BackgroundCapture> capture_background(uint32_t element) override {
        return renderer::capture_background(r_, element);
    }
    // The canvas draw counts go in beside the records, just as in the `mark_canvas_changed` hook,
    // so hashes taken here and there are computed alike.
    uint64_t hash_records(const std::vector<document::DisplayRecord>& records) const override {
        return compositor::hash_layer_records(records, r_.layer_page.canvas_draw_counts);
    }

  private:
    Renderer& r_;
};

// The widget's area, where a layer without a clip of its own may move.
Rect page_area(const Renderer& r) {
    return Rect{0, 0, static_cast<float>(r.widget_width), static_cast<float>(page_paint_height(r))};
}

// The records the fast update reads: one per one-sample layer, whose
// transform and opacity a batch may change without a new layout.
void sync_records(Renderer& r) {
    // The new records are built aside because the old ones are still read below for their
    // revisions; both containers are swapped in once the loop is done. Nodes that have left the
    // layer tree drop out this way.
    std::map<int64_t, LayerRecord> records;
    std::vector<CompositorItem> items;
    for (const auto& [node, layer] : r.layer_page.tree.layers) {
        LayerRecord record;
        // A layer with several samples, or one that draws a background apart, is still recorded
        // but not marked as its own layer. One sample and background 0 give true; three samples
        // give false.
        record.own_layer = layer.samples.size() == 1 && layer.background == 0;
        record.production_scale = layer.raster_scale;
        record.content = Rect{layer.rect.x, layer.rect.y, layer.rect.width, layer.rect.height};
        record.clip = layer.has_clip ? Rect{layer.clip_rect.x, layer.clip_rect.y,
                                            layer.clip_rect.width, layer.clip_rect.height}
                                     : page_area(r);
        // The first sample stands for the layer. A layer without samples keeps the record's
        // default transform and opacity.
        if (!layer.samples.empty()) {
            const layers::LayerSample& s = layer.samples.front();
            record.transform = Transform{{s.a, s.b, s.c, s.d, s.e, s.f}};
            record.opacity = s.opacity;
        }
        const auto old = r.layers.records.find(node);
        // A node that had a record keeps its revision across the rebuild, and a new one starts at
        // the current revision. With the current revision at 9, a node recorded at 4 stays at 4
        // and a new node gets 9.
        record.revision = old == r.layers.records.end() ? r.layers.revision : old->second.revision;
        items.push_back(CompositorItem{node, record.transform, record.opacity, record.revision});
        records.emplace(node, record);
    }
    r.layers.records = std::move(records);
    r.layers.items = std::move(items);
}

remote::LayerMessageEntry message_entry(const layers::LayerListEntry& e, bool with_content) {
    remote::LayerMessageEntry m;
    m.node = e.node;
    m.content_serial = e.content_serial;
    m.content_hash = e.content_hash;
    m.parent = e.parent;
    m.segment_start = e.segment_start;
    m.segment_length = e.segment_length;
    m.periodic = e.periodic;
    m.has_clip = e.has_clip;
    m.raster_scale = e.raster_scale;
    m.rect = {e.rect.x, e.rect.y, e.rect.width, e.rect.height};
    m.clip_rect = {e.clip_rect.x, e.clip_rect.y, e.clip_rect.width, e.clip_rect.height};
    m.clip_radii = e.clip_radii;
    m.samples.reserve(e.samples.size());
    for (const layers::LayerSample& s : e.samples)
        m.samples.push_back(remote::LayerTrackSample{s.a, s.b, s.c, s.d, s.e, s.f, s.t, s.opacity});
    // Without content the entry carries just the hash, so false is right only when
    // `send_layer_list` has noted that hash as already sent for this node.
    m.has_content = with_content;
    if (with_content) m.content = e.display_list;
    return m;
}

}  // namespace

// --- the layout view

const vireolay::Document& DocumentLayoutView::document() const {
    // A document pointer alone is not enough, the layout must also count as loaded. Callers that
    // may run before the first layout have to ask `has_document` first, because this stops fatally
    // instead of returning something empty.
    const vireolay::Document* d = r_.layout.state.document.get();
    if (d == nullptr || !r_.layout.loaded())
        platform::fatal_stop("renderer::DocumentLayoutView: no layout document");
    return *d;
}

const vireolay::Element& DocumentLayoutView::element(uint32_t index) const {
    const vireolay::Document& d = document();
    if (index >= d.elements.size())
        platform::fatal_stop("renderer::DocumentLayoutView: an element index past the document");
    return d.elements[index];
}

bool DocumentLayoutView::has_document() const {
    return r_.layout.loaded();
}

uint32_t DocumentLayoutView::element_count() const {
    // The order matters: `document()` would stop fatally without a layout, so that case is
    // answered with 0 before it is called.
    return has_document() ? static_cast<uint32_t>(document().elements.size()) : 0;
}

std::optional<uint32_t> DocumentLayoutView::element_of_node(int64_t node_id) const {
    const auto it = r_.layout.state.node_map.find(node_id);
    if (it == r_.layout.state.node_map.end()) return std::nullopt;
    return it->second;
}

std::optional<layers::BoxRef> DocumentLayoutView::first_box(uint32_t e) const {
    // An index past the document gives no box here, whereas `element()` treats the same index as
    // fatal. Indices that may be out of date can therefore be tried with this method.
    if (!has_document() || e >= document().elements.size()) return std::nullopt;
    const auto item = vireolay::render_tree::first_render_item(document(), e);
    if (!item) return std::nullopt;
    return box_of(*item);
}

bool DocumentLayoutView::box_live(layers::BoxRef box) const {
    return has_document() && vireolay::render_arena::is_live(document().render, item_of(box));
}

std::optional<layers::BoxRef> DocumentLayoutView::parent_link(layers::BoxRef box) const {
    // Unlike `first_box` and `box_live`, this and the two box readers below do not check the
    // layout or the box first; a box kept over a layout change should pass `box_live` before it
    // comes here.
    const auto parent = vireolay::render_arena::parent(document().render, item_of(box));
    if (!parent) return std::nullopt;
    return box_of(*parent);
}

uint32_t DocumentLayoutView::box_element(layers::BoxRef box) const {
    return vireolay::render_arena::get(document().render, item_of(box)).element;
}

bool DocumentLayoutView::skip_paint(layers::BoxRef box) const {
    return vireolay::render_arena::get(document().render, item_of(box)).collapsed;
}

layers::ElementFacts DocumentLayoutView::facts(uint32_t e) const {
    const vireolay::Element& el = element(e);
    const vireolay::ElementStyle& s = el.style;
    layers::ElementFacts f;
    f.kind = static_cast<uint8_t>(el.kind);
    if (vireolay::is_element_box(el.kind)) {
        const vireolay::SharedText tag = vireolay::string_id::resolve(*r_.layout.names, el.tag);
        if (tag) f.tag = *tag;
    }
    // The style values are wider than the byte they go into. Clamping makes 256 become 255, where
    // a plain cast would wrap it to 0 and turn it into a different, valid value.
    f.display = static_cast<uint8_t>(std::min<uint32_t>(s.display, 255));
    f.visibility = static_cast<uint8_t>(std::min<uint32_t>(s.visibility, 255));
    f.position = static_cast<uint8_t>(std::min<uint32_t>(s.position, 255));
    f.opacity = s.opacity;
    f.creates_effect_group = vireolay::paint::creates_effect_group(s);
    f.clips_overflow = vireolay::paint::clips_overflow(s);
    f.has_filter = !s.filters.empty();
    f.has_backdrop_filter = !s.backdrop_filters.empty();
    // Border widths come from the laid-out box, not from the style, so an element that has no live
    // box keeps the default widths of the facts.
    if (const auto item = vireolay::render_tree::first_render_item(document(), e);
        item && vireolay::render_arena::is_live(document().render, *item)) {
        const vireolay::Edges& b = vireolay::render_arena::get(document().render, *item).border;
        f.border_left = b.left;
        f.border_right = b.right;
        f.border_top = b.top;
        f.border_bottom = b.bottom;
    }
    // The radii are resolved against the element's laid-out size, so the rectangle has to be read
    // first.
    const layers::Rect box = element_rect(e);
    const vireolay::BorderRadii radii =
        vireolay::paint::resolve_border_radii(s, box.width, box.height);
    // Clockwise from the top left corner, x before y in each pair. The array has no names, so its
    // readers depend on this order.
    f.radii = {radii.top_left_x,    radii.top_left_y,     radii.top_right_x,
               radii.top_right_y,   radii.bottom_right_x, radii.bottom_right_y,
               radii.bottom_left_x, radii.bottom_left_y};
    return f;
}

layers::Rect DocumentLayoutView::element_rect(uint32_t e) const {
    vireolay::LayoutContext context;
    context.options = &r_.layout.options;
    const vireolay::Rect rect = geometry::element_rect(document(), context, e);
    return layers::Rect{rect.x, rect.y, rect.width, rect.height};
}

bool DocumentLayoutView::no_child_declares(uint32_t e) const {
    return vireolay::no_child_declares(document(), e);
}

std::vector<uint32_t> DocumentLayoutView::child_elements(uint32_t e) const {
    const auto& children = element(e).children;
    return {children.begin(), children.end()};
}

int64_t DocumentLayoutView::nearest_node_id(uint32_t e) const {
    const vireolay::Document& d = document();
    // Climbs from the element itself towards the root and returns the first usable id. An element
    // without the attribute, or whose attribute parses to 0, is passed over in favour of its
    // parent; 0 comes back when the climb ends without a find.
    for (std::optional<uint32_t> at = e; at && *at < d.elements.size();
         at = d.elements[*at].parent) {
        const auto it = d.elements[*at].attributes.find("data-mwid");
        if (it == d.elements[*at].attributes.end()) continue;
        const std::string_view text(it->second);
        // The attribute's text counts up to its first NUL character. If there is none, `find`
        // returns npos and `substr` takes the whole text.
        if (const int64_t id = parse_html_integer(text.substr(0, text.find('\0'))); id != 0)
            return id;
    }
    return 0;
}

// --- values

std::optional<std::string> RendererValues::property_text(uint32_t element,
                                                         std::string_view property) const {
    // Checked here rather than through `DocumentLayoutView`, so a missing layout or an index past
    // the document means "no value" and not a fatal stop.
    if (!r_.layout.loaded() || element >= r_.layout.state.document->elements.size())
        return std::nullopt;
    std::string text = vireolay::cascade::property_text(*r_.layout.state.document, *r_.layout.names,
                                                        element, property);
    // An empty text is reported as no value, so callers have one case to test for an undeclared
    // property.
    if (text.empty()) return std::nullopt;
    return text;
}

std::string RendererValues::node_property_value(int64_t node_id, std::string_view property) const {
    const layers::AnimationMotion motion(r_.animations, r_.anim_step.declarations);
    return motion.value_of({}, node_id, property);
}

// --- the page side

bool RendererPageSide::halted() const {
    return r_.shadow.stopped() || r_.shadow.frozen() || r_.paint_limited;
}

bool RendererPageSide::listens(std::string_view event_type) const {
    return r_.events.listened_types.contains(std::string(event_type));
}

std::array<uint64_t, 3> RendererPageSide::paint_order_key() const {
    // The key changes whenever a recorded paint order may be out of date. Without a layout the
    // third part is 0, and the document is not touched.
    if (!r_.layout.loaded()) return {r_.layout.layout_count, r_.layout.state.document_id, 0};
    const vireolay::Document& d = *r_.layout.state.document;
    // The layout generation fills the upper half and the 32-bit paint epoch the lower one, so a
    // change of either gives a new key: generation 5 with epoch 3 gives 0x0000000500000003.
    return {r_.layout.layout_count, r_.layout.state.document_id,
            (d.render.layout_generation << 32) ^ d.paint_state.paint_epoch};
}

std::vector<layers::BoxRef> RendererPageSide::record_paint_order() {
    vireolay::Document* d = r_.layout.loaded() ? r_.layout.document() : nullptr;
    if (d == nullptr) return {};
    // An engaged list is what the paint pass writes its order into, so it must exist, and be
    // empty, before `paint_page` runs.
    d->paint_state.paint_order.emplace();
    paint_page(r_, {}, {});
    std::vector<layers::BoxRef> order;
    order.reserve(d->paint_state.paint_order->size());
    for (const RenderItemId id : *d->paint_state.paint_order) order.push_back(box_of(id));
    // Taken away again so that later, ordinary paints do not go on recording.
    d->paint_state.paint_order.reset();
    return order;
}

// --- the build

void build_page_layers(Renderer& r, double now) {
    layers::PageState& page = r.layer_page;
    page.layers_enabled = r.layers.layers_enabled;
    // A signature of 0 is a request for a new build. Clearing the plan hash keeps the builder from
    // taking the present tree as up to date with an unchanged plan.
    if (r.layers.layer_signature == 0) page.plan_hash = 0;
    DocumentLayoutView view(r);
    RendererValues values(r);
    RendererPageSide side(r);
    PageBackgrounds backgrounds(r);
    const layers::AnimationMotion motion(r.animations, r.anim_step.declarations);
    // The inputs refer to the local objects above, which therefore have to live until
    // `build_layer_tree` returns.
    const layers::LayerBuildInputs inputs{
        r.shadow, view, r.animations, motion, values, backgrounds, r.anim_step.declarations, side};
    layers::LayerSources sources(page, inputs);
    layers::build_layer_tree(page, r.shadow, sources, now);
    // A signature of 0 would rebuild after every batch; an empty plan keeps 1.
    r.layers.layer_signature = page.plan_hash != 0 ? page.plan_hash : 1;
    r.layers.next_update_time = page.layer_deadline;
    // Comes last because it reads the finished tree; before the build it would give the fast
    // update the transforms of the previous one.
    sync_records(r);
}

// The records are the source here: the fast update has already written the new transform and
// opacity into them, and this carries them over to the tree and the list.
void update_layer_motion(Renderer& r, const std::vector<int64_t>& ids) {
    layers::PageState& page = r.layer_page;
    bool moved = false;
    for (const int64_t id : ids) {
        const auto record = r.layers.records.find(id);
        const auto layer = page.tree.layers.find(id);
        // Ids without a record or a layer are skipped, and so are layers with several samples,
        // since replacing their first sample would leave the rest of the track as it was.
        if (record == r.layers.records.end() || layer == page.tree.layers.end() ||
            layer->second.samples.size() != 1)
            continue;
        const float* m = record->second.transform.m;
        const layers::LayerSample sample{m[0], m[1], m[2], m[3],
                                         m[4], m[5], 0,    record->second.opacity};
        layer->second.samples.front() = sample;
        // The bounds depend on the sample, so they are worked out again from the unchanged
        // rectangle.
        layer->second.bounds = layers::transform_bounds(layer->second.rect, sample);
        for (layers::LayerListEntry& e : page.list.layer_list)
            if (e.node == id) e.samples = {sample};
        moved = true;
    }
    // If nothing moved, the version stays as it is, and `send_layer_list` does not send the same
    // list once more.
    if (!moved) return;
    // The version takes the serial before it is raised: with the serial at 7 the list becomes
    // version 7 and the next one gets 8.
    page.list.layer_list_version = page.layer_serial++;
    // The fast road opens only if no redraw was pending. A pending one keeps its own choice, so a
    // full redraw asked for earlier is not downgraded. This must be read before `needs_redraw` is
    // set below, or the fast road would never be opened here.
    page.layer_fast_path = page.needs_redraw ? page.layer_fast_path : true;
    page.needs_redraw = true;
}

void send_layer_list(Renderer& r) {
    if (!r.channel || r.channel->failed()) return;
    const layers::LayerListState& list = r.layer_page.list;
    FrameState& f = r.frame;
    // The client starts without layers: an empty list is news only once
    // a non-empty one was sent.
    if (f.layers_sent ? f.sent_layer_version == list.layer_list_version &&
                            f.sent_layer_count == list.layer_list.size()
                      : list.layer_list.empty())
        return;
    remote::LayersMessage message;
    message.version = list.layer_list_version;
    std::map<int64_t, uint64_t> contents;
    for (const layers::LayerListEntry& e : list.layer_list) {
        const auto held = f.sent_layer_contents.find(e.node);
        // Content goes along for a node the client has no content for or holds with another hash.
        // If 5 was sent for the node, an entry with 5 travels without content and one with 9
        // travels with it.
        const bool fresh = held == f.sent_layer_contents.end() || held->second != e.content_hash;
        message.entries.push_back(message_entry(e, fresh));
        contents[e.node] = e.content_hash;
    }
    remote::Bytes bytes;
    remote::RemoteChannel::Guard guard(*r.channel);
    // Leaving here, on a failed channel or a message that cannot be encoded, keeps the sent state
    // untouched, so the next call tries the same list again.
    if (guard.failed() || !remote::encode_layers_message(message, guard.caps(), bytes)) return;
    guard.send(std::move(bytes));
    f.layers_sent = true;
    f.sent_layer_version = list.layer_list_version;
    f.sent_layer_count = list.layer_list.size();
    // Replaces the old map instead of adding to it: a node that has left the list is forgotten,
    // and gets its content sent anew if it returns.
    f.sent_layer_contents = std::move(contents);
}

}  // namespace renderer
