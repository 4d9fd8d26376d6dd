// The renderer's layer list, main-thread account and canvas fonts.
#include "widget/renderer/page_services.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "vireolay/paint/background.h"
#include "vireolay/paint/decorations.h"
#include "vireolay/paint/draw.h"
#include "vireolay/paint/effects.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_tree/box_bounds.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/compositor/layer_transform.h"
#include "widget/geometry/element_geometry.h"
#include "widget/renderer/layers/capture.h"
#include "widget/renderer/layers/layer_list.h"
#include "widget/renderer/query_helpers.h"
#include "widget/renderer/renderer.h"

namespace renderer {
namespace {

using vireolay::Document;
using vireolay::ElementId;
using vireolay::RenderItemId;

// The context keeps pointers to the renderer's container and options and to the caller's
// background set, so the renderer and that set must outlive each paint that uses it. A null set is
// what the layer and background captures pass, since they leave no backgrounds out.
vireolay::paint::PaintContext paint_context(Renderer& r,
                                            const std::set<ElementId>* layered_backgrounds) {
    vireolay::paint::PaintContext context;
    context.container = &r.layout.container_handle;
    context.names = r.layout.options.names;
    context.device_pixel_ratio = static_cast<float>(r.device_pixel_ratio);
    context.layered_backgrounds = layered_backgrounds;
    context.options = &r.layout.options;
    // A paint that culls goes on culling inside a transformed group whose
    // clip maps back exactly.
    context.cull_through_transforms = 1;
    // Large static svg groups are replayed from the container's cache, and
    // an svg picture whose key held for two paints from its picture cache.
    context.svg_group_cache = true;
    context.picture_threshold = 1;
    return context;
}

// Paints the item's own box and then its descendants in stacking order,
// the item's parent content box at `origin`.
void paint_box_and_descendants(Document& d, const vireolay::paint::PaintContext& context,
                               vireolay::Point origin, RenderItemId item,
                               const std::optional<vireolay::Rect>& clip) {
    const vireolay::RenderItem& box = vireolay::render_arena::get(d.render, item);
    vireolay::paint::record_painted(d, item);
    vireolay::paint::draw_element(d, context, origin.x, origin.y, box.element,
                                  vireolay::SurfaceHandle{}, clip, item);
    // A set both sorts the z orders and drops repeats: positioned items at 2, -1 and 2 give -1 and
    // 2. It is filled before the stacking paint below, which takes it as an argument.
    std::set<int32_t> zs;
    for (const RenderItemId p : vireolay::render_arena::get(d.render, item).positioned)
        zs.insert(
            vireolay::paint::z_order(d.at(vireolay::render_arena::get(d.render, p).element).style));
    // The item's own positioned list is not the whole source when the render tree has this flag
    // set: more z orders are then added to the same set.
    if (d.render.contained_positioned) vireolay::paint::collect_z_orders(d, item, zs);
    vireolay::paint::paint_in_stacking_order(d, context, origin, item, vireolay::SurfaceHandle{},
                                             clip, zs);
}

std::set<ElementId> element_set(const std::vector<uint32_t>& elements) {
    return std::set<ElementId>(elements.begin(), elements.end());
}

// The layer list's way to the renderer's layout document and container.
class RendererListHost final : public layers::LayerListHost {
  public:
    // Keeps only a reference. The host is built on the stack for one layer-list build, so it must
    // not be held past that call.
    explicit RendererListHost(Renderer& r) : r_(r) {}

    bool has_document() const override { return r_.layout.loaded(); }
    // The layer list names its targets by node id while the paint calls below take element
    // indices. A node that the layout state does not map gives no element, which is not an error.
    std::optional<uint32_t> element_of(int64_t node_id) const override {
        const auto it = r_.layout.state.node_map.find(node_id);
        if (it == r_.layout.state.node_map.end()) return std::nullopt;
        return it->second;
    }
    uint64_t layout_generation() const override { return r_.generation; }
    std::vector<document::DisplayRecord> paint_document(
        const std::vector<uint32_t>& children, const std::vector<uint32_t>& backgrounds) override {
        return paint_page(r_, children, backgrounds);
    }
    // Paints one element with its descendants as a layer of its own. `painted` is set only after
    // the drawing, so an early return hands back a FreshPaint with its default values.
    layers::FreshPaint paint_layer(uint32_t element,
                                   const std::vector<uint32_t>& children) override {
        layers::FreshPaint out;
        document::DrawingContainer& container = r_.layout.container;
        // The reset comes before the checks, so the recording is reset even when the element turns
        // out to have nothing to paint.
        layers::reset_recording(container);
        Document* d = r_.layout.loaded() ? r_.layout.document() : nullptr;
        // The element id is used as an index into the document's elements, so one at or past their
        // count is refused before any lookup.
        if (d == nullptr || element >= d->elements.size()) return out;
        const std::optional<RenderItemId> item =
            vireolay::render_tree::first_render_item(*d, element);
        if (!item) return out;
        // This set lives in the document's paint state and not in the context, so it would carry
        // over into the next paint of the same document. It is cleared right after the drawing,
        // and no return may be put between the two.
        d->paint_state.layered_children = element_set(children);
        layers::prepare_paint(container, *d);
        const vireolay::Rect content =
            vireolay::render_tree::document_rect(*d, *item, &r_.layout.container_handle);
        const vireolay::RenderItem& box = vireolay::render_arena::get(d->render, *item);
        // The paint call wants the parent's content origin, not the item's own position, so the
        // item's offset is taken off again. An item at x 120 in the document with pos.x 20 gives
        // an origin of 100.
        const vireolay::Point origin{content.x - box.pos.x, content.y - box.pos.y};
        const vireolay::paint::PaintContext context = paint_context(r_, nullptr);
        // No clip is passed here, unlike the page paint, which clips to the widget's width and the
        // page's height. The layer's records therefore do not depend on the widget's size through
        // a clip.
        paint_box_and_descendants(*d, context, origin, *item, std::nullopt);
        d->paint_state.layered_children.clear();
        vireolay::LayoutContext layout;
        layout.options = &r_.layout.options;
        const vireolay::Rect element_rect = geometry::element_rect(*d, layout, element);
        // Starts as the element's own rectangle and is then updated in place by gather_boxes,
        // while element_rect keeps its value. The two are reported separately.
        vireolay::Rect boxes = element_rect;
        vireolay::render_tree::gather_boxes(*d, *item, origin, boxes);
        out.painted = true;
        out.element_rect =
            layers::Rect{element_rect.x, element_rect.y, element_rect.width, element_rect.height};
        out.boxes = layers::Rect{boxes.x, boxes.y, boxes.width, boxes.height};
        out.records = container.take_list();
        return out;
    }
    // The records are edited in place. Without an installed link pass they stay as they are, and
    // the last argument is not used.
    void link_pass(std::vector<document::DisplayRecord>& records, int64_t node_id,
                   uint8_t) override {
        if (r_.services().apply_link_pass) r_.services().apply_link_pass(r_, records, node_id);
    }
    uint64_t hash_records(const std::vector<document::DisplayRecord>& records) const override {
        return compositor::hash_layer_records(records, r_.layer_page.canvas_draw_counts);
    }

  private:
    Renderer& r_;
};

// The id given out here is the handle that canvas_text_width takes later. A handle of 0 is
// measured there as zero width.
canvas::FontInfo canvas_font(Renderer& r, std::string_view font_text) {
    const auto [handle, metrics] = resolve_canvas_font(r, font_text);
    canvas::FontInfo info;
    info.id = handle;
    info.metrics.ascent = metrics.ascent;
    info.metrics.descent = metrics.descent;
    info.metrics.em_ascent = metrics.em_ascent;
    info.metrics.em_descent = metrics.em_descent;
    return info;
}

}  // namespace

void charge_main_thread(MainThreadAccount& account, double& throttle_deadline, double elapsed,
                        double now) {
    // Set before the elapsed time is checked, so even a call with no time to charge starts the
    // renderer's life. With a first call at 10 s, steps that end before 11 s are free.
    if (account.life_start < 0) account.life_start = now;
    // Written as a negation so that a NaN duration is turned away along with zero and negative
    // ones. Steps of the first second are not recorded either, so they cannot raise the sum for a
    // later step.
    if (!(elapsed > 0) || now - account.life_start < 1) return;
    account.recent_steps.emplace_back(now, elapsed);
    // Only the front is tested, which relies on steps being charged in order of their end times.
    // An entry exactly 2 s old stays, and the entry just added ends the loop at the latest.
    while (!account.recent_steps.empty() && account.recent_steps.front().first < now - 2)
        account.recent_steps.pop_front();
    // A short step returns only after it was recorded. It moves no deadline itself, but it still
    // counts toward the 0.2 s sum that a later long step is judged by.
    if (elapsed <= 0.016) return;
    double sum = 0;
    int long_steps = 0;
    for (const auto& [end, duration] : account.recent_steps) {
        sum += duration;
        if (duration > 0.05) ++long_steps;
    }
    // The step being charged is already in both totals. Steps of 0.12 s and then 0.1 s give a sum
    // of 0.22 with two long steps, so the second costs 1.9 s. A lone step of 0.3 s has the sum but
    // not the count and costs 0.9 s.
    const double multiplier = sum > 0.2 && long_steps >= 2 ? 19 : 3;
    // Penalties add up while a deadline is still ahead, and a deadline already past counts from
    // now. At 20 s with a deadline of 21 s, a step of 0.1 s at the threefold rate moves it to 21.3
    // s.
    throttle_deadline = std::max(now, throttle_deadline) + elapsed * multiplier;
    // Stops at the largest 32-bit value, since going past it would overflow a signed integer.
    if (account.penalties < std::numeric_limits<int32_t>::max()) ++account.penalties;
}

double page_paint_height(const Renderer& r) {
    return std::max<double>(r.content_height, r.layout_viewport_height);
}

std::vector<document::DisplayRecord> paint_page(Renderer& r,
                                                const std::vector<uint32_t>& layered_children,
                                                const std::vector<uint32_t>& layered_backgrounds) {
    document::DrawingContainer& container = r.layout.container;
    layers::reset_recording(container);
    Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d != nullptr) {
        layers::prepare_paint(container, *d);
        // The root id is tested for liveness before the arena is read through it. Without a live
        // root nothing is drawn, and the list is still taken from the container.
        if (d->render.root_item &&
            vireolay::render_arena::is_live(d->render, *d->render.root_item)) {
            const RenderItemId root = *d->render.root_item;
            d->paint_state.layered_children = element_set(layered_children);
            const std::set<ElementId> backgrounds = element_set(layered_backgrounds);
            const vireolay::paint::PaintContext context = paint_context(r, &backgrounds);
            // The culling flag belongs to the document and outlives this call, so it is saved,
            // turned off for the page paint and put back afterwards. The clip still applies while
            // culling is off.
            const bool culling = d->paint_state.cull_to_clip;
            d->paint_state.cull_to_clip = false;
            // The clip covers the page's height and not just the viewport: content 3000 tall in a
            // viewport of 800 gives a clip 3000 high.
            const std::optional<vireolay::Rect> clip = vireolay::Rect{
                0, 0, static_cast<float>(r.widget_width), static_cast<float>(page_paint_height(r))};
            const ElementId root_element = vireolay::render_arena::get(d->render, root).element;
            // A root with a clip shape is painted as an effect group. The plain path calls the box
            // and stacking paints directly and does not look at the clip shape here.
            if (d->at(root_element).style->clip_shape != 0)
                vireolay::paint::paint_effect_group(*d, context, {0, 0}, root,
                                                    vireolay::SurfaceHandle{}, clip);
            else
                paint_box_and_descendants(*d, context, {0, 0}, root, clip);
            d->paint_state.cull_to_clip = culling;
            d->paint_state.layered_children.clear();
        }
    }
    return container.take_list();
}

// The checks run from the element's box and style to the computed geometry, and drawing starts
// only when they have passed. A refused element therefore leaves the container's recording as it
// was.
std::optional<layers::BackgroundCapture> capture_background(Renderer& r, uint32_t element) {
    namespace paint = vireolay::paint;
    Document* d = r.layout.loaded() ? r.layout.document() : nullptr;
    if (d == nullptr || element >= d->elements.size()) return std::nullopt;
    const std::optional<RenderItemId> item = vireolay::render_tree::first_render_item(*d, element);
    if (!item || !vireolay::render_arena::is_live(d->render, *item)) return std::nullopt;
    const vireolay::ElementStyle& own = d->at(element).style;
    if (vireolay::is_inline_level(own.display) || paint::has_visible_border(own))
        return std::nullopt;
    // Display and border are read above from the element's own style, but the background from
    // whichever style background_source returns, and the two need not be the same. A null source
    // means there is no background to capture.
    const vireolay::ElementStyle* source = paint::background_source(*d, element);
    if (source == nullptr || source->background_image.size() != 1) return std::nullopt;
    const vireolay::CssImage& image = source->background_image.front();
    const vireolay::StringId function = image.gradient.function;
    // The gradient functions are tested as a range of name ids, so the names from the first to the
    // last must stay next to each other in the name table.
    if (image.kind != 2 || function < vireolay::names::kLinearGradient ||
        function > vireolay::names::kRepeatingConicGradient)
        return std::nullopt;
    // An empty repeat list is refused, while empty origin and attachment lists pass below. The CSS
    // initial values explain it: a background repeats by default, but its origin is the padding
    // box and its attachment is scroll.
    if (source->background_repeat.empty() ||
        source->background_repeat.front() != vireolay::background_repeat::kNoRepeat)
        return std::nullopt;
    constexpr uint32_t kPaddingBox = 1, kScroll = 0;
    if (!source->background_origin.empty() && source->background_origin.front() != kPaddingBox)
        return std::nullopt;
    if (!source->background_attachment.empty() && source->background_attachment.front() != kScroll)
        return std::nullopt;

    const vireolay::Rect content =
        vireolay::render_tree::document_rect(*d, *item, &r.layout.container_handle);
    const paint::PaintContext context = paint_context(r, nullptr);
    const std::optional<paint::BackgroundLayerGeometry> g =
        paint::background_layer_geometry(*source, *d, context, 0, content, element, *item);
    if (!g) return std::nullopt;
    const vireolay::Rect& area = g->positioning_area;
    const vireolay::Rect& tile = g->paint.image_rect;
    // Sizes and top edges may differ by 0.01 at most, and the negation also refuses NaN. The left
    // edges are not compared: a tile at x 60 in an area at x 10 passes if the rest agrees.
    if (!(std::fabs(tile.width - area.width) <= 0.01f &&
          std::fabs(tile.height - area.height) <= 0.01f && std::fabs(tile.y - area.y) <= 0.01f))
        return std::nullopt;

    document::DrawingContainer& container = r.layout.container;
    layers::reset_recording(container);
    layers::prepare_paint(container, *d);
    // A copy of the paint with its boxes set to the positioning area and its radii cleared, so the
    // gradient is recorded whole, unshifted and without rounded corners. The real clip box and
    // radii are read from the untouched geometry below and returned beside the records.
    vireolay::BackgroundPaint alone = g->paint;
    alone.border_box = area;
    alone.clip_box = area;
    alone.radii = {};
    alone.image_rect = area;
    paint::draw_background_layer(*source, context, vireolay::SurfaceHandle{}, 0, alone);

    layers::BackgroundCapture capture;
    const vireolay::Rect& painting = g->paint.clip_box;
    capture.painting_area = layers::Rect{painting.x, painting.y, painting.width, painting.height};
    capture.positioning_area = layers::Rect{area.x, area.y, area.width, area.height};
    const vireolay::CornerRadii& c = g->paint.radii;
    // Eight values read by position: clockwise from the top left corner, the horizontal radius
    // before the vertical one.
    capture.radii = {c.top_left_x,     c.top_left_y,     c.top_right_x,   c.top_right_y,
                     c.bottom_right_x, c.bottom_right_y, c.bottom_left_x, c.bottom_left_y};
    capture.records = container.take_list();
    if (capture.records.empty()) return std::nullopt;
    return capture;
}

// An entry is filled only if it is still empty, so a service set earlier is kept and a second call
// changes nothing. The query services, in contrast, are assigned without a check.
void install_page_services(Services& s) {
    if (!s.build_layer_list)
        s.build_layer_list = [](Renderer& r) {
            RendererListHost host(r);
            return layers::build_layer_list(r.layer_page, r.layer_page.list, r.shadow, host);
        };
    if (!s.charge_main_thread)
        s.charge_main_thread = [](Renderer& r, double elapsed) {
            // The clock is read here and passed as the step's end time, so the service has to be
            // called when the step ends and not when it begins.
            charge_main_thread(r.main_thread, r.throttle_deadline, elapsed, r.now_seconds());
        };
    if (!s.canvas_font) s.canvas_font = &canvas_font;
    if (!s.canvas_text_width)
        s.canvas_text_width = [](Renderer& r, uint32_t font_id, std::string_view text) -> float {
            if (font_id == 0 || !r.channel) return 0.0f;
            return r.channel->measure_text(font_id, text);
        };
}

}  // namespace renderer
