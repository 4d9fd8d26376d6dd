// The script queries: target resolution, the query vocabulary and its
// error answers, and the renderer's own viewport and element-at-point
// queries through the same path.
#include "widget/renderer/queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/render_tree/render_tree.h"
#include "widget/canvas/queries.h"
#include "widget/compositor/layer_transform.h"
#include "widget/canvas/shadow_canvas.h"
#include "widget/geometry/element_geometry.h"
#include "widget/record_hash/record_hash.h"
#include "widget/renderer/query_helpers.h"
#include "widget/renderer/renderer.h"

namespace renderer {

namespace {

using json::JsonValue;
using vireolay::Document;
using vireolay::ElementId;
using vireolay::RenderItemId;

// A side limit and an area limit work together. 8192 by 2048 is exactly 16777216 pixels and is
// allowed, while 8192 by 8192 passes the side limit and is refused for its area.
constexpr int32_t kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = 16777216;
constexpr std::string_view kDefaultCanvasFont = "10px sans-serif";

JsonValue error(std::string_view text) {
    JsonValue out = JsonValue::make_object();
    out.insert_str("error", text);
    return out;
}

// A value of another JSON type is treated like a missing key, so callers cannot tell the two
// apart.
std::string_view string_or(const JsonValue& query, std::string_view key,
                           std::string_view fallback) {
    const JsonValue* v = query.get(key);
    return v && v->is_string() ? v->as_string() : fallback;
}

double number_or_zero(const JsonValue& query, std::string_view key) {
    const JsonValue* v = query.get(key);
    return v && v->is_number() ? v->as_number() : 0.0;
}

// Only ids in the 32-bit signed range can be addressed; anything else
// reads as 0.
int64_t read_id(const JsonValue* v) {
    if (!v || !v->is_number()) return 0;
    const double d = v->as_number();
    // The bounds lie one outside the 32-bit range and are exclusive, so fractions at the edge
    // still truncate into it: 2147483647.5 becomes 2147483647, and 7.9 becomes 7. NaN fails the
    // comparison and gives 0, so the cast below only sees values it can hold.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int64_t>(d);
}

// A finite number truncated toward zero and saturated to 32 bits; 0 for
// anything else.
int32_t saturated_i32(const JsonValue& query, std::string_view key) {
    const JsonValue* v = query.get(key);
    if (!v || !v->is_number() || !std::isfinite(v->as_number())) return 0;
    const double d = std::trunc(v->as_number());
    // The limits are compared as doubles, which hold them exactly, before the cast, because
    // casting a value out of range is undefined. 3000000000 becomes 2147483647.
    if (d <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (d >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(d);
}

int32_t image_side(const JsonValue& query, std::string_view key) {
    // A missing, negative or non-finite side becomes 0, so an image request can have an area of
    // zero. A side of 9000 becomes 8192 and is not refused.
    return std::clamp(saturated_i32(query, key), 0, kMaxImageSide);
}

// The state of one answer. It holds references to the renderer and to the query object, so it must
// not outlive the answer_query call that fills it. `element` stays empty when the query names no
// target or the target is not in the layout.
struct Query {
    Renderer& r;
    const JsonValue& query;
    bool has_id = false;
    int64_t id = 0;
    uint32_t index = 0;  // the target's shadow slot
    LayoutAccess layout{};
    std::optional<ElementId> element{};  // the target in the layout
};

Rect to_rect(const geometry::ElementRect& r) {
    return Rect{r.x, r.y, r.width, r.height};
}

// --- "cs"

JsonValue computed_style(Query& q) {
    const JsonValue* prop = q.query.get("prop");
    // A target without layout still gets the type of answer that was asked for: an empty string
    // for a single property, an empty object for the whole style.
    if (!q.element) return prop ? JsonValue::make_string("") : JsonValue::make_object();
    if (prop) {
        // A `prop` that is not a string is looked up as an empty name, so it still takes the
        // single-property path.
        const std::string_view name = prop->is_string() ? prop->as_string() : std::string_view();
        return JsonValue::make_string(custom_property_value(q.r, q.id, name));
    }
    std::vector<std::pair<std::string, std::string>> animated;
    // Animated values are sampled only while the tree is neither frozen nor stopped and painting
    // is not limited. Otherwise the list stays empty and the style is answered without them.
    if (!q.r.shadow.frozen() && !q.r.shadow.stopped() && !q.r.paint_limited)
        animated = q.r.animations.sample_element(q.r.now_seconds(), q.id).pairs;
    return computed_style_object(q.r, q.id, string_or(q.query, "pseudo", ""), animated);
}

// --- "box"

JsonValue box_metrics(Query& q) {
    // An element id alone is not enough for the geometry calls, which need the document and its
    // layout options too. When one is missing, the rectangle stays zero and so do the metrics
    // derived from it.
    const bool held =
        q.element && q.layout.document != nullptr && q.layout.context.options != nullptr;
    geometry::ElementRect rect{};
    std::optional<RenderItemId> item;
    if (held) {
        rect = geometry::element_rect(*q.layout.document, q.layout.context, *q.element);
        item = vireolay::render_tree::first_render_item(*q.layout.document, *q.element);
    }
    float left = 0, right = 0, top = 0, bottom = 0;
    // Without a render item the offsets are the rectangle's own position and the offset parent is
    // 0. With one, all three are replaced below.
    double offset_top = rect.y, offset_left = rect.x;
    int64_t offset_parent = 0;
    const vireolay::RenderItem* ri = nullptr;
    if (item) {
        const Document& document = *q.layout.document;
        ri = &vireolay::render_arena::get(document.render, *item);
        left = ri->border.left;
        right = ri->border.right;
        top = ri->border.top;
        bottom = ri->border.bottom;
        const geometry::OffsetMetrics m =
            geometry::offset_metrics(document, q.layout.context, *item);
        offset_top = m.top;
        offset_left = m.left;
        offset_parent = node_id_of(document, m.parent);
    }
    // The client size is the border box less its borders: 100 wide with borders of 2 gives 96.
    // Borders wider than the box are held at 0 and do not give a negative size.
    const float client_width = std::max(rect.width - left - right, 0.0f);
    const float client_height = std::max(rect.height - top - bottom, 0.0f);
    float scroll_width = client_width, scroll_height = client_height;
    if (item) {
        const Document& document = *q.layout.document;
        // True for any overflow other than visible, scrolling values included. The end padding is
        // then added to the content's far edge below.
        const bool hidden =
            document.at(*q.element).style->overflow != vireolay::overflow_value::kVisible;
        // Negative infinity marks that no content edge was found, so an edge at a negative
        // coordinate is still told apart from none.
        float far_right = -std::numeric_limits<float>::infinity();
        float far_bottom = far_right;
        geometry::scroll_extent(document, q.layout.context, *item, far_right, far_bottom, hidden);
        // The distance is measured from the inner side of the left border and is never less than
        // the client width. A far edge at 260, padding of 5, rect.x of 10 and a border of 2 give
        // 253. If no edge was found, the infinity loses to the client width.
        scroll_width = std::max(far_right + (hidden ? ri->padding.right : 0.0f) - (rect.x + left),
                                client_width);
        if (far_bottom != -std::numeric_limits<float>::infinity())
            scroll_height = std::max(
                far_bottom + (hidden ? ri->padding.bottom : 0.0f) - (rect.y + top), client_height);
    }
    // Runs last because a textarea's inner box replaces the general scroll size. Padding of 4 on
    // both sides and content 300 wide give 308, or the client width if that is larger. The has_id
    // test comes first since the shadow slot is only set for a query with a target.
    if (q.has_id && q.r.shadow.live_node(q.index).tag == "textarea") {
        if (const std::optional<TextareaBox> inner = textarea_inner_box(q.r, q.id)) {
            scroll_width = std::max(
                inner->padding_left + inner->padding_right + inner->content_width, client_width);
            scroll_height = std::max(
                inner->padding_top + inner->padding_bottom + inner->content_height, client_height);
        }
    }
    JsonValue out = JsonValue::make_object();
    out.insert_f64("offsetWidth", rect.width);
    out.insert_f64("offsetHeight", rect.height);
    out.insert_f64("offsetTop", offset_top);
    out.insert_f64("offsetLeft", offset_left);
    out.insert_f64("offsetParent", static_cast<double>(offset_parent));
    out.insert_f64("clientWidth", client_width);
    out.insert_f64("clientHeight", client_height);
    out.insert_f64("clientTop", top);
    out.insert_f64("clientLeft", left);
    out.insert_f64("scrollWidth", scroll_width);
    out.insert_f64("scrollHeight", scroll_height);
    out.insert_int("scrollTop", 0);
    out.insert_int("scrollLeft", 0);
    return out;
}

// --- "rect" and "rects"

JsonValue element_rect(Query& q) {
    // A target that is not laid out answers with a zero rectangle, where the list form below
    // answers with an empty list.
    if (!q.element || q.layout.document == nullptr) return rect_to_json(Rect{});
    return rect_to_json(
        to_rect(geometry::transformed_rect(*q.layout.document, q.layout.context, *q.element)));
}

JsonValue element_rects(Query& q) {
    JsonValue list = JsonValue::make_array();
    if (!q.element) return list;
    // An element without a document gives one zero rectangle, so a client that reads the first
    // entry finds one.
    if (q.layout.document == nullptr) {
        push(list, rect_to_json(Rect{}));
        return list;
    }
    const Document& document = *q.layout.document;
    // Each fragment goes through the box transforms on its own, so an element broken into three
    // fragments gives three rectangles and not their union.
    for (const geometry::ElementRect& f :
         geometry::fragment_rects(document, q.layout.context, *q.element))
        push(list, rect_to_json(to_rect(
                       geometry::apply_box_transforms(document, q.layout.context, *q.element, f))));
    // A laid-out element without fragments still answers with one entry, the same rectangle that
    // "rect" gives.
    if (list.as_array().empty())
        push(list, rect_to_json(to_rect(
                       geometry::transformed_rect(document, q.layout.context, *q.element))));
    return list;
}

// --- "svg"

JsonValue box_object(float x, float y, float width, float height) {
    JsonValue out = JsonValue::make_object();
    out.insert_f64("x", x);
    out.insert_f64("y", y);
    out.insert_f64("width", width);
    out.insert_f64("height", height);
    return out;
}

JsonValue svg_geometry(Query& q) {
    const std::string_view method = string_or(q.query, "method", "");
    if (!q.element) return error("unsupported");
    // Text is tried before shapes. A text element answers these two methods from its box, and
    // other methods fall through to the shape test.
    if (const std::optional<Rect> text = svg_text_box(q.r, q.id)) {
        if (method == "getBBox") return box_object(text->x, text->y, text->width, text->height);
        if (method == "getComputedTextLength") return JsonValue::make_number(text->width);
    }
    if (!has_svg_shape(q.r, q.id)) return error("unsupported");
    if (method == "getBBox") {
        const std::optional<Bounds> b = svg_shape_bbox(q.r, q.id);
        if (!b) return error("unsupported");
        // The shape's bounds are kept as corners and turned into a size here: min_x 10 and max_x
        // 50 give a width of 40.
        return box_object(b->min_x, b->min_y, b->max_x - b->min_x, b->max_y - b->min_y);
    }
    if (method == "getPointAtLength") {
        double d = 0;
        const JsonValue* args = q.query.get("args");
        if (args && args->is_array() && !args->as_array().empty() &&
            args->as_array()[0].is_number())
            d = args->as_array()[0].as_number();
        // A missing, negative or non-finite distance means the start of the path. The clamp also
        // keeps a client's negative number from reaching svg_path_measure, where -1 is what the
        // total-length query passes.
        if (!std::isfinite(d) || d < 0) d = 0;
        const PathMeasure p = svg_path_measure(q.r, q.id, static_cast<float>(d));
        JsonValue out = JsonValue::make_object();
        out.insert_f64("x", p.x);
        out.insert_f64("y", p.y);
        return out;
    }
    // Only the length is read from this measure. The -1 takes the place of a distance, as no point
    // on the path is wanted.
    if (method == "getTotalLength")
        return JsonValue::make_number(svg_path_measure(q.r, q.id, -1).length);
    return error("unsupported");
}

// --- "anims"

JsonValue playback_fields(JsonValue out, const animations::AnimationControl* control, double now,
                          double start, double uncontrolled_current, bool uncontrolled_paused) {
    // The caller's time holds only for an animation without a control. With one, a hold time wins,
    // else the time runs from the control's start at its rate: start 10 s, now 12 s and rate 0.5
    // give 1 s. A control without a start time gives 0.
    double current = uncontrolled_current;
    if (control) {
        current = control->hold_time
                      ? *control->hold_time
                      : (now - control->start_time.value_or(now)) * control->playback_rate;
    }
    // The origin stays the record's own start time even under a control. Times are kept in seconds
    // and leave here in milliseconds.
    out.insert_f64("origin", start * 1000.0);
    out.insert_f64("currentTime", current * 1000.0);
    out.insert_f64("playbackRate", control ? control->playback_rate : 1.0);
    // Under a control, being paused simply means having a hold time, and the record's own paused
    // state is not consulted.
    out.insert_bool("paused", control ? control->hold_time.has_value() : uncontrolled_paused);
    return out;
}

JsonValue animation_head(std::string_view kind, int64_t id, std::string_view name, uint32_t index) {
    JsonValue out = JsonValue::make_object();
    out.insert_str("kind", kind);
    out.insert_f64("id", static_cast<double>(id));
    out.insert_str("name", name);
    out.insert_f64("index", index);
    return out;
}

JsonValue element_animations(Query& q) {
    JsonValue list = JsonValue::make_array();
    std::vector<int64_t> ids;
    if (q.has_id) {
        const JsonValue* subtree = q.query.get("subtree");
        // Only a JSON true asks for the subtree; a 1 or the string "true" counts as false. Without
        // a target no ids are collected and the list comes back empty.
        collect_subtree_ids(q.r.shadow, q.index,
                            subtree && subtree->is_bool() && subtree->as_bool(), ids);
    }
    const animations::Animations& state = q.r.animations;
    const double now = q.r.now_seconds();
    for (const int64_t id : ids) {
        // The list runs by element, with an element's transitions placed before its CSS
        // animations. The caller's `index` counts only within the CSS animations, and transitions
        // carry 0.
        if (const auto t = state.transitions.find(id); t != state.transitions.end()) {
            for (const auto& [name, tr] : t->second) {
                const animations::AnimationControl* control =
                    state.control(id, animations::kTransitionKey, name);
                // The current time runs from the start time with the delay left in: a transition
                // that started at 5 s reads 300 ms at 5.3 s even if its delay is longer.
                JsonValue o = playback_fields(animation_head("transition", id, name, 0), control,
                                              now, tr.start_time, now - tr.start_time, false);
                o.insert_f64("duration", tr.duration * 1000.0);
                o.insert_f64("delay", tr.delay * 1000.0);
                o.insert_int("iterations", 1);
                o.insert_str("direction", "normal");
                o.insert_str("fill", "backwards");
                o.insert_str("easing", tr.timing_function.text);
                push(list, std::move(o));
            }
        }
        if (const auto a = state.css_animations.find(id); a != state.css_animations.end()) {
            for (size_t i = 0; i < a->second.size(); ++i) {
                const animations::CssAnimationRecord& anim = a->second[i];
                const animations::AnimationControl* control =
                    state.control(id, animations::kAnimationKey, anim.name);
                // A paused animation is measured up to the moment it paused, and earlier pauses
                // push its start forward. A start of 10 s, 2 s of pauses and a pause at 15 s give
                // 3 s, whatever the time is now.
                const double until = anim.paused_at.value_or(now);
                JsonValue o = playback_fields(
                    animation_head("animation", id, anim.name, static_cast<uint32_t>(i)), control,
                    now, anim.start_time, until - (anim.start_time + anim.total_paused_time),
                    anim.play_state_paused != 0);
                o.insert_f64("duration", anim.duration * 1000.0);
                o.insert_f64("delay", anim.delay * 1000.0);
                o.insert_str("direction", anim.direction);
                o.insert_str("fill", anim.fill_mode);
                o.insert_str("easing", anim.timing_function);
                // JSON has no number for infinity, so an endless animation sends null as its
                // iteration count.
                if (std::isfinite(anim.iteration_count))
                    o.insert_f64("iterations", anim.iteration_count);
                else
                    o.insert("iterations", JsonValue::make_null());
                push(list, std::move(o));
            }
        }
    }
    JsonValue out = JsonValue::make_object();
    out.insert("list", std::move(list));
    return out;
}

// --- "viewport", "imageData", "matchMedia"

JsonValue viewport(const Renderer& r) {
    JsonValue out = JsonValue::make_object();
    out.insert_f64("innerWidth", r.widget_width);
    out.insert_int("innerHeight", r.layout_viewport_height);
    out.insert_f64("dpr", r.device_pixel_ratio);
    return out;
}

// The pointer leads into the shadow tree's own map, so use it before that map changes. Null covers
// both a query without a target and a target that is not a canvas.
const shadow::CanvasState* canvas_of(const Query& q) {
    if (!q.has_id) return nullptr;
    const auto& canvases = q.r.shadow.canvases();
    const auto it = canvases.find(q.id);
    return it == canvases.end() ? nullptr : &it->second;
}

// The answer itself carries only the size. The pixels leave through the renderer's pending_binary
// as base64 text, which is set on each path except the "too large" refusal.
JsonValue image_data(Query& q) {
    const int32_t w = image_side(q.query, "w");
    const int32_t h = image_side(q.query, "h");
    // Refused before any pixels are requested or encoded, so this limit bounds the work below.
    if (int64_t(w) * h > kMaxImagePixels) return error("too large");
    // Four bytes a pixel: 2 by 3 gives 24. A reply of any other size is replaced by zeros of the
    // expected length, so the text always matches the width and height in the answer.
    const size_t n = size_t(w) * size_t(h) * 4;
    std::optional<remote::Bytes> pixels;
    if (const shadow::CanvasState* canvas = canvas_of(q); canvas && q.r.channel)
        pixels = q.r.channel->request_image_data(canvas->handle, saturated_i32(q.query, "x"),
                                                 saturated_i32(q.query, "y"), w, h);
    // Zero pixels go as their text alone: 4096x4096 of them are 64 MB.
    if (!pixels || pixels->size() != n)
        q.r.pending_binary = record_hash::encode_base64_zeros(n);
    else
        q.r.pending_binary = record_hash::encode_base64(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(pixels->data()), pixels->size()));
    JsonValue out = JsonValue::make_object();
    out.insert_int("width", w);
    out.insert_int("height", h);
    return out;
}

JsonValue match_media(Query& q) {
    std::string text(string_or(q.query, "query", ""));
    // Only ASCII capitals are folded, and in a copy. The searches below are all for lower-case
    // words and depend on it.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto has = [&text](std::string_view part) {
        return find_from(text, part, 0).has_value();
    };
    const double width = q.r.widget_width;
    bool matches = false;
    if (has("prefers-color-scheme")) {
        // Compares two truths, so both schemes share one line: on a light page a query for light
        // has no "dark" in it, and false equals false gives a match.
        matches = has("dark") == q.r.shadow.dark();
    } else if (const double max = number_after_keyword(text, "max-width"); !std::isnan(max)) {
        // The limit itself matches: a width of 600 satisfies a maximum of 600, and the minimum
        // below works the same way. NaN from the number search means no such feature was read, and
        // the next test gets its turn.
        matches = max >= width;
    } else if (const double min = media_min_width(text); !std::isnan(min)) {
        matches = width >= min;
    } else if (has("hover")) {
        // The page answers as a touch device: "hover: none" and "pointer: coarse" match, while
        // "hover: hover" and "pointer: fine" do not.
        matches = has("none");
    } else if (has("pointer")) {
        matches = has("coarse");
    }
    JsonValue out = JsonValue::make_object();
    out.insert_bool("matches", matches);
    return out;
}

// --- "canvasCall" and "measureText"

JsonValue canvas_call(Query& q) {
    const JsonValue* method_value = q.query.get("method");
    const bool is_text = method_value && method_value->is_string();
    const std::string_view method = is_text ? method_value->as_string() : std::string_view();
    const shadow::CanvasState* canvas = canvas_of(q);
    if (!canvas) {
        // A target without a canvas state answers some getters as an untouched context would: no
        // line dash, the identity transform, and no point in the path. Methods not listed here get
        // the error.
        if (is_text && method == "getLineDash") return JsonValue::make_array();
        if (is_text && method == "getTransform") {
            JsonValue identity = JsonValue::make_array();
            for (const int32_t v : {1, 0, 0, 1, 0, 0}) push_int(identity, v);
            return identity;
        }
        if (is_text && (method == "isPointInPath" || method == "isPointInStroke"))
            return JsonValue::make_bool(false);
        return error("no canvas");
    }
    // Comes after the canvas test, so a target without a canvas hears about that first.
    if (method == "toDataURL") return error("toDataURL unsupported by the vireolay renderer");
    const JsonValue* args = q.query.get("args");
    // Gives the call a value to refer to when the query has no arguments. It must live until the
    // call returns, as it does here.
    const JsonValue none;
    return canvas::answer_query(canvas::state_of(*canvas), method, args ? *args : none);
}

JsonValue measure_text(Query& q) {
    const std::string_view font = string_or(q.query, "font", kDefaultCanvasFont);
    const std::string_view text = string_or(q.query, "text", "");
    // A full cache is emptied before the font is resolved. Doing it afterwards could release the
    // very handle that is about to be measured.
    if (q.r.queries.font_cache.size() >= kCanvasFontCacheLimit) release_canvas_fonts(q.r);
    const auto [handle, m] = resolve_canvas_font(q.r, font);
    // Without a font handle or a channel the width is 0, and the metrics from the resolved font
    // are still reported.
    const float width = handle != 0 && q.r.channel ? q.r.channel->measure_text(handle, text) : 0.0f;
    JsonValue out = JsonValue::make_object();
    out.insert_f64("width", width);
    out.insert_int("actualBoundingBoxLeft", 0);
    out.insert_f64("actualBoundingBoxRight", width);
    // These are estimates from the font's metrics and do not depend on the text: an ascent of 10
    // gives 8, and a descent of 5 gives 3. Only the width comes from measuring.
    out.insert_f64("actualBoundingBoxAscent", to_f32(m.ascent * 0.8f));
    out.insert_f64("actualBoundingBoxDescent", to_f32(m.descent * 0.6f));
    out.insert_f64("fontBoundingBoxAscent", m.ascent);
    out.insert_f64("fontBoundingBoxDescent", m.descent);
    out.insert_f64("emHeightAscent", m.em_ascent);
    out.insert_f64("emHeightDescent", m.em_descent);
    out.insert_f64("hangingBaseline", to_f32(m.ascent * 0.8f));
    out.insert_int("alphabeticBaseline", 0);
    // Baselines are given as heights above the alphabetic one, so the descent turns negative here.
    out.insert_f64("ideographicBaseline", -m.descent);
    return out;
}

// A missing or non-numeric coordinate reads as 0, so a query without a point tests the top left
// corner. The answer is the node id as a plain number.
JsonValue element_from_point(Query& q) {
    const double x = number_or_zero(q.query, "x");
    const double y = number_or_zero(q.query, "y");
    return JsonValue::make_number(static_cast<double>(element_at_point(q.r, nullptr, x, y)));
}

JsonValue validity() {
    JsonValue out = JsonValue::make_object();
    out.insert_bool("valid", true);
    out.insert_str("message", "");
    return out;
}

// Builds the same message shape that a client query has, so the renderer's own queries go through
// handle_message and whatever it does around a query.
JsonValue internal_query(std::string_view name, double x, double y, bool point) {
    JsonValue query = JsonValue::make_object();
    query.insert_str("q", name);
    if (point) {
        query.insert_f64("x", x);
        query.insert_f64("y", y);
    }
    JsonValue message = JsonValue::make_object();
    message.insert_str("type", "query");
    message.insert_int("qid", 0);
    message.insert("query", std::move(query));
    return message;
}

bool is_result(const JsonValue& message) {
    const JsonValue* type = message.get("type");
    return type && type->is_string() && type->as_string() == "result";
}

}  // namespace

// The target is resolved before the name is looked at. An id that cannot be found therefore
// answers "no such element" even for queries such as "viewport" that use no target, and an id that
// is not a number is looked up as 0.
JsonValue answer_query(Renderer& r, const JsonValue& query) {
    // Static because q_object may refer to it for the whole call. A query that is not an object is
    // read as one without keys and ends at "unknown query".
    static const JsonValue kNoKeys = JsonValue::make_object();
    const JsonValue& q_object = query.is_object() ? query : kNoKeys;
    Query q{r, q_object};
    const std::string_view name = string_or(q_object, "q", "");
    if (const JsonValue* id = q_object.get("id")) {
        q.has_id = true;
        q.id = read_id(id);
        const shadow::ShadowTree::Found found = r.shadow.find(q.id);
        // The order matters: the index means something only if the node was found, and live_node
        // is read only once its slot is known to be live. Text and other non-element nodes are
        // refused as well.
        if (!found.found || !r.shadow.slot_is_live(found.index) ||
            r.shadow.live_node(found.index).kind != shadow::NodeKind::Element)
            return error("no such element");
        q.index = found.index;
        q.layout = layout_access(r);
        q.element = layout_element(q.layout, q.id);
    } else {
        // The layout is opened without a target too, but `element` stays empty, so the element
        // queries give their empty forms: zero metrics, an empty list or "unsupported".
        q.layout = layout_access(r);
    }
    if (name == "cs") return computed_style(q);
    if (name == "box") return box_metrics(q);
    if (name == "rect") return element_rect(q);
    if (name == "rects") return element_rects(q);
    if (name == "svg") return svg_geometry(q);
    if (name == "anims") return element_animations(q);
    if (name == "viewport") return viewport(r);
    if (name == "validity") return validity();
    if (name == "imageData") return image_data(q);
    if (name == "matchMedia") return match_media(q);
    if (name == "canvasCall") return canvas_call(q);
    if (name == "measureText") return measure_text(q);
    if (name == "elementFromPoint") return element_from_point(q);
    return error("unknown query");
}

void run_viewport_query(Renderer& r, glue::Outgoing& out) {
    glue::Outgoing produced = r.handle_message(internal_query("viewport", 0, 0, false));
    // The query's own result is dropped, since the renderer has no one to answer. Its other
    // messages still have to reach the client and are passed on.
    for (JsonValue& m : produced.messages)
        if (!is_result(m)) out.messages.push_back(std::move(m));
}

// Takes the hit out of the produced messages and passes the others on to the caller. An empty
// return means that no result held a number, which differs from a hit of 0.
std::optional<int64_t> query_element_at(Renderer& r, double x, double y, glue::Outgoing& out) {
    glue::Outgoing produced = r.handle_message(internal_query("elementFromPoint", x, y, true));
    std::optional<int64_t> hit;
    for (JsonValue& m : produced.messages) {
        if (!is_result(m)) {
            out.messages.push_back(std::move(m));
            continue;
        }
        const JsonValue* result = m.get("result");
        if (!result || !result->is_number()) continue;
        const double d = result->as_number();
        // Casting NaN or a double out of range is undefined, so those cases are settled first. The
        // upper test includes 2 to the 63rd itself, because the largest 64-bit integer is one less
        // and has no exact double.
        if (std::isnan(d))
            hit = 0;
        else if (d <= -9223372036854775808.0)
            hit = std::numeric_limits<int64_t>::min();
        else if (d >= 9223372036854775808.0)
            hit = std::numeric_limits<int64_t>::max();
        else
            hit = static_cast<int64_t>(d);
    }
    return hit;
}

void install_query_services(Services& s) {
    s.find_node = [](Renderer& r, double now, int64_t node_id) -> std::optional<Composited> {
        const layers::NodeTransform t = compositor::layer_transform_at(r.layer_page, now, node_id);
        // A tag of 0 is taken as no composited transform for the node, and the caller gets nothing
        // instead of an identity.
        if (t.tag == 0) return std::nullopt;
        Composited c;
        c.transform = Transform{{t.a, t.b, t.c, t.d, t.e, t.f}};
        c.opacity = t.opacity;
        return c;
    };
    s.answer_query = [](Renderer& r, const JsonValue& query) { return answer_query(r, query); };
    s.run_viewport_query = [](Renderer& r, glue::Outgoing& out) { run_viewport_query(r, out); };
    // The glue's element at a point has no outgoing list: the size report of
    // a step it settles waits in the renderer's reports for the next
    // message, which tells the client and the widget once.
    s.element_at = [](Renderer& r, double x, double y) -> uint64_t {
        const auto [names, bytes] = r.open_name_step();
        // Both flags and the name counts are taken before the owed step ends, as the checks after
        // the hit test need the state from before it.
        const bool was_frozen = r.shadow.frozen();
        const bool was_limited = r.paint_limited;
        // An owed step is ended before the hit test, so the point is tested after that step's work
        // and not ahead of it.
        if (r.step_owed()) {
            r.end_step(true);
            r.report_viewport_pending();
        }
        const int64_t hit = element_at_point(r, nullptr, x, y);
        r.check_name_limit(names, bytes);
        r.apply_flag_rule(was_frozen, was_limited);
        return static_cast<uint64_t>(hit);
    };
}

}  // namespace renderer
