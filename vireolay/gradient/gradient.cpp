/*
 * Parses one gradient function into a Gradient in two stages. The first comma group is tried as a
 * preamble of direction, shape, position and interpolation; it counts only if the helpers use up
 * all of it, and otherwise it is read as a colour stop, where a malformed preamble normally fails.
 * The remaining groups become stops and hints. The helpers share a cursor p that moves over what
 * they take, and tentative results wait in locals or a scratch record until the preamble is
 * accepted.
 */
#include "vireolay/gradient/gradient.h"

#include <array>

#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/style/value_items.h"

namespace vireolay {
namespace {

using css_parser::value_at;

// The order matters: a match is stored as its position plus 1, and parse_interpolation takes 12
// and up (hsl, hwb, lch, oklch) as the spaces with a hue. Adding a name must keep both the stored
// numbers and that boundary.
constexpr std::array<std::string_view, 15> kSpaces = {
    "srgb", "srgb-linear", "display-p3", "a98-rgb", "prophoto-rgb", "rec2020", "lab",  "oklab",
    "xyz",  "xyz-d50",     "xyz-d65",    "hsl",     "hwb",          "lch",     "oklch"};
constexpr std::array<std::string_view, 4> kHueMethods = {"shorter", "longer", "increasing",
                                                         "decreasing"};
// Clockwise from the top, so the index times 90 is the angle of a lone side: "left" is 3 and gives
// 270 degrees.
constexpr std::array<std::string_view, 4> kSides = {"top", "right", "bottom", "left"};

bool length_or_percent(const ComponentValue& v, CssLength& out, uint32_t extra = 0) {
    return css_length::parse(out, v, css_length::kLength | css_length::kPercentage | extra, {});
}

}  // namespace

CssLength unset_length() {
    CssLength l;
    l.set_keyword(0);
    return l;
}

namespace gradient {

// Reads an angle, or "to" with one side or two. A lone side becomes an angle. A corner's direction
// depends on the shape of the box, so it is kept as bits in sides and angle is left alone. p moves
// only on success.
bool parse_linear_direction(StringTable& names, std::span<const ComponentValue> values, size_t& p,
                            float& angle, uint32_t& sides) {
    if (auto a = style::parse_angle(names, value_at(values, p), false)) {
        angle = *a;
        p += 1;
        return true;
    }
    if (css_parser::ident_text(value_at(values, p)) != "to") return false;
    const auto first = style::match_keyword(value_at(values, p + 1), kSides);
    if (!first) return false;
    const auto second = style::match_keyword(value_at(values, p + 2), kSides);
    if (second) {
        const bool first_vertical = *first == 0 || *first == 2;
        const bool second_vertical = *second == 0 || *second == 2;
        // The two sides must lie on different axes: "left right" and "top top" fail, while "left
        // bottom" gives 1 | 8 = 9 in either order.
        if (first_vertical == second_vertical) return false;
        uint32_t bits = 0;
        for (uint32_t side : {*first, *second}) {
            bits |= side == 0   ? gradient_flags::kTop
                    : side == 1 ? gradient_flags::kRight
                    : side == 2 ? gradient_flags::kBottom
                                : gradient_flags::kLeft;
        }
        sides = bits;
        p += 3;
        return true;
    }
    angle = static_cast<float>(*first) * 90.0f;
    p += 2;
    return true;
}

// Reads "in", a colour space and an optional hue method. A method that is not taken stays in front
// of p, and the caller's test against the group size then rejects the preamble: "in srgb longer
// hue" stops at "longer".
bool parse_interpolation(std::span<const ComponentValue> values, size_t& p, uint32_t& color_space,
                         uint32_t& hue_method) {
    if (css_parser::ident_text(value_at(values, p)) != "in") return false;
    const auto space = style::match_keyword(value_at(values, p + 1), kSpaces, 1);
    if (!space) return false;
    color_space = *space;
    p += 2;
    // p already stands on the method word, so "hue" is looked for one place ahead; the two words
    // are taken together or not at all.
    if (*space >= 12 && css_parser::ident_text(value_at(values, p + 1)) == "hue") {
        if (auto method = style::match_keyword(value_at(values, p), kHueMethods, 1)) {
            hue_method = *method;
            p += 2;
        }
    }
    return true;
}

// Tries a size keyword, then a pair of lengths or percentages, then one length. Size 0 marks
// explicit radii. A single length sets radius_x only, and parse later tells a circle from an
// ellipse by radius_y still being unset.
bool parse_radial_size(Gradient& radial, std::span<const ComponentValue> values, size_t& p) {
    static constexpr std::string_view kSizes[] = {"closest-corner", "closest-side",
                                                  "farthest-corner", "farthest-side"};
    if (auto size = style::match_keyword(value_at(values, p), kSizes, 1)) {
        radial.size = *size;
        p += 1;
        return true;
    }
    CssLength a, b;
    // The pair has to be tried before the single length, or "10px 20px" would be taken as one
    // radius with 20px left over.
    if (length_or_percent(value_at(values, p), a, css_length::kNonNegative) &&
        length_or_percent(value_at(values, p + 1), b, css_length::kNonNegative)) {
        radial.size = 0;
        radial.radius_x = std::move(a);
        radial.radius_y = std::move(b);
        p += 2;
        return true;
    }
    CssLength r;
    // A percentage is accepted only as part of a pair, so "10%" alone is no size.
    if (value_at(values, p).kind != css_kind::kPercentage &&
        css_length::parse(r, value_at(values, p), css_length::kLength | css_length::kNonNegative,
                          {})) {
        radial.size = 0;
        radial.radius_x = std::move(r);
        p += 1;
        return true;
    }
    return false;
}

// Replaces the flags instead of adding to them, which drops the centre bits set beforehand. A
// keyword is recorded only as a bit and its position stays unset; a length or percentage is stored
// and marked explicit. "at right" gives 2 | 32 = 34 and "at 10px 30%" gives 64 | 128 = 192.
bool parse_at_position(std::span<const ComponentValue> values, size_t& p, Gradient& out) {
    if (css_parser::ident_text(value_at(values, p)) != "at") return false;
    ++p;
    CssLength x, y;
    if (!style::parse_position(values, p, x, y, false)) return false;
    if (x.is_predefined) {
        out.flags = x.keyword_index() == style::kLeft    ? gradient_flags::kLeft
                    : x.keyword_index() == style::kRight ? gradient_flags::kRight
                                                         : gradient_flags::kCenterX;
    } else {
        out.position_x = std::move(x);
        out.flags = gradient_flags::kExplicitX;
    }
    if (y.is_predefined) {
        out.flags |= y.keyword_index() == style::kTop      ? gradient_flags::kTop
                     : y.keyword_index() == style::kBottom ? gradient_flags::kBottom
                                                           : gradient_flags::kCenterY;
    } else {
        out.position_y = std::move(y);
        out.flags |= gradient_flags::kExplicitY;
    }
    return true;
}

// A colour stop: a colour and up to two positions (lengths or percentages; in
// a conic gradient, angles or percentages); a second position adds a second
// stop of the same colour.
bool parse_stop(StringTable& names, std::span<const ComponentValue> group, bool conic,
                std::vector<GradientStop>& stops, const ColorResolver* resolver) {
    if (group.empty() || group.size() > 3) return false;
    const auto color = web_color::parse_any(names, group[0], resolver);
    if (!color) return false;
    GradientStop stop;
    stop.color = *color;
    // Fills the field that suits the gradient: a conic stop gets has_angle and angle and keeps an
    // empty position, the others get only a position.
    auto place = [&](const ComponentValue& value, GradientStop& at) {
        if (conic) {
            const auto angle = style::parse_angle(names, value, true);
            if (!angle) return false;
            at.has_angle = 1;
            at.angle = *angle;
            return true;
        }
        CssLength position;
        if (!length_or_percent(value, position)) return false;
        at.position = std::move(position);
        return true;
    };
    if (group.size() >= 2 && !place(group[1], stop)) return false;
    if (group.size() < 3) {
        stops.push_back(std::move(stop));
        return true;
    }
    // Neither stop is pushed until both positions have parsed, so a failure leaves the caller's
    // list as it was.
    GradientStop second;
    second.color = stop.color;
    if (!place(group[2], second)) return false;
    stops.push_back(std::move(stop));
    stops.push_back(std::move(second));
    return true;
}

std::optional<Gradient> parse(StringTable& names, const ComponentValue& value,
                              const ColorResolver* resolver) {
    if (value.kind != css_kind::kFunction) return std::nullopt;
    const StringId function = string_id::intern(names, html::ascii_lower(value.text));
    // Relies on consecutive ids: the first two are linear, the next two radial and the rest conic.
    // Renumbering the names would break this range test and the two kind tests below.
    if (function < names::kLinearGradient || function > names::kRepeatingConicGradient)
        return std::nullopt;
    const bool linear = function <= names::kLinearGradient + 1;
    const bool radial =
        function == names::kLinearGradient + 2 || function == names::kLinearGradient + 3;
    Gradient g;
    g.function = function;
    // Radial and conic gradients start centred, 16 | 32 = 48.
    g.flags = linear ? 0 : gradient_flags::kCenterX | gradient_flags::kCenterY;
    auto groups = css_parser::split_commas(value.children);
    size_t first_stop = 0;
    const std::span<const ComponentValue> pre(groups[0]);
    size_t p = 0;
    if (linear) {
        // The locals start from the defaults and are copied back only if the whole group was used,
        // so a first group such as "red" leaves g untouched.
        float angle = g.angle;
        uint32_t sides = g.flags;
        uint32_t space = g.color_space, hue = g.hue_method;
        bool direction = parse_linear_direction(names, pre, p, angle, sides);
        const bool interpolation = parse_interpolation(pre, p, space, hue);
        // Either order is allowed: "45deg in srgb" is matched by the first call, "in srgb 45deg"
        // needs this second one.
        if (!direction && interpolation)
            direction = parse_linear_direction(names, pre, p, angle, sides);
        if ((direction || interpolation) && p == pre.size()) {
            g.angle = angle;
            g.flags = sides;
            g.color_space = space;
            g.hue_method = hue;
            first_stop = 1;
        }
    } else if (radial) {
        Gradient scratch = g;
        scratch.flags = 0;
        const bool interpolation_first =
            parse_interpolation(pre, p, scratch.color_space, scratch.hue_method);
        uint32_t shape = 0;
        auto shape_at = [&](size_t i) -> uint32_t {
            const std::string word = css_parser::ident_text(value_at(pre, i));
            return word == "circle" ? 1 : word == "ellipse" ? 2 : 0;
        };
        bool sized = false;
        if ((shape = shape_at(p)) != 0) {
            ++p;
            sized = parse_radial_size(scratch, pre, p);
        } else if (parse_radial_size(scratch, pre, p)) {
            // The size may also stand before the shape, as in "closest-side circle".
            sized = true;
            if ((shape = shape_at(p)) != 0) ++p;
        }
        const bool positioned = parse_at_position(pre, p, scratch);
        bool interpolation_last = false;
        if (!interpolation_first) {
            interpolation_last =
                parse_interpolation(pre, p, scratch.color_space, scratch.hue_method);
        }
        // An empty group also satisfies p == pre.size(); requiring a match keeps it from being
        // skipped as a preamble.
        const bool any =
            interpolation_first || shape != 0 || sized || positioned || interpolation_last;
        if (any && p == pre.size()) {
            const bool explicit_x = scratch.size == 0 && !scratch.radius_x.is_predefined;
            const bool explicit_y = scratch.size == 0 && !scratch.radius_y.is_predefined;
            bool valid = true;
            // An ellipse needs two radii and a circle takes one, so "ellipse 10px" and "circle
            // 10px 20px" are refused. Without a shape word, a single radius means a circle and
            // everything else an ellipse.
            if (shape == 2 && explicit_x && !explicit_y) valid = false;
            if (shape == 1 && explicit_y) valid = false;
            if (shape == 0) shape = (explicit_x && !explicit_y) ? 1 : 2;
            if (valid) {
                g.size = scratch.size;
                g.radius_x = scratch.radius_x;
                g.radius_y = scratch.radius_y;
                g.position_x = scratch.position_x;
                g.position_y = scratch.position_y;
                // A preamble without "at" clears the centre bits as well: "circle" as first group
                // ends with flags 0, while a gradient with no preamble keeps 48.
                g.flags = positioned ? scratch.flags : 0;
                g.shape = shape;
                g.color_space = scratch.color_space;
                g.hue_method = scratch.hue_method;
                first_stop = 1;
            }
        }
    } else {
        // This copy keeps the centre bits, so unlike the radial branch a conic preamble without
        // "at" still has flags 48.
        Gradient scratch = g;
        const bool interpolation_first =
            parse_interpolation(pre, p, scratch.color_space, scratch.hue_method);
        bool any = interpolation_first;
        if (css_parser::ident_text(value_at(pre, p)) == "from") {
            if (auto a = style::parse_angle(names, value_at(pre, p + 1), false)) {
                scratch.from_angle = *a;
                p += 2;
                any = true;
            }
        }
        if (css_parser::ident_text(value_at(pre, p)) == "at") {
            // A failed position has already moved p past "at". Setting p beyond the size makes the
            // final comparison fail, so the group cannot pass as a preamble.
            if (!parse_at_position(pre, p, scratch)) p = pre.size() + 1;
            any = true;
        }
        if (!interpolation_first &&
            parse_interpolation(pre, p, scratch.color_space, scratch.hue_method)) {
            any = true;
        }
        if (any && p == pre.size()) {
            g = std::move(scratch);
            first_stop = 1;
        }
    }
    // Hints are counted here too; the loop below makes sure that each has a colour stop on both
    // sides.
    if (groups.size() - first_stop < 2) return std::nullopt;
    for (size_t i = first_stop; i < groups.size(); ++i) {
        const std::span<const ComponentValue> group(groups[i]);
        const bool first = i == first_stop;
        // The first group must be a colour, so "30%, red, blue" goes to parse_stop and fails
        // there.
        if (!first && group.size() == 1) {
            bool hint = false;
            GradientStop h;
            h.is_hint = 1;
            if (linear || radial) {
                CssLength pos;
                if (length_or_percent(group[0], pos)) {
                    h.position = std::move(pos);
                    hint = true;
                }
            } else if (auto a = style::parse_angle(names, group[0], true)) {
                h.has_angle = 1;
                h.angle = *a;
                hint = true;
            }
            // In "red, 30%, 40%, blue" the second hint finds another hint before it, and in "red,
            // blue, 30%" no group follows; both fail.
            if (hint) {
                // A hint stands between two colour stops.
                if (g.stops.empty() || g.stops.back().is_hint != 0 || i + 1 >= groups.size())
                    return std::nullopt;
                g.stops.push_back(std::move(h));
                continue;
            }
        }
        if (!parse_stop(names, group, !linear && !radial, g.stops, resolver)) return std::nullopt;
    }
    return g;
}

}  // namespace gradient
}  // namespace vireolay
