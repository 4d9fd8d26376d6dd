/*
 * Parses the font shorthand and the family, weight, numeric-variant and feature-settings
 * properties. parse_font_value chooses the parser by name; the parsers return an optional, and an
 * empty optional means that nothing is stored. parse_font reuses parse_font_family and
 * parse_font_weight, so the shorthand and those longhands accept the same families and weights. It
 * collects its parts in locals and stores them together at the end, which keeps a value that fails
 * halfway from writing some of its longhands.
 */
#include <map>

#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/property_values/handlers.h"
#include "vireolay/style/value_items.h"

namespace vireolay::style {
namespace {

// The order matters: parse_font picks its default size by index 3, which is "medium".
const std::vector<std::string_view> kFontSizeKeywords = {
    "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "smaller", "larger"};

// An empty string and no value differ here: "normal" yields an empty text that is stored, whereas
// a rejected value yields none and leaves the store alone.
void store_feature_text(const PropertyCall& call, std::optional<std::string> text) {
    if (text) call.store_value(call.property, CssValue::text(std::move(*text)));
}

std::optional<std::string> variant_numeric_text(const std::vector<ComponentValue>& value) {
    if (value.size() == 1 && css_parser::ident_text(value[0]) == "normal") return std::string();
    static const std::map<std::string_view, std::string_view> kTags = {
        {"lining-nums", "lnum"},  {"oldstyle-nums", "onum"},      {"proportional-nums", "pnum"},
        {"tabular-nums", "tnum"}, {"diagonal-fractions", "frac"}, {"stacked-fractions", "afrc"},
        {"ordinal", "ordn"},      {"slashed-zero", "zero"}};
    // The map sorts by tag, so the order in which the words were written is lost: "tabular-nums
    // lining-nums" and its reverse both give lnum, then tnum.
    std::map<std::string, int32_t> features;
    for (const ComponentValue& v : value) {
        const auto it = kTags.find(css_parser::ident_text(v));
        if (it == kTags.end()) return std::nullopt;
        // emplace refuses a tag that is already present, so "ordinal ordinal" rejects the whole
        // value.
        if (!features.emplace(std::string(it->second), 1).second) return std::nullopt;
    }
    if (features.empty()) return std::nullopt;
    return feature_map_text(features);
}

std::optional<std::string> feature_settings_text(const std::vector<ComponentValue>& value) {
    if (value.size() == 1 && css_parser::ident_text(value[0]) == "normal") return std::string();
    std::map<std::string, int32_t> features;
    for (const auto& item : css_parser::split_commas(value)) {
        if (item.empty() || item.size() > 2) return std::nullopt;
        const ComponentValue& tag = item[0];
        if (tag.kind != css_kind::kString || tag.text.size() != 4) return std::nullopt;
        for (char c : tag.text) {
            // Bytes outside ASCII fail on either kind of platform: where char is signed they are
            // negative and below 0x20, elsewhere they are above 0x7e.
            if (c < 0x20 || c > 0x7e) return std::nullopt;
        }
        // A tag without a setting counts as switched on, the same as 1 or "on".
        int32_t setting = 1;
        if (item.size() == 2) {
            const ComponentValue& v = item[1];
            const std::string word = css_parser::ident_text(v);
            if (v.kind == css_kind::kNumber && v.number_type == 0 && v.number >= 0) {
                // The limit is applied before the cast, because converting a float that int32_t
                // cannot hold is undefined. 70000 is stored as 65535.
                setting = v.number >= 65535.0f ? 65535 : static_cast<int32_t>(v.number);
            } else if (word == "on") {
                setting = 1;
            } else if (word == "off") {
                setting = 0;
            } else {
                return std::nullopt;
            }
        }
        // Assignment lets the last mention of a tag win, unlike the numeric variants, where a
        // repeat is an error: "liga" 1 followed by "liga" 0 ends as 0.
        features[tag.text] = setting;
    }
    if (features.empty()) return std::nullopt;
    return feature_map_text(features);
}

void parse_font(const PropertyCall& call) {
    const std::vector<ComponentValue>& value = call.value;
    int32_t style = 0, variant = 0;
    CssLength weight, size, line_height;
    // These defaults are "normal" for the weight, "medium" for the size and "normal" for the line
    // height. They remain in force for a system font, which sets nothing but the family.
    weight.set_keyword(0);
    size.set_keyword(3);
    line_height.set_keyword(0);
    std::string family;

    static constexpr std::string_view kSystemFonts[] = {
        "caption", "icon", "menu", "message-box", "small-caption", "status-bar"};
    bool system = false;
    if (value.size() == 1 &&
        (value[0].kind == css_kind::kIdent || value[0].kind == css_kind::kString)) {
        for (std::string_view font : kSystemFonts) system = system || value[0].text == font;
    }
    if (system) {
        family = value[0].text;
    } else {
        bool has_style = false, has_variant = false, has_weight = false;
        size_t i = 0;
        // Style, variant and weight may come in any order before the size. "normal" fits any of
        // the three, so it uses up a place without setting a flag, and the limit of three covers
        // it too.
        for (; i < value.size() && i < 3; ++i) {
            const std::string word = css_parser::ident_text(value[i]);
            if (word == "normal") continue;
            if (!has_style && word == "italic") {
                style = 1;
                has_style = true;
            } else if (!has_variant && word == "small-caps") {
                variant = 1;
                // Once a weight is set, this yields no value and a second one falls through to the
                // break, where it is tried as the size.
                has_variant = true;
            } else if (auto w = has_weight ? std::nullopt : parse_font_weight(value[i])) {
                weight = std::move(*w);
                has_weight = true;
            } else {
                break;
            }
        }
        // The size is required: "italic bold" uses up its tokens in the loop and is rejected here.
        if (i >= value.size()) return;
        if (!css_length::parse(size, value[i], 19, kFontSizeKeywords)) return;
        ++i;
        // A slash commits the value to a line height, so "12px/" with nothing after it is rejected
        // rather than read as a plain size.
        if (i < value.size() && value[i].kind == '/') {
            ++i;
            if (i >= value.size() || !css_length::parse(line_height, value[i], 7, {"normal"}))
                return;
            ++i;
        }
        if (i < value.size()) {
            auto parsed = parse_font_family(std::span<const ComponentValue>(value).subspan(i));
            if (!parsed) return;
            family = std::move(*parsed);
        }
    }
    // Parts the value does not mention are written as well, with their defaults: "12px serif" also
    // stores a normal style, variant, weight and line height.
    call.store_value("font-style", CssValue::integer(style));
    call.store_value("font-variant", CssValue::integer(variant));
    call.store_value("font-variant-numeric", CssValue::text(""));
    call.store_value("font-weight", CssValue::length(std::move(weight)));
    call.store_value("font-size", CssValue::length(std::move(size)));
    call.store_value("line-height", CssValue::length(std::move(line_height)));
    call.store_value("font-family", CssValue::text(std::move(family)));
}

}  // namespace

std::optional<std::string> parse_font_family(std::span<const ComponentValue> values) {
    std::string out;
    const std::vector<ComponentValue> list(values.begin(), values.end());
    const auto families = css_parser::split_commas(list);
    for (size_t f = 0; f < families.size(); ++f) {
        const auto& family = families[f];
        std::string text;
        // A quoted name is taken as it is, so "inherit" in quotes is a valid family although the
        // bare word is refused below.
        if (family.size() == 1 && family[0].kind == css_kind::kString) {
            text = family[0].text;
        } else {
            if (family.empty()) return std::nullopt;
            for (const ComponentValue& v : family) {
                if (v.kind != css_kind::kIdent) return std::nullopt;
                const std::string word = css_parser::ident_text(v);
                // The lower-case word is used for this test alone, while the text appended below
                // is the token's own. One such word anywhere in an unquoted name rejects the whole
                // list.
                if (word == "unset" || word == "default" || word == "inherit" || word == "initial")
                    return std::nullopt;
                if (!text.empty()) text += " ";
                text += v.text;
            }
            text = html::trim(text, html::kWhitespace);
        }
        // Testing the position instead of whether out is empty keeps the comma after a first
        // family whose text is empty. Times New Roman, serif becomes "Times New Roman,serif".
        if (f != 0) out += ",";
        out += text;
    }
    return out;
}

std::optional<CssLength> parse_font_weight(const ComponentValue& value) {
    static constexpr std::string_view kWeights[] = {"normal", "bold", "bolder", "lighter"};
    if (const auto index = find_keyword(kWeights, css_parser::ident_text(value))) {
        CssLength l;
        // The stored index follows kWeights, so "normal" is 0 and "lighter" is 3; parse_font
        // relies on 0 for its default.
        l.set_keyword(*index);
        return l;
    }
    // Both ends are included and fractions pass: 1, 450.5 and 1000 are accepted, 0 and 1001 are
    // not.
    if (value.kind == css_kind::kNumber && value.number >= 1 && value.number <= 1000) {
        CssLength l;
        l.unit = css_unit::kNone;
        l.value = value.number;
        return l;
    }
    return std::nullopt;
}

bool parse_font_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    if (name == "font") {
        parse_font(call);
    } else if (name == "font-family") {
        if (auto family = parse_font_family(call.value))
            call.store_value(call.property, CssValue::text(std::move(*family)));
    } else if (name == "font-weight") {
        // call.single is an empty token when the declaration has several values, so "bold 700"
        // yields no weight and stores nothing.
        if (auto weight = parse_font_weight(call.single))
            call.store_value(call.property, CssValue::length(std::move(*weight)));
    } else if (name == "font-variant-numeric") {
        store_feature_text(call, variant_numeric_text(call.value));
    } else if (name == "font-feature-settings") {
        store_feature_text(call, feature_settings_text(call.value));
    } else {
        return false;
    }
    return true;
}

}  // namespace vireolay::style
