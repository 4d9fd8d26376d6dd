/*
 * Turns the box properties, such as margins, paddings, insets, borders and corner radii, into one
 * stored value for each longhand. parse_box_value matches the property name and parses the
 * components; a list of one to four values then goes through expand, which asks side_source which
 * entry each side takes. The name tables run clockwise from the top, or from the top left corner,
 * and must keep that order to agree with side_source. Parsing is finished before storing starts,
 * so a rejected value stores nothing.
 */
#include <array>

#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/handlers.h"
#include "vireolay/style/value_items.h"

namespace vireolay::style {
namespace {

using Sides = std::array<std::string_view, 4>;

constexpr Sides kMargins = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
constexpr Sides kPaddings = {"padding-top", "padding-right", "padding-bottom", "padding-left"};
constexpr Sides kInsets = {"top", "right", "bottom", "left"};
constexpr Sides kWidths = {"border-top-width", "border-right-width", "border-bottom-width",
                           "border-left-width"};
constexpr Sides kStyles = {"border-top-style", "border-right-style", "border-bottom-style",
                           "border-left-style"};
constexpr Sides kColors = {"border-top-color", "border-right-color", "border-bottom-color",
                           "border-left-color"};
// The corners run clockwise from the top left, so with two values the first serves top left and
// bottom right and the second serves the other two.
constexpr Sides kRadiiX = {"border-top-left-radius-x", "border-top-right-radius-x",
                           "border-bottom-right-radius-x", "border-bottom-left-radius-x"};
constexpr Sides kRadiiY = {"border-top-left-radius-y", "border-top-right-radius-y",
                           "border-bottom-right-radius-y", "border-bottom-left-radius-y"};

// The value list position that each side takes: one value for all sides,
// two for vertical and horizontal, three for top, horizontal and bottom.
size_t side_source(size_t side, size_t n) {
    // Integer division covers the four list sizes without more branches. For n = 1, 2, 3, 4 the
    // bottom takes position 0, 0, 2, 2 and the left takes 0, 1, 1, 3, so the left repeats the
    // right until a fourth value is given. The list must hold one to four values.
    switch (side) {
        case 0:
            return 0;
        case 1:
            return n != 1 ? 1 : 0;
        case 2:
            return n / 3 * 2;
        default:
            return n / 2 + n / 4;
    }
}

// make turns one parsed item into a CssValue and runs once for each side, so a single value is
// converted four times. The list is indexed without a check and must not be empty.
template <typename T, typename Make>
void expand(const PropertyCall& call, const Sides& run, const std::vector<T>& values, Make make) {
    for (size_t side = 0; side < 4; ++side)
        call.store_value(run[side], make(values[side_source(side, values.size())]));
}

void expand_lengths(const PropertyCall& call, const Sides& run,
                    const std::vector<CssLength>& values) {
    expand(call, run, values, [](const CssLength& l) { return CssValue::length(l); });
}

// Returns true even when the items do not parse: the name was recognised, so no later parser
// should try it.
bool store_border_items(const PropertyCall& call, std::string_view width, std::string_view style,
                        std::string_view color) {
    const auto items = parse_border_items(call.names, call.value, call.resolver);
    if (!items) return true;
    call.store_value(width, CssValue::length(items->width));
    call.store_value(style, CssValue::integer(static_cast<int32_t>(items->style)));
    call.store_value(color, CssValue::color(items->color));
    return true;
}

// One or two lengths: horizontal then vertical, one value serving both.
std::optional<LengthPair> parse_radius_pair(std::span<const ComponentValue> values,
                                            uint32_t allowed) {
    // Both lengths must parse before a pair is returned, so a caller cannot store one axis without
    // the other.
    if (values.empty() || values.size() > 2) return std::nullopt;
    CssLength x, y;
    if (!css_length::parse(x, values[0], allowed, {})) return std::nullopt;
    if (values.size() == 1) {
        y = x;
    } else if (!css_length::parse(y, values[1], allowed, {})) {
        return std::nullopt;
    }
    return LengthPair{std::move(x), std::move(y)};
}

// The first slash divides the horizontal radii from the vertical ones, and each half expands on
// its own: 10px 20px / 5px gives x radii of 10, 20, 10, 20 and a y radius of 5 at each corner.
void parse_border_radius(const PropertyCall& call) {
    const std::span<const ComponentValue> all(call.value);
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != '/') continue;
        const auto horizontal = parse_length_list(all.first(i), 19, {});
        const auto vertical = parse_length_list(all.subspan(i + 1), 19, {});
        // A slash with nothing before or after it leaves one list empty, which rejects the whole
        // declaration.
        if (!horizontal.empty() && !vertical.empty()) {
            expand_lengths(call, kRadiiX, horizontal);
            expand_lengths(call, kRadiiY, vertical);
        }
        return;
    }
    const auto both = parse_length_list(all, 19, {});
    if (both.empty()) return;
    expand_lengths(call, kRadiiX, both);
    expand_lengths(call, kRadiiY, both);
}

}  // namespace

// An empty result means rejection, whether the input was empty, longer than four or held one item
// that failed. Callers here test for it before they expand the list.
std::vector<CssLength> parse_length_list(std::span<const ComponentValue> values, uint32_t allowed,
                                         const std::vector<std::string_view>& keywords) {
    if (values.empty() || values.size() > 4) return {};
    std::vector<CssLength> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (!css_length::parse(out[i], values[i], allowed, keywords)) return {};
    }
    return out;
}

// Writes straight to the store, without a PropertyCall. The four ids must be consecutive and run
// top, right, bottom, left from first, because the side number is added to it. The list must hold
// one to four lengths, as it is indexed unchecked.
void expand_box_lengths(DeclarationStore& store, StringId first,
                        const std::vector<CssLength>& values, bool important) {
    for (size_t side = 0; side < 4; ++side) {
        Declaration d;
        d.value = CssValue::length(values[side_source(side, values.size())]);
        d.important = important;
        store_declaration(store, first + static_cast<StringId>(side), std::move(d));
    }
}

// The result tells whether the name belongs here, not whether the value was good. A malformed
// value still returns true, which keeps parse_property_value from offering it to the parsers that
// follow.
bool parse_box_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    if (name == "margin" || name == "inset" || name == "padding") {
        // Padding accepts no auto keyword and passes a different allowed value; apart from that
        // the three shorthands share one path.
        const bool padding = name == "padding";
        const auto lengths = parse_length_list(
            call.value, padding ? 19 : 3,
            padding ? std::vector<std::string_view>{} : std::vector<std::string_view>{"auto"});
        if (!lengths.empty())
            expand_lengths(call,
                           name == "margin" ? kMargins
                           : padding        ? kPaddings
                                            : kInsets,
                           lengths);
        return true;
    }
    if (name == "border-radius-x" || name == "border-radius-y") {
        const auto lengths = parse_length_list(call.value, 19, {});
        if (!lengths.empty())
            expand_lengths(call, name == "border-radius-x" ? kRadiiX : kRadiiY, lengths);
        return true;
    }
    if (name == "border-width") {
        if (call.value.empty() || call.value.size() > 4) return true;
        std::vector<CssLength> widths;
        for (const ComponentValue& v : call.value) {
            auto w = parse_border_width(v);
            // One bad width drops the whole declaration, and the widths gathered so far are
            // discarded with the local list.
            if (!w) return true;
            widths.push_back(std::move(*w));
        }
        expand_lengths(call, kWidths, widths);
        return true;
    }
    if (name == "border-style") {
        if (call.value.empty() || call.value.size() > 4) return true;
        std::vector<int32_t> styles;
        for (const ComponentValue& v : call.value) {
            const auto s = match_keyword(v, kBorderStyles);
            if (!s) return true;
            styles.push_back(static_cast<int32_t>(*s));
        }
        expand(call, kStyles, styles, [](int32_t s) { return CssValue::integer(s); });
        return true;
    }
    if (name == "border-color") {
        if (call.value.empty() || call.value.size() > 4) return true;
        std::vector<WebColor> colors;
        for (const ComponentValue& v : call.value) {
            const auto c = parse_single_color(call.names, v, call.resolver);
            if (!c) return true;
            colors.push_back(*c);
        }
        expand(call, kColors, colors, [](WebColor c) { return CssValue::color(c); });
        return true;
    }
    if (name == "border-top-width" || name == "border-right-width" ||
        name == "border-bottom-width" || name == "border-left-width" || name == "outline-width") {
        // Stored under call.property, not under the name: border-inline-start-width arrives here
        // named border-left-width but must keep its own id.
        if (auto w = parse_border_width(call.single))
            call.store_value(call.property, CssValue::length(std::move(*w)));
        return true;
    }
    if (name == "border") {
        const auto items = parse_border_items(call.names, call.value, call.resolver);
        if (!items) return true;
        // One set of items is repeated on the four sides, which fills twelve longhands.
        for (std::string_view w : kWidths) call.store_value(w, CssValue::length(items->width));
        for (std::string_view s : kStyles)
            call.store_value(s, CssValue::integer(static_cast<int32_t>(items->style)));
        for (std::string_view c : kColors) call.store_value(c, CssValue::color(items->color));
        return true;
    }
    if (name == "border-top" || name == "border-right" || name == "border-bottom" ||
        name == "border-left" || name == "outline" || name == "border-inline-start" ||
        name == "border-inline-end") {
        // The longhand names are built from the shorthand's own name, so border-inline-start fills
        // border-inline-start-width and outline fills outline-width. The joined strings are
        // temporaries that last until the call returns.
        const std::string base(name);
        return store_border_items(call, base + "-width", base + "-style", base + "-color");
    }
    if (name == "border-top-left-radius" || name == "border-top-right-radius" ||
        name == "border-bottom-right-radius" || name == "border-bottom-left-radius") {
        // A flow-relative corner parsed as this one keeps its own name.
        const std::string own(*string_id::resolve(call.names, call.property));
        // For border-start-start-radius the name is border-top-left-radius, yet the values go to
        // border-start-start-radius-x and border-start-start-radius-y.
        if (auto pair = parse_radius_pair(call.value, 19)) {
            call.store_value(own + "-x", CssValue::length(std::move(pair->first)));
            call.store_value(own + "-y", CssValue::length(std::move(pair->second)));
        }
        return true;
    }
    if (name == "border-radius") {
        parse_border_radius(call);
        return true;
    }
    if (name == "border-spacing") {
        // Follows the same rule as a corner: one length sets both axes, two set x and then y.
        if (auto pair = parse_radius_pair(call.value, 17)) {
            call.store_value("-vireolay-border-spacing-x",
                             CssValue::length(std::move(pair->first)));
            call.store_value("-vireolay-border-spacing-y",
                             CssValue::length(std::move(pair->second)));
        }
        return true;
    }
    return false;
}

}  // namespace vireolay::style
