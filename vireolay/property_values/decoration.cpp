/*
 * Parses the text decoration, text emphasis and list style properties into stored longhands.
 * parse_decoration_value picks a branch by name, and the shorthands sort their components by
 * trying one meaning after another, so the order of the tests decides where an ambiguous word
 * goes. Line and position keywords are packed into one integer by bit_set. The text shorthands
 * store parts as they recognise them, whereas list-style checks its whole value before it stores
 * anything.
 */
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/property_values/handlers.h"

namespace vireolay::style {
namespace {

// Words that parse_single_color turns down are compared with currentcolor and auto, which both
// give the current color. nullopt tells the caller that the component may still mean something
// else.
std::optional<WebColor> decoration_color(const PropertyCall& call, const ComponentValue& value) {
    if (auto color = parse_single_color(call.names, value, call.resolver)) return color;
    const std::string word = css_parser::ident_text(value);
    if (word == "currentcolor" || word == "auto") return WebColor::current();
    return std::nullopt;
}

// Serves as test and store in one step: true means that the component was a color and is used up.
bool store_color(const PropertyCall& call, std::string_view longhand, const ComponentValue& value) {
    const auto color = decoration_color(call, value);
    if (color) call.store_value(longhand, CssValue::color(*color));
    return color.has_value();
}

// A word that matches no entry adds nothing, so none gives 0, and a repeated word changes nothing.
// For example, underline line-through gives 1 | 4 = 5.
int32_t bit_set(std::span<const ComponentValue> values,
                std::span<const std::pair<std::string_view, int32_t>> bits) {
    int32_t set = 0;
    for (const ComponentValue& v : values) {
        if (v.kind != css_kind::kIdent) continue;
        const std::string word = css_parser::ident_text(v);
        for (const auto& [name, bit] : bits) {
            if (word == name) set |= bit;
        }
    }
    return set;
}

constexpr std::pair<std::string_view, int32_t> kLineBits[] = {
    {"underline", 1}, {"overline", 2}, {"line-through", 4}};
// A word without an entry, such as over, sets no bit: over right gives 4 and under right gives 5.
constexpr std::pair<std::string_view, int32_t> kEmphasisBits[] = {
    {"under", 1}, {"left", 2}, {"right", 4}};

void parse_text_decoration(const PropertyCall& call) {
    static constexpr std::string_view kStyles[] = {"solid", "double", "dotted", "dashed", "wavy"};
    // Holds what is neither a color, a thickness nor a style. These components are read together
    // at the end because several line keywords can be combined.
    std::vector<ComponentValue> collected;
    for (const ComponentValue& v : call.value) {
        if (store_color(call, "text-decoration-color", v)) continue;
        CssLength thickness;
        if (css_length::parse(thickness, v, 19, {"auto", "from-font"})) {
            call.store_value("text-decoration-thickness", CssValue::length(std::move(thickness)));
            continue;
        }
        if (v.kind == css_kind::kIdent) {
            if (const auto style = find_keyword(kStyles, css_parser::ident_text(v))) {
                call.store_value("text-decoration-style",
                                 CssValue::integer(static_cast<int32_t>(*style)));
                continue;
            }
        }
        collected.push_back(v);
    }
    // Any leftover component causes a store, even a word without a bit, so a none that gets this
    // far stores 0. With nothing left over the line longhand is not touched.
    if (!collected.empty())
        call.store_value("text-decoration-line", CssValue::integer(bit_set(collected, kLineBits)));
}

void parse_text_emphasis(const PropertyCall& call) {
    std::vector<std::string> texts;
    // The test comes before the decrement, so an empty value ends at once and the unsigned index
    // is not used after it passes zero.
    for (size_t i = call.value.size(); i-- > 0;) {
        if (store_color(call, "text-emphasis-color", call.value[i])) continue;
        // Inserting at the front restores the written order: filled dot red leaves filled dot for
        // the style once red is taken as the color.
        texts.insert(texts.begin(), call.value[i].text);
    }
    std::string style;
    for (const std::string& t : texts) {
        if (!style.empty()) style += " ";
        style += t;
    }
    // Trimming comes before the test for empty text, so components made of blanks alone store no
    // style.
    style = html::trim(style, html::kWhitespace);
    if (!style.empty()) call.store_value("text-emphasis-style", CssValue::text(std::move(style)));
}

// none is a valid answer and returns a present value; nullopt means that the component is no image
// at all.
std::optional<std::string> list_style_image(const ComponentValue& value) {
    if (css_parser::ident_text(value) == "none") return std::string();
    return url_value(value);
}

void parse_list_style(const PropertyCall& call) {
    const auto types = keyword_list(string_id::intern(call.names, "list-style-type"));
    std::optional<uint32_t> type, position;
    std::optional<std::string> image;
    // A none can stand for the type or for the image, so it is counted first and assigned after
    // the loop, when it is known which of the two was given.
    uint32_t nones = 0;
    // Each slot is filled once. A second type keyword finds its slot taken, matches neither the
    // position nor an image, and rejects the whole declaration.
    for (const ComponentValue& v : call.value) {
        const std::string word = css_parser::ident_text(v);
        if (word == "none") {
            ++nones;
        } else if (!type && (type = find_keyword(types, word))) {
        } else if (!position && (word == "inside" || word == "outside")) {
            position = word == "inside" ? 0 : 1;
        } else if (!image && (image = list_style_image(v))) {
        } else {
            return;
        }
    }
    uint32_t stored_type = 2;
    if (nones == 0) {
        stored_type = type.value_or(2);
    } else if (nones == 1) {
        // A single none goes to the slot that is still free: none beside a URL stores type 0 and
        // keeps the image, while square none keeps square. With both slots filled it has no place.
        if (type && image) return;
        stored_type = type.value_or(0);
    } else if (nones == 2) {
        if (type || image) return;
        stored_type = 0;
    } else {
        return;
    }
    // The value is accepted from here on, and the four longhands are written together. Parts left
    // out get their defaults, which are type 2 and position 1, the same number as outside.
    call.store_value("list-style-type", CssValue::integer(static_cast<int32_t>(stored_type)));
    call.store_value("list-style-position",
                     CssValue::integer(static_cast<int32_t>(position.value_or(1))));
    call.store_value("list-style-image", CssValue::text(image.value_or("")));
    call.store_value("list-style-image-baseurl", CssValue::text(std::string(call.base_url)));
}

}  // namespace

bool parse_decoration_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    if (name == "text-decoration") {
        parse_text_decoration(call);
    } else if (name == "text-decoration-line") {
        // Reads the full list, not call.single, because several line keywords may be given at
        // once.
        call.store_value(call.property, CssValue::integer(bit_set(call.value, kLineBits)));
    } else if (name == "text-decoration-color" || name == "text-emphasis-color") {
        (void)store_color(call, name, call.single);
    } else if (name == "text-emphasis") {
        parse_text_emphasis(call);
    } else if (name == "text-emphasis-position") {
        call.store_value(call.property, CssValue::integer(bit_set(call.value, kEmphasisBits)));
    } else if (name == "list-style-image") {
        // The base URL is written next to the image, so the two stored values come from the same
        // declaration.
        if (auto image = list_style_image(call.single)) {
            call.store_value(call.property, CssValue::text(std::move(*image)));
            call.store_value("list-style-image-baseurl",
                             CssValue::text(std::string(call.base_url)));
        }
    } else if (name == "list-style") {
        parse_list_style(call);
    } else {
        return false;
    }
    return true;
}

}  // namespace vireolay::style
