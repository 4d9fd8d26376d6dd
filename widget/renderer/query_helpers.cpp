// The hit test through the layers, canvas fonts, computed styles, SVG
// geometry and the small helpers behind the script queries.
#include "widget/renderer/query_helpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "widget/glue/glue.h"
#include "platform/system/fatal.h"
#include "vireolay/computed/computed.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/hit/hit.h"
#include "vireolay/render_layout/svg_path.h"
#include "vireolay/render_tree/box_bounds.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/svg_text/svg_text.h"
#include "widget/computed_style/computed_style.h"
#include "widget/css/css.h"
#include "platform/cstd/cstd.h"
#include "widget/geometry/element_geometry.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

using json::JsonValue;
using vireolay::Document;
using vireolay::ElementId;
using vireolay::RenderItemId;

// A layout with a document and a context that has its options.
bool usable(const LayoutAccess& layout) {
    // layout_element proves only the document and the node map, so callers that go on to
    // dereference the options or the names test this as well.
    return layout.document != nullptr && layout.context.options != nullptr &&
           layout.names != nullptr;
}

// An element can stand in the document without a render item. The empty answer then ends in the
// caller's neutral result: 0 in hit_layer, none in textarea_inner_box.
std::optional<RenderItemId> live_item(const Document& document, ElementId element) {
    return vireolay::render_tree::first_render_item(document, element);
}

// The hit filter: items whose element's effective pointer-events is "none"
// are never hit.
struct PointerFilter {
    // Dereferenced without a check for every item the hit test offers, so hit_in may run only once
    // usable() has held.
    vireolay::StringTable* names = nullptr;
};

// The hit test takes a plain function and an untyped pointer, so the filter travels as `context`.
// It lives on hit_in's stack and must not be kept beyond that one call.
bool accepts_pointer(const Document& document, RenderItemId item, void* context) {
    const PointerFilter& filter = *static_cast<const PointerFilter*>(context);
    const ElementId element = vireolay::render_arena::get(document.render, item).element;
    return geometry::pointer_events(document, *filter.names, element) != "none";
}

// The node id of the nearest element from `element` upward that carries
// one, 0 for none; its rectangle goes to `out`.
int64_t nearest_node_id(const LayoutAccess& layout, std::optional<ElementId> element, Rect* out) {
    // `out` is written only once a carrier is found, so a layer that misses leaves the caller's
    // rectangle as it was while the search goes on.
    if (!element || !usable(layout)) return 0;
    geometry::ElementRect rect;
    // The hit element itself may be a box without a node id, such as generated content; the
    // rectangle is that of the carrier found, not of the box that was hit.
    const std::optional<ElementId> carrier = geometry::nearest_node_element(
        *layout.document, layout.context, element, out ? &rect : nullptr);
    if (!carrier) return 0;
    if (out) *out = Rect{rect.x, rect.y, rect.width, rect.height};
    return node_id_of(*layout.document, carrier);
}

std::optional<ElementId> hit_in(const LayoutAccess& layout, RenderItemId item, float x, float y) {
    PointerFilter filter{layout.names};
    vireolay::HitContext context;
    context.document = layout.document;
    context.container = layout.context.container();
    context.filter = &accepts_pointer;
    context.filter_context = &filter;
    return vireolay::hit::hit_test_item(context, item, vireolay::HitPoint{x, y, x, y});
}

// One layer's answer, 0 when it is not hit: the point must lie in its
// clip, and, mapped back through the layer's current transform, in its box;
// the hit test then runs in its element's principal box.
int64_t hit_layer(Renderer& r, const LayoutAccess& layout, int64_t node_id,
                  const layers::Layer& layer, double now, Rect* out, double x, double y) {
    // The clip is compared with the untransformed point, before the layer's transform is undone.
    // Its edges are half-open: a clip at x 10 with width 20 takes 10 but not 30, so two clips that
    // abut never both take the same point.
    if (layer.has_clip) {
        const layers::Rect& c = layer.clip_rect;
        if (!(c.x <= x && c.y <= y && x < c.x + c.width && y < c.y + c.height)) return 0;
    }
    if (!r.services().find_node) return 0;
    // The placement is the one at `now`, so a moving layer is hit where it stands at that time.
    // The negated comparison turns away a NaN opacity along with zero.
    const std::optional<Composited> placed = r.services().find_node(r, now, node_id);
    if (!placed || !(placed->opacity > 0)) return 0;
    // Inverts x' = m0*x + m2*y + m4, y' = m1*x + m3*y + m5. With m = {2, 0, 0, 2, 10, 20} the
    // determinant is 4; the point (30, 40) gives dx = 20 and dy = 20, and so (10, 10) in the
    // layer's own coordinates.
    const float* m = placed->transform.m;
    const double det = double(m[0]) * m[3] - double(m[1]) * m[2];
    // A zero determinant means the layer is flattened to a line or a point: it covers no area and
    // the division below would have no meaning.
    if (det == 0 || !std::isfinite(det)) return 0;
    const double dx = x - m[4], dy = y - m[5];
    const float lx = static_cast<float>((m[3] * dx - m[2] * dy) / det);
    const float ly = static_cast<float>((m[0] * dy - m[1] * dx) / det);
    const layers::Rect& box = layer.rect;
    // From here on the mapped point counts, not the one passed in. The box has the same half-open
    // edges as the clip.
    if (!(box.x <= lx && lx < box.x + box.width && box.y <= ly && ly < box.y + box.height))
        return 0;
    if (!usable(layout)) return 0;
    const std::optional<ElementId> element = layout_element(layout, node_id);
    if (!element) return 0;
    const std::optional<RenderItemId> item = live_item(*layout.document, *element);
    if (!item) return 0;
    const Document& document = *layout.document;
    const vireolay::RenderItem& ri = vireolay::render_arena::get(document.render, *item);
    // The item's `pos` is relative, while the mapped point is in document coordinates. Taking
    // `pos` and the item's own sticky offset off its document position leaves the origin that the
    // point must be measured from.
    const vireolay::Rect placed_rect =
        vireolay::render_tree::document_rect(document, *item, layout.context.container());
    const vireolay::Point own = vireolay::render_tree::sticky_offset(document, *item);
    // With the item at document x 120, a `pos.x` of 20 and no sticky offset, the origin is 100,
    // and a point at 125 becomes 25: still 5 to the right of the item's left edge.
    const float px = lx - (placed_rect.x - ri.pos.x - own.x);
    const float py = ly - (placed_rect.y - ri.pos.y - own.y);
    // A point inside the layer's box can still hit nothing, for instance where pointer-events is
    // "none". The 0 then sends element_at_point on to the next layer.
    return nearest_node_id(layout, hit_in(layout, *item, px, py), out);
}

}  // namespace

// The pointers are borrowed from the renderer's current layout, so each query takes a fresh access
// and none is kept across a layout step. The options are set in every case; the document may be
// null.
LayoutAccess layout_access(Renderer& r) {
    LayoutAccess layout;
    layout.document = r.layout.document();
    layout.node_map = &r.layout.state.node_map;
    layout.context.options = &r.layout.options;
    layout.names = r.layout.options.names;
    return layout;
}

int64_t node_id_of(const Document& document, std::optional<ElementId> element) {
    // Other kinds of element are turned away before their attributes are looked at.
    if (!element || !vireolay::is_element_box(document.at(*element).kind)) return 0;
    const auto& attributes = document.at(*element).attributes;
    const auto it = attributes.find(std::string(kNodeIdAttribute));
    if (it == attributes.end()) return 0;
    const std::string_view text = it->second;
    // Without a NUL byte `find` gives npos and the whole text is read; "42", a NUL and "7" read as
    // 42.
    return parse_html_integer(text.substr(0, text.find('\0')));
}

std::optional<ElementId> layout_element(const LayoutAccess& layout, int64_t node_id) {
    if (layout.document == nullptr || layout.node_map == nullptr) return std::nullopt;
    // Element ids are indices into the document's elements. An entry at or past their end counts
    // as missing, which keeps the later `at` calls in range.
    const auto it = layout.node_map->find(node_id);
    if (it == layout.node_map->end() || it->second >= layout.document->elements.size())
        return std::nullopt;
    return it->second;
}

// --- the element at a point

int64_t element_at_point(Renderer& r, Rect* out, double x, double y) {
    const LayoutAccess layout = layout_access(r);
    const std::map<int64_t, layers::Layer>& records = r.layer_page.tree.layers;
    if (!records.empty()) {
        std::vector<std::pair<uint32_t, int64_t>> order;
        order.reserve(records.size());
        for (const auto& [id, layer] : records) order.emplace_back(layer.paint_index, id);
        // Descending pairs compare the paint index first and the node id on a tie: (5, 10), (7,
        // 3), (5, 12) are visited as 7/3, 5/12, 5/10.
        std::sort(order.begin(), order.end(), std::greater<>());
        // Read once for the whole search, so that all layers are placed at the same moment.
        const double now = r.now_seconds();
        for (const auto& [key, id] : order) {
            const auto it = records.find(id);
            if (it == records.end())
                platform::fatal_stop("renderer::element_at_point: the layer lookup");
            if (const int64_t hit = hit_layer(r, layout, id, it->second, now, out, x, y); hit != 0)
                return hit;
        }
    }
    // Reached when there are no layers or none of them answered. The point is used as it came,
    // since no layer transform applies to the document as a whole.
    if (!usable(layout) || !layout.document->render.root_item) return 0;
    const std::optional<ElementId> hit = hit_in(layout, *layout.document->render.root_item,
                                                static_cast<float>(x), static_cast<float>(y));
    return nearest_node_id(layout, hit, out);
}

// --- canvas fonts

std::pair<uint32_t, CanvasFontMetrics> resolve_canvas_font(Renderer& r,
                                                           std::string_view font_text) {
    CanvasFontMetrics metrics;
    // An installed resolver takes over entirely: the renderer's own cache and handle list are
    // neither read nor filled.
    if (r.font_resolver) {
        if (!r.channel) return {0, metrics};
        const uint32_t handle = r.font_resolver->resolve(*r.channel, font_text, metrics);
        return {handle, metrics};
    }
    std::unordered_map<std::string, CachedCanvasFont>& cache = r.queries.font_cache;
    // The cache is asked before the channel is tested, so a known font still answers without a
    // channel. The key is the exact text: two spellings of one font are two entries and two
    // requests.
    if (const auto it = cache.find(std::string(font_text)); it != cache.end())
        return {it->second.handle, it->second.metrics};
    if (!r.channel) return {0, metrics};
    const css::FontSpec spec = css::parse_font(font_text);
    const std::optional<remote::FontAnswer> answer =
        r.channel->request_font(spec.family, spec.size, spec.weight, spec.italic);
    // A failure is not cached; the same text asks the remote side again next time.
    if (!answer || answer->handle == 0) return {0, metrics};
    metrics = answer->metrics;
    // Done before the entry is stored, so a cached answer carries the same metrics as the first
    // one.
    glue::fill_em_heights(metrics, spec.size);
    cache.emplace(std::string(font_text), CachedCanvasFont{answer->handle, metrics});
    // Each answered request adds one handle, and release_canvas_fonts later sends one message for
    // each.
    r.queries.font_handles.push_back(answer->handle);
    return {answer->handle, metrics};
}

// Without a channel nothing is sent, yet both containers are emptied. Handles given out earlier
// must not be used afterwards; the next request for the same text gets a new one.
void release_canvas_fonts(Renderer& r) {
    if (r.channel)
        for (const uint32_t handle : r.queries.font_handles) r.channel->send_value_70(handle);
    r.queries.font_handles.clear();
    r.queries.font_cache.clear();
}

// --- styles

std::string custom_property_value(Renderer& r, int64_t node_id, std::string_view property) {
    const LayoutAccess layout = layout_access(r);
    const std::optional<ElementId> element = layout_element(layout, node_id);
    if (!element || !usable(layout)) return {};
    const Document& document = *layout.document;
    const vireolay::Element& e = document.at(*element);
    if (!vireolay::is_element_box(e.kind)) return {};
    // A name that the string table does not hold cannot match a declaration, so the ancestors need
    // not be searched.
    const std::optional<vireolay::StringId> id = vireolay::string_id::find(*layout.names, property);
    if (!id) return {};
    vireolay::computed::CustomPropertyResolver resolver;
    // The lookup starts at the element's own declarations and has the parent to go on from. It
    // borrows `e` and the document, which must not change until the values are serialized.
    resolver.own = &e.declared;
    resolver.document = &document;
    resolver.parent = e.parent;
    resolver.options = layout.context.options;
    std::vector<vireolay::ComponentValue> values;
    if (resolver.lookup(*id, values) != vireolay::computed::CustomPropertyResolver::Found::Value)
        return {};
    // A delimiter is a token that stands for one code point.
    const auto is_delimiter = [](const vireolay::ComponentValue& v) { return v.kind > 0; };
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        // A space goes only between two values that are not delimiters: `1px` and `2px` become
        // "1px 2px", while `a`, a comma and `b` become "a,b".
        if (i > 0 && !is_delimiter(values[i - 1]) && !is_delimiter(values[i])) text += ' ';
        text += vireolay::css_parser::serialize_component_value(values[i], false);
    }
    return css::trim_to_string(text);
}

namespace {

// Adds what only the layout knows to a record built from styles. `has_box` tells whether a box was
// there; the numbers are copied either way.
void fill_box(computed_style::ComputedStyle& record, const geometry::BoxModel& box) {
    record.has_box = box.present != 0;
    std::copy(std::begin(box.margin), std::end(box.margin), record.used_margin.begin());
    std::copy(std::begin(box.padding), std::end(box.padding), record.used_padding.begin());
    std::copy(std::begin(box.border), std::end(box.border), record.used_border.begin());
    record.box_size = {box.width, box.height};
}

}  // namespace

JsonValue computed_style_object(Renderer& r, int64_t node_id, std::string_view pseudo,
                                const std::vector<std::pair<std::string, std::string>>& animated) {
    const LayoutAccess layout = layout_access(r);
    const std::optional<ElementId> element = layout_element(layout, node_id);
    if (!element || !usable(layout)) return JsonValue::make_object();
    const Document& document = *layout.document;
    computed_style::QueryContext context{layout.names, layout.context.options};
    // The order matters: the record comes from the styles, the used box sizes of the element and
    // its pseudo-elements are put in next, and only then does `compute` turn it into text.
    computed_style::ComputedStyle record =
        computed_style::build_record(document, context, *element, 0);
    fill_box(record, geometry::box_model(document, layout.context, *element));
    const vireolay::Element& e = document.at(*element);
    if (vireolay::is_element_box(e.kind)) {
        // Only the first ::before and the first ::after child count. Each flag is set even when
        // the record has no such part, so a later child of the same kind is passed over too.
        bool before_done = false, after_done = false;
        for (const ElementId child : e.children) {
            const vireolay::ElementKind kind = document.at(child).kind;
            if (kind == vireolay::ElementKind::Before && !before_done) {
                before_done = true;
                if (record.before)
                    fill_box(*record.before, geometry::box_model(document, layout.context, child));
            } else if (kind == vireolay::ElementKind::After && !after_done) {
                after_done = true;
                if (record.after)
                    fill_box(*record.after, geometry::box_model(document, layout.context, child));
            }
        }
    }
    return computed_style::compute(record, pseudo, animated);
}

std::optional<TextareaBox> textarea_inner_box(Renderer& r, int64_t node_id) {
    const LayoutAccess layout = layout_access(r);
    const std::optional<ElementId> element = layout_element(layout, node_id);
    // layout_element has already proved the document, and neither the options nor the names are
    // read here, so usable() is not needed.
    if (!element) return std::nullopt;
    const Document& document = *layout.document;
    const std::optional<RenderItemId> item = live_item(document, *element);
    if (!item) return std::nullopt;
    const vireolay::RenderItem& ri = vireolay::render_arena::get(document.render, *item);
    // The extent below is that of laid-out inline content, so an item of any other box kind gives
    // none rather than a misleading size.
    if (ri.box_kind != vireolay::BoxKind::InlineContent) return std::nullopt;
    const vireolay::Size extent = vireolay::render_tree::content_extent(document, *item);
    return TextareaBox{ri.padding.left,   ri.padding.top, ri.padding.right,
                       ri.padding.bottom, extent.width,   extent.height};
}

// --- SVG geometry

namespace {

// The path is built anew on each call and handed over by value; the callers share no state and see
// the current layout.
std::optional<vireolay::PathBuilder> shape_of(const LayoutAccess& layout, int64_t node_id) {
    const std::optional<ElementId> element = layout_element(layout, node_id);
    if (!element || !usable(layout)) return std::nullopt;
    return vireolay::el_svg::shape_path(*layout.document, *layout.context.options, *element);
}

}  // namespace

std::optional<Rect> svg_text_box(Renderer& r, int64_t node_id) {
    const LayoutAccess layout = layout_access(r);
    const std::optional<ElementId> element = layout_element(layout, node_id);
    if (!element || !usable(layout)) return std::nullopt;
    // Text has no shape path, so its box comes from its laid-out runs and not through shape_of.
    const std::optional<vireolay::Rect> box =
        vireolay::el_svg::text_bounds(*layout.document, *element, layout.context);
    if (!box) return std::nullopt;
    return Rect{box->x, box->y, box->width, box->height};
}

bool has_svg_shape(Renderer& r, int64_t node_id) {
    // Builds the whole path just to learn whether there is one; a caller that needs a measure next
    // can ask for it directly.
    return shape_of(layout_access(r), node_id).has_value();
}

PathMeasure svg_path_measure(Renderer& r, int64_t node_id, float distance) {
    const std::optional<vireolay::PathBuilder> path = shape_of(layout_access(r), node_id);
    if (!path) return {};
    // Any negative distance is passed on as -1, so -0.5 and -300 both give the total length, with
    // x and y left at 0. For other distances it is `length` that stays 0.
    if (distance < 0)
        return PathMeasure{vireolay::render_layout::point_at_length(*path, -1).length, 0, 0};
    const vireolay::PathPoint p = vireolay::render_layout::point_at_length(*path, distance);
    if (!p.valid) return {};
    return PathMeasure{0, p.x, p.y};
}

std::optional<Bounds> svg_shape_bbox(Renderer& r, int64_t node_id) {
    const std::optional<vireolay::PathBuilder> path = shape_of(layout_access(r), node_id);
    if (!path) return std::nullopt;
    const std::optional<geometry::ElementRect> box = geometry::sampled_path_bounds(*path);
    if (!box) return std::nullopt;
    // Turns origin and size into corners: x 10, y 20, width 30, height 40 become 10, 20, 40, 60.
    return Bounds{box->x, box->y, box->x + box->width, box->y + box->height};
}

// --- media texts

double media_min_width(std::string_view text) {
    return number_after_keyword(text, "min-width");
}

double number_after_keyword(std::string_view text, std::string_view keyword) {
    // In "(min-width: 600px)" the colon and the space are skipped and reading stops at the "p",
    // giving 600. The unit is ignored, so "40em" gives 40. NaN means that the keyword is absent,
    // not that its number is.
    const std::optional<size_t> at = find_from(text, keyword, 0);
    if (!at) return std::numeric_limits<double>::quiet_NaN();
    size_t start = *at + keyword.size();
    while (start < text.size() && (text[start] == ':' || text[start] == ' ')) ++start;
    std::string_view number = text.substr(start);
    number = number.substr(0, number.find('\0'));
    return cstd::strtod_exact(number).value;
}

// --- JSON

float to_f32(float value) {
    // The volatile store forces the value through a 32-bit float in memory, dropping any extra
    // precision held in a register.
    volatile float stored = value;
    return stored;
}

JsonValue rect_to_json(const Rect& rect) {
    JsonValue out = JsonValue::make_object();
    out.insert_f64("x", rect.x);
    out.insert_f64("y", rect.y);
    out.insert_f64("width", rect.width);
    out.insert_f64("height", rect.height);
    out.insert_f64("top", rect.y);
    out.insert_f64("left", rect.x);
    // The sum is rounded to f32 before it widens to f64: x 16777216 plus width 1 gives 16777216,
    // not 16777217.
    out.insert_f64("right", to_f32(rect.x + rect.width));
    out.insert_f64("bottom", to_f32(rect.y + rect.height));
    return out;
}

void push(JsonValue& array, JsonValue element) {
    // A value that was not an array loses what it held.
    if (!array.is_array()) array = JsonValue::make_array();
    array.as_array().push_back(std::move(element));
}

void push_int(JsonValue& array, int32_t value) {
    push(array, JsonValue::make_number(value));
}

// --- the default clock

double monotonic_ms() {
    // Set by the first call, before that call takes its own reading, so the clock starts at about
    // 0.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < 0) return 0;
    // Whole seconds and the remainder are converted apart: 2.5 s is 2 * 1000 plus 500000000 /
    // 1000000, or 2500.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
    return static_cast<double>(seconds.count()) * 1000.0 +
           static_cast<double>(nanos.count()) / 1000000.0;
}

}  // namespace renderer
