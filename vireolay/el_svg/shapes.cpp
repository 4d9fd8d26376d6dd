// SVG shapes: their geometry from attributes, their fill, stroke, dashes
// and gradients, and text runs, drawn through the container.

#include <algorithm>
#include <cmath>

#include "vireolay/base/invariant.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/html/strings.h"
#include "vireolay/svg_geometry/numbers.h"

namespace vireolay::el_svg {
namespace {

using svg_paint::scale_alpha;

// Shifts each channel of the packed value to the bottom and lets the cast drop the higher bits:
// 0x12AB34 gives red 0x12, green 0xAB and blue 0x34. The stop's alpha passes through as it is, so
// any opacity must already be in it.
WebColor stop_color(const SvgGradientStop& stop) {
    return WebColor::rgba(static_cast<uint8_t>(stop.color >> 16),
                          static_cast<uint8_t>(stop.color >> 8), static_cast<uint8_t>(stop.color),
                          stop.alpha);
}

// A use expansion's charge of `bytes` / 256; false, with the budget
// emptied, when it cannot be paid.
bool charge(SvgLookup& lookup, size_t bytes) {
    // Outside a use expansion the work is free and the budget stays as it is.
    if (lookup.use_depth <= 0) return true;
    // The integer division makes anything below 256 cost nothing, while 700 costs 2.
    const int64_t cost = static_cast<int64_t>(bytes / 256);
    if (lookup.budget < 0 || lookup.budget < cost) {
        // Emptying the budget makes later charges of 1 or more fail as well, so smaller items
        // cannot slip in after a refused large one. With 3 left, a cost of 5 leaves 0 and a
        // following cost of 1 is refused, though a cost of 0 still passes.
        lookup.budget = 0;
        return false;
    }
    // The cost is at most the budget here, itself an int32_t, so the narrowing loses nothing and
    // the result cannot go below zero.
    lookup.budget -= static_cast<int32_t>(cost);
    return true;
}

// Flattens a gradient into the kind, number slots and stops of a ShapePath; to_shape_path calls it
// once with the fill's outputs and once with the stroke's.
void set_paint_server(const SvgGradient& g, uint32_t& kind, std::array<float, 7>& geometry,
                      std::vector<GradientStopArg>& stops) {
    // Without stops the outputs keep what they held, which leaves the paint a plain colour.
    if (g.stops.empty()) return;
    if (g.kind == SvgGradientKind::Radial) {
        kind = svg_paint_server::kRadial;
        // The slots are read by position and depend on the kind: the third is the radius here but
        // the end's x in the linear case. Unused slots are zero.
        geometry = {g.start.x, g.start.y, g.radius, g.focus.x, g.focus.y, 0, 0};
    } else {
        kind = svg_paint_server::kLinear;
        geometry = {g.start.x, g.start.y, g.end.x, g.end.y, 0, 0, 0};
    }
    stops.reserve(g.stops.size());
    for (const SvgGradientStop& s : g.stops) stops.push_back({s.offset, stop_color(s)});
}

// The paint properties' ids: built-in names, the same in every table.
struct PaintIds {
    // paint_ids fills these by position, so a field added or moved here needs the same change in
    // its initializer.
    StringId fill, fill_opacity, fill_rule, stroke, stroke_width, stroke_opacity, stroke_linecap,
        stroke_linejoin, stroke_miterlimit, stroke_dasharray, stroke_dashoffset;
};

StringId builtin(std::string_view name) {
    const StringId id = string_id::builtin_id(name);
    // kBuiltinCount stands for "no such name", so a misspelt property stops here instead of being
    // looked up under a meaningless id.
    if (id == names::kBuiltinCount)
        invariant_failed("el_svg: the paint properties are built-in names");
    return id;
}

const PaintIds& paint_ids() {
    // Built once, on the first call, and then shared by all documents, which works because
    // built-in ids do not depend on a document's own name table.
    static const PaintIds ids{builtin("fill"),
                              builtin("fill-opacity"),
                              builtin("fill-rule"),
                              builtin("stroke"),
                              builtin("stroke-width"),
                              builtin("stroke-opacity"),
                              builtin("stroke-linecap"),
                              builtin("stroke-linejoin"),
                              builtin("stroke-miterlimit"),
                              builtin("stroke-dasharray"),
                              builtin("stroke-dashoffset")};
    return ids;
}

}  // namespace

// Reads a length attribute as a plain number, or as a share of `base` when it is a percentage:
// "25%" with a base of 80 gives 20. Whatever else follows the number is ignored, so "10px" gives
// 10.
float svg_length_attribute(const Document& document, ElementId element, float base, float fallback,
                           std::string_view name) {
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return fallback;
    const auto it = e.attributes.find(std::string(name));
    if (it == e.attributes.end() || it->second.empty() || it->second[0] == '\0') return fallback;
    size_t p = 0;
    const std::optional<float> v = next_number(it->second, p);
    if (!v) return fallback;
    // next_number has moved p just past the number, so the percent sign counts only when it
    // follows directly.
    return p < it->second.size() && it->second[p] == '%' ? base * *v / 100 : *v;
}

// Appends the outline of one basic shape to `path`. The result tells whether the tag is a shape at
// all, not whether anything was added: a rect without a width gives true and an empty path, so the
// caller has to test the path too. Tags are compared in lower case. Percentages refer to bw
// across, bh down and bd for a circle's radius.
bool build_geometry(const Document& document, ElementId element, std::string_view tag, float bw,
                    float bh, float bd, PathBuilder& path) {
    const auto len = [&](const char* name, float base, float fallback) {
        return svg_length_attribute(document, element, base, fallback, name);
    };
    if (tag == "rect") {
        const float width = len("width", bw, 0);
        const float height = len("height", bh, 0);
        // The fallback of -1 marks a missing radius; a negative one in the markup is treated the
        // same way below.
        const float rx = len("rx", bw, -1);
        const float ry = len("ry", bh, -1);
        // Written as a negation so that a NaN size is turned away along with zero and negative
        // ones.
        if (!(width > 0 && height > 0)) return true;
        // A missing radius copies the other, and with both missing the corners are square: rx=5
        // alone gives 5 and 5, ry=4 alone gives 4 and 4.
        const float rx_used = rx >= 0 ? rx : std::max(ry, 0.0f);
        const float ry_used = ry >= 0 ? ry : rx_used;
        svg_path::add_rounded_rect(path, len("x", bw, 0), len("y", bh, 0), width, height, rx_used,
                                   ry_used);
        return true;
    }
    if (tag == "circle") {
        const float r = len("r", bd, 0);
        if (r > 0) svg_path::add_ellipse(path, len("cx", bw, 0), len("cy", bh, 0), r, r);
        return true;
    }
    if (tag == "ellipse") {
        const float rx = len("rx", bw, 0);
        const float ry = len("ry", bh, 0);
        if (rx > 0 && ry > 0)
            svg_path::add_ellipse(path, len("cx", bw, 0), len("cy", bh, 0), rx, ry);
        return true;
    }
    if (tag == "line") {
        const float x1 = len("x1", bw, 0), y1 = len("y1", bh, 0);
        const float x2 = len("x2", bw, 0), y2 = len("y2", bh, 0);
        // Unlike the shapes above, a line has no size test: missing coordinates count as 0 and
        // even a line of no length yields two verbs.
        svg_path::move_to(path, x1, y1);
        svg_path::line_to(path, x2, y2);
        return true;
    }
    const Element& e = document.at(element);
    // The view points into the element's own attribute string, so it holds only while the document
    // is unchanged. A missing attribute reads as empty text.
    const auto attribute = [&](const char* name) -> std::string_view {
        if (!is_element_box(e.kind)) return {};
        const auto it = e.attributes.find(name);
        return it == e.attributes.end() ? std::string_view() : std::string_view(it->second);
    };
    if (tag == "path") {
        svg_path::parse_data(path, attribute("d"));
        return true;
    }
    if (tag == "polyline" || tag == "polygon") {
        const std::vector<float> n = parse_number_list(attribute("points"));
        // Testing i + 1 drops an odd number at the end and also copes with an empty list: five
        // numbers make two points.
        for (size_t i = 0; i + 1 < n.size(); i += 2) {
            if (i == 0) {
                svg_path::move_to(path, n[0], n[1]);
            } else {
                svg_path::line_to(path, n[i], n[i + 1]);
            }
        }
        // Closing takes at least two points; a polygon with a single point stays a bare move.
        if (tag == "polygon" && n.size() >= 4) svg_path::close(path);
        return true;
    }
    return false;
}

// Converts the shape into the form the container draws. The verbs are walked in step with the flat
// float list, each taking the number of floats that path_verb_points gives it, and quadratic
// curves are rewritten as cubics, so the output knows only move, line, cubic and close.
ShapePath to_shape_path(const SvgShape& shape) {
    ShapePath out;
    const PathBuilder& p = shape.path;
    out.verbs.reserve(p.verbs.size());
    // A quadratic grows from four floats to six, hence the extra quarter; it is a guess at the
    // size, not a limit.
    out.points.reserve(p.points.size() + p.points.size() / 4);
    size_t at = 0;
    Point current;
    Point start;
    for (const PathVerb verb : p.verbs) {
        const size_t n = 2 * path_verb_points(verb);
        // `at` never passes the end, so the subtraction cannot wrap, and a list too short for its
        // verbs stops here before q is read.
        if (p.points.size() - at < n)
            invariant_failed("el_svg::to_shape_path: a point for every verb");
        const float* q = p.points.data() + at;
        at += n;
        switch (verb) {
            case PathVerb::Move:
                // `current` is needed to convert a quadratic, whose start is not among its own
                // floats, and `start` is where a close returns to.
                start = current = {q[0], q[1]};
                out.verbs.push_back(path_verb::kMove);
                out.points.insert(out.points.end(), {q[0], q[1]});
                break;
            case PathVerb::Line:
                current = {q[0], q[1]};
                out.verbs.push_back(path_verb::kLine);
                out.points.insert(out.points.end(), {q[0], q[1]});
                break;
            // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls come out as (2,
            // 2) and (4, 2).
            case PathVerb::Quad: {
                // The same curve as a cubic: controls two thirds of the way from
                // each end to the quadratic's control.
                const float c1x = current.x + 2.0f / 3 * (q[0] - current.x);
                const float c1y = current.y + 2.0f / 3 * (q[1] - current.y);
                const float c2x = q[2] + 2.0f / 3 * (q[0] - q[2]);
                const float c2y = q[3] + 2.0f / 3 * (q[1] - q[3]);
                out.verbs.push_back(path_verb::kCubic);
                out.points.insert(out.points.end(), {c1x, c1y, c2x, c2y, q[2], q[3]});
                current = {q[2], q[3]};
                break;
            }
            case PathVerb::Cubic:
                out.verbs.push_back(path_verb::kCubic);
                out.points.insert(out.points.end(), q, q + 6);
                current = {q[4], q[5]};
                break;
            case PathVerb::Close:
                out.verbs.push_back(path_verb::kClose);
                // A curve that follows a close without a move begins at the subpath's start, so
                // the current point has to go back there.
                current = start;
                break;
        }
    }
    out.fill_rule = shape.even_odd ? 1 : 0;
    out.fill = shape.fill_enabled;
    out.stroke = shape.stroke_enabled;
    out.fill_color = shape.fill_color;
    out.stroke_color = shape.stroke_color;
    out.stroke_width = shape.stroke_width;
    out.line_cap = shape.line_cap;
    out.line_join = shape.line_join;
    out.miter_limit = shape.miter_limit;
    out.dash = shape.dashes;
    out.dash_offset = shape.dash_offset;
    set_paint_server(shape.fill_gradient, out.fill_paint, out.fill_geometry, out.fill_stops);
    set_paint_server(shape.stroke_gradient, out.stroke_paint, out.stroke_geometry,
                     out.stroke_stops);
    return out;
}

// Draws one shape element: geometry first, then paint, then stroke details, then the container
// call. The order matters, since gradients need the finished points for their bounding box and the
// decision to skip the shape needs both paints and the stroke width.
void draw_shape(SvgWalkState& state, ElementId element) {
    const Document& document = *state.document;
    const PatchOptions& options = *state.options;
    const SvgUseStack stack(state.use_stack);
    const float bw = state.viewport.width;
    const float bh = state.viewport.height;
    // The base for percentages that are neither horizontal nor vertical: the root mean square of
    // the two sides. A viewport of 100 × 700 gives 500, and a square one gives its own side.
    const float bd = std::sqrt((bw * bw + bh * bh) * 0.5f);
    SvgShape shape;
    const std::string tag =
        html::ascii_lower(Document::tag_name(document, *options.names, element));
    // Skips tags that are not shapes as well as shapes whose attributes leave nothing to draw.
    if (!build_geometry(document, element, tag, bw, bh, bd, shape.path) || shape.path.verbs.empty())
        return;
    if (!charge(state.lookup, shape.path.points.size())) return;

    const PaintIds& ids = paint_ids();
    IdReference captures{&state.lookup, state.document, state.options};
    const IdLookup find = id_lookup(captures);
    // A view into the shape's own path, so the path must not change until both gradients are
    // resolved.
    const std::span<const float> points(shape.path.points);

    shape.fill_enabled = svg_paint::resolve_color(document, options, stack, element, ids.fill, true,
                                                  shape.fill_color);
    bool stroke_url = false;
    shape.stroke_enabled = svg_paint::resolve_color(document, options, stack, element, ids.stroke,
                                                    false, shape.stroke_color, &stroke_url);

    const float fill_opacity =
        svg_paint::resolve_number(document, options, 1, stack, element, ids.fill_opacity, true);
    shape.fill_color.alpha = scale_alpha(shape.fill_color.alpha, fill_opacity);
    // Tried when no colour decided the fill. For `none` the property names no gradient, so the
    // fill stays off.
    if (!shape.fill_enabled) {
        if (auto g = svg_paint::resolve_gradient(document, fill_opacity, options, stack, element,
                                                 ids.fill, points, find)) {
            shape.fill_gradient = std::move(*g);
            shape.fill_enabled = true;
            // The last stop doubles as the solid colour beside the gradient. Its alpha already
            // contains the opacity passed to resolve_gradient, so it is not scaled again.
            if (!shape.fill_gradient.stops.empty())
                shape.fill_color = stop_color(shape.fill_gradient.stops.back());
        }
    }
    const float stroke_opacity =
        svg_paint::resolve_number(document, options, 1, stack, element, ids.stroke_opacity, true);
    shape.stroke_color.alpha = scale_alpha(shape.stroke_color.alpha, stroke_opacity);
    // A stroke is off by default, so the gradient search is skipped unless a url was seen.
    if (!shape.stroke_enabled && stroke_url) {
        if (auto g = svg_paint::resolve_gradient(document, stroke_opacity, options, stack, element,
                                                 ids.stroke, points, find)) {
            shape.stroke_gradient = std::move(*g);
            shape.stroke_enabled = true;
            if (!shape.stroke_gradient.stops.empty())
                shape.stroke_color = stop_color(shape.stroke_gradient.stops.back());
        }
    }

    shape.even_odd =
        svg_paint::property_text(document, options, stack, element, ids.fill_rule) == "evenodd";
    const float width =
        svg_paint::resolve_number(document, options, 1, stack, element, ids.stroke_width, true);
    // std::max(NaN, 0.0f) would return NaN, because the comparison is false, so NaN needs its own
    // test.
    shape.stroke_width = std::isnan(width) ? 0.0f : std::max(width, 0.0f);
    const std::string cap =
        svg_paint::property_text(document, options, stack, element, ids.stroke_linecap);
    shape.line_cap = cap == "round" ? 1 : cap == "square" ? 2 : 0;
    const std::string join =
        svg_paint::property_text(document, options, stack, element, ids.stroke_linejoin);
    shape.line_join = join == "round" ? 1 : join == "bevel" ? 2 : 0;
    shape.miter_limit = svg_paint::resolve_number(document, options, 4, stack, element,
                                                  ids.stroke_miterlimit, true);
    shape.dash_offset = svg_paint::resolve_number(document, options, 0, stack, element,
                                                  ids.stroke_dashoffset, true);
    for (const ComponentValue& v : svg_paint::property_values(document, options, stack, element,
                                                              ids.stroke_dasharray, true)) {
        // Commas and keywords between the lengths are passed over, units are dropped and negative
        // lengths become 0.
        if (v.kind == css_kind::kNumber || v.kind == css_kind::kDimension)
            shape.dashes.push_back(std::max(v.number, 0.0f));
    }
    // Dashes and gaps alternate, so an odd list is repeated once to pair up: 5 3 2 becomes 5 3 2 5
    // 3 2.
    if (shape.dashes.size() % 2 == 1) {
        const size_t n = shape.dashes.size();
        // n is fixed beforehand because the list grows inside the loop; testing against size()
        // would never end.
        for (size_t i = 0; i < n; ++i) shape.dashes.push_back(shape.dashes[i]);
    }
    // Has to come before the next test, so that a shape with no fill and a zero-width stroke is
    // dropped.
    if (shape.stroke_width == 0) shape.stroke_enabled = false;
    if (!shape.fill_enabled && !shape.stroke_enabled) return;
    if (state.container == nullptr || state.container->ops == nullptr) return;
    state.container->ops->draw_svg_shape(state.container->self, state.origin, to_shape_path(shape));
}

// Lays out the text once, then paints it run by run. Paint is resolved from each run's own
// element, so runs within one text can differ in colour and opacity.
void draw_text(SvgWalkState& state, ElementId element) {
    const Document& document = *state.document;
    const PatchOptions& options = *state.options;
    const SvgUseStack stack(state.use_stack);
    const LayoutContext context{state.options};
    const std::optional<SvgTextLayout> layout = layout_text(document, context, stack, element);
    if (!layout) return;
    const StringId fill = paint_ids().fill;
    const StringId fill_opacity = paint_ids().fill_opacity;
    for (const SvgTextRun& run : layout->runs) {
        // A refused charge ends the whole text, while an unpainted run below skips just itself.
        // Runs already painted stay.
        if (!charge(state.lookup, run.text.size())) return;
        WebColor colour;
        // False for `none` and also for a url with no colour after it; such runs are not drawn.
        if (!svg_paint::resolve_color(document, options, stack, run.element, fill, true, colour))
            continue;
        colour.alpha =
            scale_alpha(colour.alpha, svg_paint::resolve_number(document, options, 1, stack,
                                                                run.element, fill_opacity, true));
        // Tested after the charge, and the loop goes on, so the budget is spent the same with or
        // without a container.
        if (state.container == nullptr || state.container->ops == nullptr) continue;
        state.container->ops->paint_text(state.container->self, state.origin, run.text,
                                         document.at(run.element).style->font, colour, run.x, run.y,
                                         run.width, run.height, {});
    }
}

}  // namespace vireolay::el_svg
