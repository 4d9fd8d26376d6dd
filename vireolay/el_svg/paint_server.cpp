// SVG paint decisions and gradient paint servers.

#include <algorithm>
#include <cmath>

#include "vireolay/css_parser/values.h"
#include "vireolay/el_svg/svg_paint.h"
#include "vireolay/html/strings.h"
#include "vireolay/svg_geometry/numbers.h"

namespace vireolay {
namespace {

bool is_skippable(const ComponentValue& v) {
    return v.kind == css_kind::kWhitespace;
}

// The colour that one value denotes, or nothing: currentcolor (the
// element's colour), hexadecimal, rgb(), hsl() and named colours.
std::optional<WebColor> colour_of(const Document& document, StringTable& names, ElementId element,
                                  const ComponentValue& v) {
    // The colour comes from the element passed in, so currentcolor on a gradient stop means the
    // stop's own colour, not that of the shape being painted.
    if (v.kind == css_kind::kIdent && html::equals_ignoring_ascii_case(v.text, "currentcolor")) {
        return document.at(element).style->color;
    }
    std::optional<WebColor> c;
    if (v.kind == css_kind::kFunction) {
        // The colour functions read their arguments without white space.
        ComponentValue bare = v;
        css_parser::remove_whitespace(bare.children, false);
        c = web_color::parse_rgb_function(names, bare);
        if (!c) c = web_color::parse_hsl_function(names, bare);
    } else {
        c = web_color::parse_hex(v);
        if (!c) c = web_color::parse(names, v, nullptr);
    }
    // "currentcolor" is taken above; a current-colour answer is no colour.
    if (c && c->is_current()) return document.at(element).style->color;
    return c;
}

bool is_url(const ComponentValue& v) {
    return v.kind == css_kind::kUrl ||
           (v.kind == css_kind::kFunction && html::equals_ignoring_ascii_case(v.text, "url"));
}

// A NaN comes out as NaN, since both comparisons are false for it. That is why scale_alpha tests
// for NaN before calling this.
float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

}  // namespace

namespace el_svg {

// A percent sign right after the number divides it by 100, so "25%" gives 0.25 and "25" gives 25.
// A missing or empty attribute, or one without a readable number, gives the fallback unscaled.
float number_attribute(const Document& document, ElementId element, float fallback,
                       std::string_view name) {
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return fallback;
    const auto it = e.attributes.find(std::string(name));
    if (it == e.attributes.end() || it->second.empty()) return fallback;
    size_t p = 0;
    const std::optional<float> v = next_number(it->second, p);
    if (!v) return fallback;
    return p < it->second.size() && it->second[p] == '%' ? *v / 100 : *v;
}

}  // namespace el_svg

namespace svg_paint {

// A NaN opacity counts as fully opaque, and others are held to 0..1. Alpha 255 at opacity 0.5 is
// 127.5, which rounds to 128.
uint8_t scale_alpha(uint8_t alpha, float opacity) {
    const float o = std::isnan(opacity) ? 1.0f : clamp01(opacity);
    const float a = std::round(static_cast<float>(alpha) * o);
    return static_cast<uint8_t>(std::min(std::max(a, 0.0f), 255.0f));
}

// The result says whether to paint with a plain colour. With no value at all, `out` becomes opaque
// black and `default_paint` decides. In the other false cases `out` is left as it was, so callers
// must not read it as a new colour.
bool resolve_color(const Document& document, const PatchOptions& options, SvgUseStack use_stack,
                   ElementId element, StringId property, bool default_paint, WebColor& out,
                   bool* url_seen) {
    const std::vector<ComponentValue> values =
        property_values(document, options, use_stack, element, property, true);
    if (values.empty()) {
        out = WebColor::rgba(0, 0, 0, 255);
        return default_paint;
    }
    for (const ComponentValue& v : values) {
        if (is_skippable(v)) continue;
        if (v.kind == css_kind::kIdent && html::equals_ignoring_ascii_case(v.text, "none"))
            return false;
        // A url is only noted and the scan goes on, so the value after it acts as the fallback:
        // "url(#g) red" sets `url_seen` and yields red.
        if (is_url(v)) {
            if (url_seen != nullptr) *url_seen = true;
            continue;
        }
        if (const std::optional<WebColor> c = colour_of(document, *options.names, element, v)) {
            out = *c;
            return true;
        }
    }
    // Reached when no value was a usable colour, for example a url alone. `url_seen` lets the
    // caller tell that case from "none".
    return false;
}

float resolve_number(const Document& document, const PatchOptions& options, float fallback,
                     SvgUseStack use_stack, ElementId element, StringId property, bool inherit) {
    const std::vector<ComponentValue> values =
        property_values(document, options, use_stack, element, property, inherit);
    // The first value that is not white space decides: "50%" gives 0.5, a dimension gives its
    // number with the unit ignored, and a keyword gives the fallback without a look at later
    // values.
    for (const ComponentValue& v : values) {
        if (is_skippable(v)) continue;
        if (v.kind == css_kind::kNumber || v.kind == css_kind::kDimension) return v.number;
        if (v.kind == css_kind::kPercentage) return v.number / 100;
        return fallback;
    }
    return fallback;
}

// Follows the property's url to a gradient element, places its geometry against the box of
// `points`, then gathers its stops. Any step that fails gives nothing, so a returned gradient has
// at least one stop.
std::optional<SvgGradient> resolve_gradient(const Document& document, float opacity,
                                            const PatchOptions& options, SvgUseStack use_stack,
                                            ElementId element, StringId property,
                                            std::span<const float> points,
                                            const el_svg::IdLookup& find) {
    const std::string id = el_svg::url_reference_id(
        property_values(document, options, use_stack, element, property, true));
    // An empty id, meaning no url(#id) was found, fails is_reference_id. The function pointer is
    // tested here because IdLookup calls it without a test.
    if (!el_svg::is_reference_id(id) || !document.root || find.find == nullptr) return std::nullopt;
    const std::optional<ElementId> target = find(id);
    if (!target) return std::nullopt;
    const std::string tag =
        html::ascii_lower(Document::tag_name(document, *options.names, *target));
    SvgGradient g;
    if (tag == "radialgradient") {
        g.kind = SvgGradientKind::Radial;
    } else if (tag != "lineargradient") {
        return std::nullopt;
    }

    // No point: an empty box at the origin.
    const Rect box = el_svg::points_bounds(points).value_or(Rect{});
    const float x = box.x, y = box.y, width = box.width, height = box.height;
    const Element& ge = document.at(*target);
    const auto units = ge.attributes.find("gradientunits");
    // Only this exact spelling selects user space; any other value, or none, makes coordinates
    // fractions of the box.
    const bool user_space = units != ge.attributes.end() && units->second == "userSpaceOnUse";
    const auto number = [&](std::string_view name, float fallback) {
        return el_svg::number_attribute(document, *target, fallback, name);
    };
    // For a box with x 10 and width 200, an x1 of 0.25 lands at 10 + 0.25 * 200 = 60. In user
    // space it stays 0.25.
    const auto along_x = [&](float v) { return user_space ? v : x + v * width; };
    const auto along_y = [&](float v) { return user_space ? v : y + v * height; };
    if (g.kind == SvgGradientKind::Radial) {
        const float cx = number("cx", 0.5f);
        const float cy = number("cy", 0.5f);
        // The focus falls back to the centre, so cx and cy must be read first.
        const float fx = number("fx", cx);
        const float fy = number("fy", cy);
        const float r = number("r", 0.5f);
        g.start = {along_x(cx), along_y(cy)};
        g.focus = {along_x(fx), along_y(fy)};
        // A box has two sides but the radius is one number, so it scales by the root mean square
        // of both. For 30 by 40 that is sqrt(1250), about 35.4, and r = 0.5 gives about 17.7. A
        // square box scales by its side.
        g.radius = user_space ? r : r * std::sqrt((width * width + height * height) / 2);
    } else {
        // Without attributes the line runs along the top edge of the box, from left to right.
        g.start = {along_x(number("x1", 0)), along_y(number("y1", 0))};
        g.end = {along_x(number("x2", 1)), along_y(number("y2", 0))};
    }

    const StringId stop_color = string_id::intern(*options.names, "stop-color");
    const StringId stop_opacity = string_id::intern(*options.names, "stop-opacity");
    float previous = 0;
    for (const ElementId child : ge.children) {
        if (!is_element_box(document.at(child).kind)) continue;
        if (html::ascii_lower(Document::tag_name(document, *options.names, child)) != "stop")
            continue;
        SvgGradientStop stop;
        // Offsets are clamped to 0..1 and then kept from falling: stops at 0.6 and 0.3 both end up
        // at 0.6. This keeps the list in order without sorting it.
        stop.offset =
            std::max(clamp01(el_svg::number_attribute(document, child, 0, "offset")), previous);
        previous = stop.offset;
        // A stop without a readable stop-color stays opaque black.
        WebColor colour = WebColor::rgba(0, 0, 0, 255);
        for (const ComponentValue& v :
             property_values(document, options, use_stack, child, stop_color, false)) {
            if (is_skippable(v)) continue;
            if (const std::optional<WebColor> c = colour_of(document, *options.names, child, v)) {
                colour = *c;
                break;
            }
        }
        // Packed as 0xRRGGBB, so red 255, green 128 and blue 0 give 0xFF8000. Alpha travels
        // separately.
        stop.color = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
        // Three factors meet here: the colour's alpha, stop-opacity (1 when absent) and the
        // caller's opacity. Alpha 255 with 0.5 and 0.5 gives 63.75, stored as 64.
        stop.alpha = scale_alpha(
            colour.alpha,
            resolve_number(document, options, 1, use_stack, child, stop_opacity, false) * opacity);
        g.stops.push_back(stop);
    }
    if (g.stops.empty()) return std::nullopt;
    return g;
}

}  // namespace svg_paint
}  // namespace vireolay
