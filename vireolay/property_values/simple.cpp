/*
 * Turns the value of a single CSS declaration into a typed CssValue and puts it in the declaration
 * store. parse_simple_value is the dispatcher: it tries the name against the keyword names, then
 * the length rules, then the colour names, and after these a chain of branches for properties with
 * a grammar of their own. Keywords are stored as their position in a list, so the order of words
 * in the tables is part of the data format. An invalid value stores nothing, which leaves an
 * earlier declaration of the property in force. The tables are function-local statics, built on
 * first use and only read afterwards.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/handlers.h"
#include "vireolay/style/value_items.h"

namespace vireolay::style {
namespace {

using Words = std::vector<std::string_view>;

// Maps a property name to its accepted keywords. A keyword's position is what gets stored:
// text-align: center becomes 2, after left (0) and right (1). Inserting, removing or reordering
// words therefore changes the numbers that readers of the stored value must agree with; a new word
// does least harm at the end of its list.
const std::map<std::string_view, Words>& keyword_lists() {
    static const Words border_style(std::begin(kBorderStyles), std::end(kBorderStyles));
    static const Words overflow = {"visible",    "hidden",     "scroll", "auto",
                                   "no-display", "no-content", "clip"};
    // left and right, the physical sides, are for justify-items and
    // justify-self only.
    static const Words align = {"auto",     "normal", "stretch",    "baseline", "center",
                                "start",    "end",    "self-start", "self-end", "flex-start",
                                "flex-end", "left",   "right"};
    // Shared by background-origin and background-clip, so a given box has the same index in both:
    // border-box 0, padding-box 1, content-box 2.
    static const Words box = {"border-box", "padding-box", "content-box"};
    // The map holds its own copies of the shared lists above, while the string_views inside them
    // point at string literals or at the entries of kBorderStyles.
    static const std::map<std::string_view, Words> lists = {
        {"background-repeat", {"repeat", "repeat-x", "repeat-y", "no-repeat"}},
        {"background-origin", box},
        {"background-clip", box},
        {"background-attachment", {"scroll", "fixed"}},
        {"border-top-style", border_style},
        {"border-right-style", border_style},
        {"border-bottom-style", border_style},
        {"border-left-style", border_style},
        {"outline-style", border_style},
        {"list-style-type",
         {"none",
          "circle",
          "disc",
          "square",
          "disclosure-open",
          "disclosure-closed",
          "armenian",
          "cjk-ideographic",
          "decimal",
          "decimal-leading-zero",
          "georgian",
          "hebrew",
          "hiragana",
          "hiragana-iroha",
          "katakana",
          "katakana-iroha",
          "lower-alpha",
          "lower-greek",
          "lower-latin",
          "lower-roman",
          "upper-alpha",
          "upper-latin",
          "upper-roman"}},
        {"list-style-position", {"inside", "outside"}},
        {"font-style", {"normal", "italic"}},
        {"font-variant", {"normal", "small-caps"}},
        {"font-weight", {"normal", "bold", "bolder", "lighter"}},
        {"text-decoration-style", {"solid", "double", "dotted", "dashed", "wavy"}},
        {"white-space", {"normal", "nowrap", "pre", "pre-line", "pre-wrap", "break-spaces"}},
        {"overflow-wrap", {"normal", "break-word", "anywhere"}},
        {"word-break", {"normal", "break-all", "keep-all", "break-word"}},
        {"text-align",
         {"left", "right", "center", "justify", "start", "end", "-internal-th-center",
          "-webkit-left", "-webkit-right", "-webkit-center"}},
        {"direction", {"ltr", "rtl"}},
        {"vertical-align",
         {"baseline", "sub", "super", "top", "text-top", "middle", "bottom", "text-bottom"}},
        {"position", {"static", "relative", "absolute", "fixed", "sticky"}},
        {"overflow", overflow},
        {"overflow-x", overflow},
        {"overflow-y", overflow},
        {"display",
         {"none",
          "block",
          "inline",
          "inline-block",
          "inline-table",
          "list-item",
          "table",
          "table-caption",
          "table-cell",
          "table-column",
          "table-column-group",
          "table-footer-group",
          "table-header-group",
          "table-row",
          "table-row-group",
          "inline-text",
          "flex",
          "inline-flex",
          "grid",
          "inline-grid",
          "flow-root",
          "contents"}},
        {"visibility", {"visible", "hidden", "collapse"}},
        {"appearance",
         {"none", "auto", "menulist-button", "textfield", "button", "checkbox", "listbox",
          "menulist", "meter", "progress-bar", "push-button", "radio", "searchfield",
          "slider-horizontal", "square-button", "textarea"}},
        {"resize", {"none", "both", "horizontal", "vertical", "block", "inline"}},
        {"box-sizing", {"content-box", "border-box"}},
        {"float", {"none", "left", "right"}},
        {"clear", {"none", "left", "right", "both"}},
        {"user-select", {"auto", "text", "none"}},
        {"border-collapse", {"collapse", "separate"}},
        {"text-transform", {"none", "capitalize", "uppercase", "lowercase"}},
        {"flex-direction", {"row", "row-reverse", "column", "column-reverse"}},
        {"flex-wrap", {"nowrap", "wrap", "wrap-reverse"}},
        {"justify-content",
         {"normal", "flex-start", "flex-end", "center", "space-between", "space-around", "start",
          "end", "left", "right", "space-evenly", "stretch"}},
        {"align-items", align},
        {"align-self", align},
        {"align-content",
         {"flex-start", "start", "flex-end", "end", "center", "space-between", "space-around",
          "stretch", "space-evenly"}},
        {"caption-side", {"top", "bottom"}},
        {"-webkit-font-smoothing", {"auto", "none", "antialiased", "subpixel-antialiased"}},
        {"table-layout", {"auto", "fixed"}},
    };
    return lists;
}

// Properties whose single keyword is stored as its index.
constexpr std::string_view kKeywordProperties[] = {"border-top-style",
                                                   "border-right-style",
                                                   "border-bottom-style",
                                                   "border-left-style",
                                                   "list-style-type",
                                                   "list-style-position",
                                                   "font-style",
                                                   "font-variant",
                                                   "text-decoration-style",
                                                   "white-space",
                                                   "overflow-wrap",
                                                   "word-break",
                                                   "text-align",
                                                   "direction",
                                                   "vertical-align",
                                                   "position",
                                                   "overflow-x",
                                                   "overflow-y",
                                                   "display",
                                                   "visibility",
                                                   "appearance",
                                                   "resize",
                                                   "box-sizing",
                                                   "float",
                                                   "clear",
                                                   "user-select",
                                                   "border-collapse",
                                                   "text-transform",
                                                   "flex-direction",
                                                   "flex-wrap",
                                                   "justify-content",
                                                   "align-content",
                                                   "caption-side",
                                                   "outline-style",
                                                   "-webkit-font-smoothing",
                                                   "table-layout"};

// Looks a list up by property name. The returned span points into the static map, so a caller may
// keep it without copying the words.
std::span<const std::string_view> list_by_name(std::string_view name) {
    const auto& lists = keyword_lists();
    const auto it = lists.find(name);
    // An unknown name gives an empty span, in which find_keyword finds nothing, so callers need no
    // separate check for a missing list.
    if (it == lists.end()) return {};
    return it->second;
}

// What one length-valued property accepts: the words allowed in place of a length, and a bit mask
// that goes unchanged to css_length::parse.
struct LengthRule {
    Words keywords;
    // Made of the same css_length flags as the kLength | kPercentage mask that vertical-align
    // uses.
    uint32_t allowed;
};

// Maps a property name to its LengthRule. The word order matters here too, because a parsed
// keyword is kept in the CssLength as an index: auto is the sole word of margin and so has index
// 0.
const std::map<std::string_view, LengthRule>& length_rules() {
    // Rules shared by several properties. A change to one of these reaches each name that uses it
    // below; margin, for example, also governs top, right, bottom and left.
    static const LengthRule margin{{"auto"}, 3}, padding{{}, 19}, sized{{"auto"}, 19},
        max{{"none"}, 19}, spacing{{"normal"}, 1}, gap{{"normal"}, 19};
    static const std::map<std::string_view, LengthRule> rules = {
        {"margin-top", margin},
        {"margin-right", margin},
        {"margin-bottom", margin},
        {"margin-left", margin},
        {"top", margin},
        {"right", margin},
        {"bottom", margin},
        {"left", margin},
        {"padding-top", padding},
        {"padding-right", padding},
        {"padding-bottom", padding},
        {"padding-left", padding},
        {"height", sized},
        {"min-width", sized},
        {"min-height", sized},
        {"max-width", max},
        {"max-height", max},
        {"width", {{"auto", "min-content", "max-content", "fit-content"}, 19}},
        {"letter-spacing", spacing},
        {"word-spacing", spacing},
        {"text-indent", {{}, 3}},
        {"tab-size", {{}, 21}},
        {"outline-offset", {{}, 1}},
        {"z-index", {{"auto"}, 8}},
        {"font-size",
         {{"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "smaller",
           "larger"},
          19}},
        {"line-height", {{"normal"}, 23}},
        {"flex-basis", {{"auto", "content", "fit-content", "min-content", "max-content"}, 19}},
        {"text-decoration-thickness", {{"auto", "from-font"}, 19}},
        {"text-underline-offset", {{"auto"}, 3}},
        {"row-gap", gap},
        {"column-gap", gap},
        {"grid-row-gap", gap},
        {"grid-column-gap", gap},
    };
    return rules;
}

// Tells whether the property is stored as a bare keyword index. Having a list is not enough:
// font-weight, align-items, align-self and the background properties have lists but are absent
// from the array, so parse_simple_value returns false for them, and overflow goes to
// parse_overflow instead.
bool is_keyword_property(std::string_view name) {
    for (std::string_view p : kKeywordProperties) {
        if (p == name) return true;
    }
    return false;
}

// No name here is also in the keyword array or the length rules, so the order in which
// parse_simple_value tries the three groups does not affect the result.
bool is_color_property(std::string_view name) {
    return name == "color" || name == "background-color" || name == "border-top-color" ||
           name == "border-right-color" || name == "border-bottom-color" ||
           name == "border-left-color" || name == "outline-color" || name == "accent-color";
}

// Packs the words of contain into one integer with a bit for each kind of containment. "size
// layout" gives 1 | 4 = 5, and a repeated word just sets its bit again.
void parse_contain(const PropertyCall& call) {
    int32_t bits = 0;
    size_t words = 0;
    bool none = false;
    for (const ComponentValue& v : call.value) {
        // Whitespace must not count as a word, or the test that none stands alone would fail on
        // padded input.
        if (v.kind == css_kind::kWhitespace) continue;
        ++words;
        const std::string word = css_parser::ident_text(v);
        if (word == "none") {
            none = true;
        } else if (word == "size") {
            bits |= 1;
        } else if (word == "inline-size") {
            bits |= 2;
        } else if (word == "layout") {
            bits |= 4;
        } else if (word == "style") {
            bits |= 8;
        } else if (word == "paint") {
            bits |= 16;
        } else if (word == "strict") {
            // Shorthand for size, layout, style and paint: 1 + 4 + 8 + 16 = 29. The inline-size
            // bit, 2, stays clear.
            bits |= 29;
        } else if (word == "content") {
            // As strict but without size: 4 + 8 + 16 = 28.
            bits |= 28;
        } else {
            // One unknown word voids the whole declaration; the bits gathered so far are dropped
            // because nothing is stored until the loop ends.
            return;
        }
    }
    // none adds no bits, so without this test "none size" would pass as plain size. Alone, it
    // stores 0.
    if (words == 0 || (none && words != 1)) return;
    call.store_value(call.property, CssValue::integer(bits));
}

// Reduces the ratio to a single number, width over height: "16 / 9" stores about 1.778, and a lone
// "2" is read as 2 / 1.
void parse_aspect_ratio(const PropertyCall& call) {
    std::vector<float> numbers;
    for (const ComponentValue& v : call.value) {
        if (v.kind == css_kind::kNumber) {
            // Numbers are collected in order while auto and the slash are passed over, so "auto 4
            // / 3" stores the same value as "4 / 3".
            numbers.push_back(v.number);
        } else if (!(css_parser::ident_text(v) == "auto") && !(v.kind == '/')) {
            return;
        }
    }
    // A plain auto leaves no numbers and ends here, with nothing stored.
    if (numbers.empty() || numbers.size() > 2) return;
    const float a = numbers[0];
    const float b = numbers.size() == 2 ? numbers[1] : 1.0f;
    // Rules out division by zero and negative ratios. Written as a negated comparison so that NaN,
    // for which a > 0 is false, is refused as well.
    if (!(a > 0) || !(b > 0)) return;
    call.store_value(call.property, CssValue::number(a / b));
}

// Expands one or two keywords into overflow-x and overflow-y. "hidden auto" stores 1 for x and 3
// for y; a single word serves both axes.
void parse_overflow(const PropertyCall& call) {
    if (call.value.empty() || call.value.size() > 2) return;
    // overflow, overflow-x and overflow-y are built from the same list, so an index found in this
    // one is valid for the other two.
    const std::span<const std::string_view> list = list_by_name("overflow");
    const auto first = find_keyword(list, css_parser::ident_text(call.value[0]));
    if (!first) return;
    std::optional<uint32_t> second = first;
    if (call.value.size() == 2) {
        second = find_keyword(list, css_parser::ident_text(call.value[1]));
        // Both words are checked before the first store, so a bad second word cannot leave the
        // axes half updated.
        if (!second) return;
    }
    // The shorthand's own name is stored as well, with the x value only; the y value is found
    // under overflow-y alone.
    call.store_value(call.property, CssValue::integer(static_cast<int32_t>(*first)));
    call.store_value("overflow-x", CssValue::integer(static_cast<int32_t>(*first)));
    call.store_value("overflow-y", CssValue::integer(static_cast<int32_t>(*second)));
}

}  // namespace

// The lookup by id for code outside this namespace block. Ids at or past kBuiltinCount, such as
// those of names interned at run time, get an empty list.
std::span<const std::string_view> keyword_list(StringId property) {
    // Every property with a list is a built-in name, whose id is the same in
    // every table.
    if (property >= names::kBuiltinCount) return {};
    return list_by_name(string_id::builtin_name(property));
}

// Gives the position of the text in the list. The comparison is exact and case-sensitive, so the
// text must already be in lower case to match these tables.
std::optional<uint32_t> find_keyword(std::span<const std::string_view> list,
                                     std::string_view text) {
    // Empty text means there is no keyword to look for, and is refused before the search whatever
    // the list holds.
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

// Parses one component as a length or one of the keywords and stores it under the given property.
// On failure the store is left as it was.
void parse_length_property(DeclarationStore& store, StringId property, const ComponentValue& single,
                           const std::vector<std::string_view>& keywords, uint32_t allowed,
                           bool important) {
    CssLength length;
    // css_length::parse takes the mask before the keywords, the reverse of this function's own
    // parameter order.
    if (!css_length::parse(length, single, allowed, keywords)) return;
    Declaration d;
    d.value = CssValue::length(std::move(length));
    d.important = important;
    store_declaration(store, property, std::move(d));
}

// Tries the colour notations from the most specific to the most general and returns the first that
// matches, or nullopt when none does.
std::optional<WebColor> parse_single_color(StringTable& names, const ComponentValue& value,
                                           const ColorResolver* resolver) {
    if (value.kind == css_kind::kHash) {
        // A hash that is not a valid hex colour is not refused at once; it goes on to the parsers
        // below.
        if (auto c = web_color::parse_hex(value)) return c;
    }
    if (auto c = web_color::parse_rgb_function(names, value)) return c;
    if (auto c = web_color::parse_hsl_function(names, value)) return c;
    // The last resort, and the only step that is given the resolver.
    return web_color::parse(names, value, resolver);
}

// The result says whether the property name is handled here, not whether the value was valid:
// "opacity: red" stores nothing and still returns true. False means that the name belongs to none
// of the groups or branches below.
bool parse_simple_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    if (is_keyword_property(name)) {
        // An unknown keyword is dropped, except for vertical-align, which gets a second chance as
        // a length.
        if (const auto index = find_keyword(list_by_name(name), call.keyword)) {
            call.store_value(call.property, CssValue::integer(static_cast<int32_t>(*index)));
        } else if (name == "vertical-align") {
            // A length or a percentage of the line height raises the box.
            parse_length_property(call.store, call.property, call.single, {},
                                  css_length::kLength | css_length::kPercentage, call.important);
        }
        return true;
    }
    const auto& rules = length_rules();
    if (const auto rule = rules.find(name); rule != rules.end()) {
        StringId id = call.property;
        // The older grid names are stored under the current ones, so grid-row-gap and row-gap
        // share one entry and readers need to look up only row-gap.
        if (name == "grid-row-gap") id = string_id::intern(call.names, "row-gap");
        if (name == "grid-column-gap") id = string_id::intern(call.names, "column-gap");
        parse_length_property(call.store, id, call.single, rule->second.keywords,
                              rule->second.allowed, call.important);
        return true;
    }
    if (is_color_property(name)) {
        // In the color property itself, currentcolor would refer to the value being set; CSS
        // defines it there as the inherited colour, so it is stored as inherit. The other colour
        // properties leave the word to parse_single_color.
        if (name == "color" && call.keyword == "currentcolor") {
            Declaration d;
            d.value = CssValue::inherit();
            d.important = call.important;
            apply_to_longhands(call.store, call.property, std::move(d));
        } else if (name == "accent-color" && call.keyword == "auto") {
            // auto is not a colour that parse_single_color could be expected to know, so it is
            // caught first and stored as this fixed value.
            call.store_value(call.property, CssValue::color(WebColor{0, 0, 0, 0, 0}));
        } else if (const auto color = parse_single_color(call.names, call.single, call.resolver)) {
            call.store_value(call.property, CssValue::color(*color));
        }
        return true;
    }
    const ComponentValue& single = call.single;
    if (name == "opacity") {
        // True with nothing stored: the name is known, the value is not usable.
        if (single.kind != css_kind::kNumber && single.kind != css_kind::kPercentage) return true;
        float v = single.kind == css_kind::kPercentage ? single.number / 100.0f : single.number;
        // Out-of-range input is clamped, not refused: 150% becomes 1.5 and then 1. NaN needs its
        // own test because std::clamp would hand it back unchanged.
        v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        call.store_value(call.property, CssValue::number(v));
        return true;
    }
    if (name == "flex-grow" || name == "flex-shrink") {
        // Unlike opacity, a negative factor is refused, not clamped, so an earlier valid
        // declaration stays in force.
        if (single.kind == css_kind::kNumber && single.number >= 0) {
            call.store_value(call.property, CssValue::number(single.number));
        }
        return true;
    }
    if (name == "order") {
        if (single.kind == css_kind::kNumber && single.number_type == 0) {
            const double v = single.number;
            // Saturates before the cast, because converting a floating-point value outside the
            // range of int32_t is undefined: 3000000000 stores 2147483647.
            const int32_t n = v >= 2147483647.0    ? std::numeric_limits<int32_t>::max()
                              : v <= -2147483648.0 ? std::numeric_limits<int32_t>::min()
                                                   : static_cast<int32_t>(v);
            call.store_value(call.property, CssValue::integer(n));
        }
        return true;
    }
    if (name == "aspect-ratio") {
        parse_aspect_ratio(call);
        return true;
    }
    // These keep the whole value as serialized text. No word is checked at this point, so whoever
    // reads the text has to interpret it.
    if (name == "content" || name == "cursor" || name == "text-emphasis-style") {
        call.store_value(call.property, CssValue::text(css_parser::serialize_component_values(
                                            call.value, -1, true)));
        return true;
    }
    if (name == "contain") {
        parse_contain(call);
        return true;
    }
    // Stores 1 only when dark is listed without light: "dark" gives 1, while "light dark" and
    // "normal" give 0. Unknown words are ignored and do not void the declaration.
    if (name == "color-scheme") {
        bool light = false, dark = false;
        for (const ComponentValue& v : call.value) {
            const std::string word = css_parser::ident_text(v);
            light = light || word == "light";
            dark = dark || word == "dark";
        }
        call.store_value(call.property, CssValue::integer(dark && !light ? 1 : 0));
        return true;
    }
    if (name == "backface-visibility") {
        // At most one of the two tests can match; any other keyword stores nothing.
        if (call.keyword == "visible") call.store_value(call.property, CssValue::integer(0));
        if (call.keyword == "hidden") call.store_value(call.property, CssValue::integer(1));
        return true;
    }
    if (name == "overflow") {
        parse_overflow(call);
        return true;
    }
    // Stores one text per component value, in source order. Counter names and their numbers remain
    // separate entries, and pairing them up is left to the reader.
    if (name == "counter-reset" || name == "counter-increment") {
        std::vector<std::string> texts;
        for (const ComponentValue& v : call.value)
            texts.push_back(css_parser::serialize_component_value(v, true));
        call.store_value(call.property, CssValue::text_list(std::move(texts)));
        return true;
    }
    return false;
}

}  // namespace vireolay::style
