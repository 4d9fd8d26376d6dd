/*
 * Reads single items of CSS values from a list of component values and writes a feature map as
 * text. The position and size parsers read one or two values at a cursor, and write their outputs
 * and move the cursor only on success, so a caller can try something else at the same place. The
 * border parser instead consumes a whole list, offering each value as a width, then a style, then
 * a colour. Keywords travel as indexes, which mean something only together with the keyword list
 * given to the length parser.
 */
#include "vireolay/style/value_items.h"

#include "vireolay/css_parser/values.h"

namespace vireolay {
namespace {

using css_parser::value_at;

CssLength px(float v) {
    CssLength l;
    l.unit = css_unit::kPx;
    l.value = v;
    return l;
}

CssLength keyword(uint32_t index) {
    CssLength l;
    l.set_keyword(index);
    return l;
}

CssLength percent(float v) {
    CssLength l;
    l.unit = css_unit::kPercent;
    l.value = v;
    return l;
}

// The order has to match kLeft to kCenter and the kPercents table below: "bottom" stands at 3,
// equals kBottom and converts to 100%.
constexpr std::string_view kPositionKeywords[] = {"left", "right", "top", "bottom", "center"};

bool is_keyword(const CssLength& l, uint32_t index) {
    return l.is_predefined && l.keyword_index() == index;
}

bool position_value(const ComponentValue& v, CssLength& out) {
    static const std::vector<std::string_view> keywords(std::begin(kPositionKeywords),
                                                        std::end(kPositionKeywords));
    return css_length::parse(out, v, css_length::kLength | css_length::kPercentage, keywords);
}

}  // namespace

// The same 3px that parse_border_width gives for "medium".
BorderItems::BorderItems() : width(px(3)) {}

namespace style {

// The comparison is exact against lower-cased text, so table entries must be lower case. With
// kBorderStyles, "Dashed" gives 3, or 13 with a base of 10.
std::optional<uint32_t> match_keyword(const ComponentValue& value,
                                      std::span<const std::string_view> table, uint32_t base) {
    const std::string text = css_parser::ident_text(value);
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == text) return base + static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

bool parse_position(std::span<const ComponentValue> values, size_t& cursor, CssLength& x,
                    CssLength& y, bool convert_keywords) {
    CssLength a, b;
    // The index may lie past the end of the list. A lone "right" relies on this: the second read
    // finds nothing that parses, and the single-value branches take over.
    if (!position_value(value_at(values, cursor), a)) return false;
    CssLength h, v;
    size_t consumed = 1;
    if (position_value(value_at(values, cursor + 1), b)) {
        // Two keywords may come in either order ("top left"); a length fixes
        // the order ("left 10px" but not "10px left").
        if (a.is_predefined && b.is_predefined &&
            (is_keyword(a, kTop) || is_keyword(a, kBottom) || is_keyword(b, kLeft) ||
             is_keyword(b, kRight))) {
            // "top left" arrives as a = top, b = left and leaves as left, top, so a is always the
            // horizontal part from here on.
            std::swap(a, b);
        }
        // These checks run after the swap and catch two keywords of one axis: "left right" is
        // swapped to right, left and fails on b, while "top bottom" becomes bottom, top and fails
        // on a. "top 10px" is not swapped and fails here too.
        if (is_keyword(a, kTop) || is_keyword(a, kBottom)) return false;
        if (is_keyword(b, kLeft) || is_keyword(b, kRight)) return false;
        h = a;
        v = b;
        consumed = 2;
    } else if (is_keyword(a, kTop) || is_keyword(a, kBottom)) {
        // A lone "top" or "bottom" is vertical; any other single value is taken as horizontal, and
        // the missing axis is centred.
        h = keyword(kCenter);
        v = a;
    } else {
        h = a;
        v = keyword(kCenter);
    }
    if (convert_keywords) {
        // Indexed by the keyword number, so "center" (4) gives 50.
        static constexpr float kPercents[] = {0, 100, 0, 100, 50};
        if (h.is_predefined) h = percent(kPercents[h.keyword_index()]);
        if (v.is_predefined) v = percent(kPercents[v.keyword_index()]);
    }
    x = std::move(h);
    y = std::move(v);
    cursor += consumed;
    return true;
}

bool parse_background_size(std::span<const ComponentValue> values, size_t& cursor, CssLength& width,
                           CssLength& height) {
    const uint32_t flags = css_length::kLength | css_length::kPercentage | css_length::kNonNegative;
    CssLength first;
    if (!css_length::parse(first, value_at(values, cursor), flags, {"auto", "cover", "contain"}))
        return false;
    // These two words stand alone. They are stored in both outputs, and a value after them is left
    // unread.
    if (first.is_predefined &&
        (first.keyword_index() == kCover || first.keyword_index() == kContain)) {
        width = first;
        height = first;
        cursor += 1;
        return true;
    }
    CssLength second;
    // Only "auto" is offered here, at index 0, so its number agrees with kAuto in the first list.
    if (css_length::parse(second, value_at(values, cursor + 1), flags, {"auto"})) {
        width = std::move(first);
        height = std::move(second);
        cursor += 2;
        return true;
    }
    width = std::move(first);
    height = keyword(kAuto);
    cursor += 1;
    return true;
}

std::optional<CssLength> parse_border_width(const ComponentValue& value) {
    const std::string word = css_parser::ident_text(value);
    if (word == "thin") return px(1);
    if (word == "medium") return px(3);
    if (word == "thick") return px(5);
    CssLength l;
    // Words other than the three above are refused before the length parser sees them.
    if (value.kind == css_kind::kIdent) return std::nullopt;
    if (!css_length::parse(l, value, css_length::kLength | css_length::kNonNegative, {}))
        return std::nullopt;
    return l;
}

std::optional<BorderItems> parse_border_items(StringTable& names,
                                              std::span<const ComponentValue> values,
                                              const ColorResolver* resolver) {
    BorderItems items;
    bool has_width = false, has_style = false, has_color = false;
    for (const ComponentValue& v : values) {
        // Each slot is tried only while it is free. In "solid dotted" the second style skips its
        // own test, reaches the colour parser and fails there.
        if (!has_width) {
            if (auto w = parse_border_width(v)) {
                items.width = std::move(*w);
                has_width = true;
                continue;
            }
        }
        if (!has_style) {
            if (auto s = match_keyword(v, kBorderStyles)) {
                items.style = *s;
                has_style = true;
                continue;
            }
        }
        if (has_color) return std::nullopt;
        auto c = web_color::parse_any(names, v, resolver);
        if (!c) return std::nullopt;
        items.color = *c;
        has_color = true;
    }
    return items;
}

std::string feature_map_text(const std::map<std::string, int32_t>& features) {
    std::string out;
    for (const auto& [tag, value] : features) {
        // The text is non-empty after the first entry even for an empty tag, since "=" is added
        // each time.
        if (!out.empty()) out += ",";
        out += tag;
        out += "=";
        out += std::to_string(value);
    }
    return out;
}

}  // namespace style
}  // namespace vireolay
