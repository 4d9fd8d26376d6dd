/*
 * Replaces the drawing slots of the layout tests' container with lambdas that turn their arguments
 * into short strings and append them to the log behind g_paint_log. The slots ignore their context
 * pointer, so that global is the one link between them and the running fixture: PaintTest points
 * it at its own log when constructed and clears it when destroyed. A test lays a document out with
 * laid_out and passes it to draw, which empties the log, paints one element and returns a copy of
 * the lines. Several helpers leave out arguments that are zero, so an expected line stays short.
 */
#pragma once

// A test container that lays documents out with the fixed-metric fonts of
// the layout tests and writes one line for every drawing slot called, with
// its arguments, so that tests compare what painting asked for in order.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/paint/draw.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::testing_support {

struct PaintLog {
    std::vector<std::string> calls;
    // Handed out by the image_fit slot whatever URL is asked for. Drawing clears only calls, so a
    // value set by a test holds for its later draws too.
    std::string fit;  // the image's aspect-ratio preference
};

// Null while no PaintTest is alive: log_call then drops its line and image_fit answers with an
// empty string. It holds one log, so only one fixture may be alive at a time.
inline PaintLog* g_paint_log = nullptr;

inline std::string num(float v) {
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 10.0f gives "10" and 0.1f gives
    // "0.1". Values that differ only beyond the sixth digit read alike, and a negative zero prints
    // as "-0".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}
inline std::string rect_text(const Rect& r) {
    return num(r.x) + "," + num(r.y) + " " + num(r.width) + "x" + num(r.height);
}
inline std::string color_text(const WebColor& c) {
    char buffer[16];
    // Two digits a channel make the text nine characters long whatever the colour. StackingTest
    // cuts exactly nine out of a "color" line to look up the element, so the width must not vary.
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
    return buffer;
}
inline std::string radii_text(const CornerRadii& r) {
    if (r.all_zero()) return "r0";
    return "r" + num(r.top_left_x) + "/" + num(r.top_left_y) + " " + num(r.top_right_x) + "/" +
           num(r.top_right_y) + " " + num(r.bottom_right_x) + "/" + num(r.bottom_right_y) + " " +
           num(r.bottom_left_x) + "/" + num(r.bottom_left_y);
}
inline std::string layer_text(const BackgroundPaint& p) {
    std::string s = "border " + rect_text(p.border_box) + " clip " + rect_text(p.clip_box);
    if (!p.radii.all_zero()) s += " " + radii_text(p.radii);
    // One non-zero side is enough to show the rect; an image rect with no size is left out even
    // when its position is not 0,0.
    if (p.image_rect.width != 0 || p.image_rect.height != 0)
        s += " image " + rect_text(p.image_rect);
    if (p.repeat != 0) s += " repeat " + std::to_string(p.repeat);
    if (p.is_root != 0) s += " root";
    if (p.opaque_border != std::array<float, 4>{}) {
        s += " opaque";
        for (const float w : p.opaque_border) s += " " + num(w);
    }
    return s;
}
inline std::string gradient_text(const GradientArgs& g) {
    std::string s = num(g.geometry[0]) + " " + num(g.geometry[1]) + " " + num(g.geometry[2]) + " " +
                    num(g.geometry[3]);
    // Offset and colour are joined without a space: opaque red at 0.5 reads "0.5#ff0000ff".
    for (const GradientStopArg& stop : g.stops)
        s += " " + num(stop.offset) + color_text(stop.color);
    return s;
}
// Style and colour count even at width 0, so two invisible sides of different colours are not the
// same.
inline bool same_side(const BorderSide& a, const BorderSide& b) {
    return a.width == b.width && a.style == b.style && a.color == b.color;
}
inline std::string side_text(const BorderSide& s) {
    // Width, style number, colour: "1:4#000000ff" is 1 px wide, style 4, opaque black.
    return num(s.width) + ":" + std::to_string(s.style) + color_text(s.color);
}

inline void log_call(std::string line) {
    if (g_paint_log != nullptr) g_paint_log->calls.push_back(std::move(line));
}

// Starts from a copy of the layout tests' table, so slots not assigned below keep their behaviour
// there. The object has static storage, which keeps the pointer that the fixture stores in its
// container valid.
inline constexpr DocumentContainerOps kRecordingOps = [] {
    DocumentContainerOps ops = TestContainer::kOps;
    ops.split_text = [](void*, std::string_view text, void* sink_context, TextPieceSink sink) {
        split_words(text, sink_context, sink);
    };
    // The uint64_t and the span of floats are not logged, so a change in either does not show in
    // the lines.
    ops.paint_text = [](void*, SurfaceHandle, std::string_view text, uint64_t, WebColor color,
                        float x, float y, float w, float h, std::span<const float>) {
        log_call("text '" + std::string(text) + "' " + color_text(color) + " " +
                 rect_text({x, y, w, h}));
    };
    ops.paint_list_marker = [](void*, SurfaceHandle, const ListMarker& m) {
        std::string s = "marker " + std::to_string(m.list_style) + " " + rect_text(m.box);
        // Below style 6 the ordinal is left out; style 6 with ordinal 3 adds " #3".
        if (m.list_style >= 6) s += " #" + std::to_string(m.ordinal);
        if (!m.image_url.empty()) s += " url " + std::string(m.image_url);
        log_call(s);
    };
    ops.draw_background_image = [](void*, SurfaceHandle, const BackgroundPaint& p,
                                   std::string_view url, std::string_view) {
        log_call("image " + std::string(url) + " " + layer_text(p));
    };
    ops.fill_background_color = [](void*, SurfaceHandle, const BackgroundPaint& p, WebColor c) {
        log_call("color " + color_text(c) + " " + layer_text(p));
    };
    ops.fill_linear_gradient = [](void*, SurfaceHandle, const BackgroundPaint& p,
                                  const GradientArgs& g) {
        log_call("linear " + gradient_text(g) + " | " + layer_text(p));
    };
    ops.fill_radial_gradient = [](void*, SurfaceHandle, const BackgroundPaint& p,
                                  const GradientArgs& g) {
        log_call("radial " + gradient_text(g) + " | " + layer_text(p));
    };
    ops.fill_conic_gradient = [](void*, SurfaceHandle, const BackgroundPaint& p,
                                 const GradientArgs& g) {
        log_call("conic " + gradient_text(g) + " | " + layer_text(p));
    };
    ops.draw_borders = [](void*, SurfaceHandle, const BorderSet& b, const Rect& box, uint8_t root) {
        std::string s = "borders " + rect_text(box);
        const auto& sd = b.sides;
        // Three neighbouring comparisons are enough to prove four sides equal. Otherwise the sides
        // are written in index order: left, top, right, bottom.
        if (same_side(sd[0], sd[1]) && same_side(sd[1], sd[2]) && same_side(sd[2], sd[3])) {
            s += " all " + side_text(sd[0]);
        } else {
            s += " l " + side_text(sd[0]) + " t " + side_text(sd[1]) + " r " + side_text(sd[2]) +
                 " b " + side_text(sd[3]);
        }
        if (!b.radii.all_zero()) s += " " + radii_text(b.radii);
        if (root != 0) s += " root";
        log_call(s);
    };
    ops.push_clip = [](void*, const Rect& r, const CornerRadii& radii) {
        log_call("push_clip " + rect_text(r) + (radii.all_zero() ? "" : " " + radii_text(radii)));
    };
    ops.pop_clip = [](void*) { log_call("pop_clip"); };
    ops.draw_box_shadow = [](void*, SurfaceHandle, const Rect& box, const CornerRadii& radii,
                             const BoxShadowPaint& s) {
        log_call(std::string(s.inset != 0 ? "inset" : "shadow") + " " + rect_text(box) + " " +
                 num(s.offset_x) + "," + num(s.offset_y) + " blur " + num(s.blur) + " spread " +
                 num(s.spread) + " " + color_text(s.color) +
                 (radii.all_zero() ? "" : " " + radii_text(radii)));
    };
    ops.draw_svg_shape = [](void*, SurfaceHandle, const ShapePath& path) {
        std::string s =
            path.stroke ? "stroke " + num(path.stroke_width) + " " + color_text(path.stroke_color)
                        : "fill";
        // Index into the flat list of coordinates, two floats a point; it runs on from verb to
        // verb.
        size_t p = 0;
        for (const uint8_t verb : path.verbs) {
            static constexpr const char* kLetters[] = {"M", "L", "Q", "C", "Z"};
            s += std::string(" ") + (verb < 5 ? kLetters[verb] : "?") + (verb == 4 ? "" : " ");
            // Points that each verb takes: three for C, two for Q, none for Z and one for the
            // rest, an unknown verb included. A filled C over 1,2,3,4,5,6 reads "fill C
            // 1,2;3,4;5,6".
            const size_t count = verb == 3 ? 3 : verb == 2 ? 2 : verb == 4 ? 0 : 1;
            // Testing p + 1 keeps both halves of a pair in range: when the points run out, the
            // remaining verbs are still written, without numbers.
            for (size_t i = 0; i < count && p + 1 < path.points.size(); ++i, p += 2) {
                s += (i == 0 ? "" : ";") + num(path.points[p]) + "," + num(path.points[p + 1]);
            }
        }
        log_call(s);
    };
    ops.push_transform = [](void*, const TransformGroup& g) {
        log_call("push_transform " + num(g.matrix[0]) + " " + num(g.matrix[1]) + " " +
                 num(g.matrix[2]) + " " + num(g.matrix[3]) + " " + num(g.matrix[4]) + " " +
                 num(g.matrix[5]));
    };
    ops.pop_transform = [](void*) { log_call("pop_transform"); };
    // Returns false without running the callback, so this slot logs nothing of the content itself.
    ops.draw_cached = [](void*, SurfaceHandle, uint64_t, const Rect& r, DrawCallback) {
        log_call("cached " + rect_text(r));
        return false;
    };
    ops.draw_content = [](void*, SurfaceHandle, uint64_t key, const Rect& r, DrawCallback content) {
        // Shows only whether there is a key, so expected lines do not depend on its value. The
        // content runs after this line is logged, and its own calls follow it.
        log_call(std::string(key != 0 ? "content keyed " : "content ") + rect_text(r));
        content();
    };
    ops.image_fit = [](const void*, std::string_view) -> std::string {
        return g_paint_log != nullptr ? g_paint_log->fit : std::string();
    };
    return ops;
}();

// Laid-out documents painted one element at a time through the recording
// container.
class PaintTest : public LayoutTest {
  protected:
    PaintTest() {
        // Set before any document is built, so layout already goes through this table as well.
        container.ops = &kRecordingOps;
        g_paint_log = &log;
        paint.container = &container;
        paint.names = names.get();
        paint.options = &options;
    }
    ~PaintTest() override { g_paint_log = nullptr; }

    Document laid_out(std::string_view html, std::string_view css = "") {
        // The test's rules follow the body rule directly, so at equal specificity they win.
        // Without a margin, and with 10 px lines, expected positions stay simple numbers.
        Document d =
            build(html, std::string("body{margin:0;font-size:10px;line-height:10px}").append(css));
        render_layout::layout_document(d, context);
        return d;
    }

    // Draws the element #id with its item at the document position of its
    // parent's content box and returns the calls.
    std::vector<std::string> draw(Document& d, std::string_view id,
                                  std::optional<Rect> clip = std::nullopt) {
        return draw_element(d, by_id(d, id), item_of(d, id), clip);
    }
    std::vector<std::string> draw_element(Document& d, ElementId element, RenderItemId item,
                                          std::optional<Rect> clip = std::nullopt) {
        log.calls.clear();
        const Rect content = render_tree::document_rect(d, item);
        const RenderItem& r = render_arena::get(d.render, item);
        // Takes the item's own offset off its document position, which leaves the origin of the
        // parent's content box. Content at 3,3 with a pos of 3,3 is therefore drawn from 0,0.
        paint::draw_element(d, paint, content.x - r.pos.x, content.y - r.pos.y, element,
                            SurfaceHandle{}, clip, item);
        return log.calls;
    }

    PaintLog log;
    // The member shares its name with the namespace; in paint::draw_element the name before the
    // colons still finds the namespace, as that lookup ignores variables.
    paint::PaintContext paint;
};

}  // namespace vireolay::testing_support
