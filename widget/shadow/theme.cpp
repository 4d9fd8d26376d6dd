// Theme and safe-area variables of the root, colour-scheme media, the two
// escapers and the style attribute text of an element.
#include <cmath>

#include "widget/css/css.h"
#include "widget/shadow/shadow_tree.h"

namespace shadow {

namespace {

using json::JsonValue;

// Ties a key of the theme's params to the variable it sets and to the two values used when the key
// is missing or is no valid colour.
struct ColourRow {
    std::string_view key;
    std::string_view variable;
    std::string_view light;
    std::string_view dark;
};

// The row order is the order in the variable list. Lists are compared entry by entry, so a moved
// row counts as a changed theme.
constexpr ColourRow kColours[] = {
    {"bg_color", "--mv-theme-bg-color", "#ffffff", "#212121"},
    {"text_color", "--mv-theme-text-color", "#000000", "#ffffff"},
    {"hint_color", "--mv-theme-hint-color", "#707579", "#aaaaaa"},
    {"link_color", "--mv-theme-link-color", "#3390ec", "#8774e1"},
    {"button_color", "--mv-theme-button-color", "#3390ec", "#8774e1"},
    {"button_text_color", "--mv-theme-button-text-color", "#ffffff", "#ffffff"},
    {"secondary_bg_color", "--mv-theme-secondary-bg-color", "#f4f4f5", "#181818"},
    {"accent_text_color", "--mv-theme-accent-text-color", "#3390ec", "#8774e1"},
    {"subtitle_text_color", "--mv-theme-subtitle-text-color", "#707579", "#aaaaaa"},
    {"destructive_text_color", "--mv-theme-destructive-text-color", "#e53935", "#ff595a"},
    {"section_bg_color", "--mv-theme-section-bg-color", "#ffffff", "#212121"},
    {"section_header_text_color", "--mv-theme-section-header-text-color", "#3390ec", "#8774e1"},
    {"section_separator_color", "--mv-theme-section-separator-color", "#e7e7e7", "#3d3d3d"},
    {"header_bg_color", "--mv-theme-header-bg-color", "#ffffff", "#212121"},
    {"bottom_bar_bg_color", "--mv-theme-bottom-bar-bg-color", "#ffffff", "#212121"},
};

// Unlike the colours, these have no default: a key that is missing or refused leaves its variable
// out of the list.
constexpr std::pair<std::string_view, std::string_view> kButtons[] = {
    {"bg", "--mv-button-bg"},
    {"text", "--mv-button-text"},
    {"radius", "--mv-button-radius"},
    {"font", "--mv-button-font"},
    {"padding", "--mv-button-padding"},
    {"height", "--mv-button-height"},
    {"pressedOpacity", "--mv-button-pressed-opacity"},
    {"disabledOpacity", "--mv-button-disabled-opacity"},
};

constexpr std::pair<std::string_view, std::string_view> kDeviceInsets[] = {
    {"top", "--mv-safe-area-inset-top"},
    {"right", "--mv-safe-area-inset-right"},
    {"bottom", "--mv-safe-area-inset-bottom"},
    {"left", "--mv-safe-area-inset-left"},
};

// The "corner" prefix of the last two keys is tested by update_safe_area_variables to choose their
// limit, so a new corner key has to start the same way.
constexpr std::pair<std::string_view, std::string_view> kContentInsets[] = {
    {"top", "--mv-content-safe-area-inset-top"},
    {"right", "--mv-content-safe-area-inset-right"},
    {"bottom", "--mv-content-safe-area-inset-bottom"},
    {"left", "--mv-content-safe-area-inset-left"},
    {"cornerLeft", "--mv-content-safe-area-corner-left"},
    {"cornerRight", "--mv-content-safe-area-corner-right"},
};

// Accepts a hash with exactly six hex digits, in either case. "#AbC123" passes; the short form
// "#fff" and a form with alpha do not. A null pointer is an ordinary input and gives false.
bool is_hex_colour(const JsonValue* v) {
    if (v == nullptr || !v->is_string()) return false;
    std::string_view s = v->as_string();
    if (s.size() != 7 || s[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i) {
        // Lowering first means one range, a to f, covers both cases.
        const char c = css::ascii_lower(s[i]);
        if (!css::is_ascii_digit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f'))
            return false;
    }
    return true;
}

// A value that is no object gives null, so callers treat a malformed section just like an absent
// key.
const JsonValue* member(const JsonValue& object, std::string_view key) {
    return object.is_object() ? object.get(key) : nullptr;
}

std::string inset_value(const JsonValue& stored, std::string_view key, double limit, bool capped) {
    // Stands in for a missing key, so that css::format_rounded gets a value in that case too.
    // Static, so it is built once.
    static const JsonValue null_value;
    const JsonValue* v = member(stored, key);
    return css::format_rounded(v != nullptr ? *v : null_value, limit, capped);
}

// Bytes from 0x80 up count as part of a name, so a non-ASCII letter touching a feature name keeps
// it from matching.
bool is_name_byte(unsigned char c) {
    return css::is_ascii_letter(c) || css::is_ascii_digit(c) || c == '-' || c == '_' || c >= 0x80;
}

// The name check of declarations written into a style attribute.
bool passes_name_check(std::string_view name) {
    // The two-hyphen prefix has to be tried first, as the one-hyphen test would match it too and
    // leave a hyphen over.
    if (name.starts_with("--")) {
        name.remove_prefix(2);
    } else if (name.starts_with('-')) {
        name.remove_prefix(1);
    }
    // The limit counts the name without its prefix, so "--" with 128 more bytes passes. A bare "-"
    // or "--" is empty by now and fails.
    if (name.empty() || name.size() > 128) return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Stricter than is_name_byte: non-ASCII bytes fail here. A colon, semicolon, quote or
        // blank fails too, any of which could end the name early in the written text.
        if (!css::is_ascii_letter(c) && !css::is_ascii_digit(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}

}  // namespace

// Builds the complete list anew from the given theme and swaps it in only if it differs. Nothing
// is merged from the theme before: a colour given last time and absent now returns to its default.
// The result says whether the list changed.
bool ShadowTree::build_theme_variables(const JsonValue& theme) {
    const JsonValue* scheme = member(theme, "colorScheme");
    // Anything but the exact string "dark" means light. This local flag chooses the defaults and
    // the scheme row; the member dark_, which resolves light-dark(), is left alone.
    const bool dark = scheme != nullptr && scheme->is_string() && scheme->as_string() == "dark";
    static const JsonValue empty;
    const JsonValue* params = member(theme, "params");
    const JsonValue* button = member(theme, "button");
    const JsonValue* text = member(theme, "text");
    std::vector<NameValue> list;
    // 15 colours, the scheme, up to 8 buttons and 3 text settings.
    list.reserve(27);
    for (const ColourRow& row : kColours) {
        const JsonValue* given = params != nullptr ? member(*params, row.key) : nullptr;
        list.emplace_back(std::string(row.variable),
                          is_hex_colour(given) ? css::ascii_lowercase(given->as_string())
                                               : std::string(dark ? row.dark : row.light));
    }
    list.emplace_back("--mv-color-scheme", dark ? "dark" : "light");
    for (const auto& [key, variable] : kButtons) {
        const JsonValue* given = button != nullptr ? member(*button, key) : nullptr;
        if (given == nullptr) continue;
        if (std::optional<std::string> css_text = css::theme_param_css(key, *given)) {
            list.emplace_back(std::string(variable), std::move(*css_text));
        }
    }
    auto text_value = [&](std::string_view key) -> const JsonValue& {
        const JsonValue* given = text != nullptr ? member(*text, key) : nullptr;
        return given != nullptr ? *given : empty;
    };
    const JsonValue& font_size = text_value("fontSize");
    const JsonValue& line_height = text_value("lineHeight");
    const JsonValue& padding = text_value("padding");
    // The text settings are written in any case, with a fixed fallback for a value that
    // css::theme_number_css gives nothing for. A line height of 1.23456 comes out as 1.235.
    list.emplace_back("--mv-text-font-size",
                      css::theme_number_css(font_size, 8, 64, 2, "px").value_or("15px"));
    list.emplace_back("--mv-text-line-height",
                      css::theme_number_css(line_height, 1, 3, 3, "").value_or("1.35"));
    // A null value, which is also what a missing key becomes, goes straight to the fallback
    // without being parsed.
    list.emplace_back("--mv-text-padding",
                      (padding.is_null() ? std::nullopt : css::theme_param_css("padding", padding))
                          .value_or("8px 12px"));
    // The comparison covers names, values and order. For an equal theme the combined root list
    // stays as it is, and the caller learns that nothing needs redrawing on its account.
    if (list == theme_variables_) return false;
    theme_variables_ = std::move(list);
    update_root_variables();
    return true;
}

// Joins the theme rows and the safe-area rows, in that order. It copies both, so it has to run
// after either list has been replaced; otherwise the root would go on writing the old values.
void ShadowTree::update_root_variables() {
    root_variables_ = theme_variables_;
    root_variables_.insert(root_variables_.end(), safe_area_variables_.begin(),
                           safe_area_variables_.end());
}

bool ShadowTree::set_color_scheme(bool dark) {
    if (dark_ == dark) return false;
    dark_ = dark;
    // The host's theme takes precedence over the defaults for the scheme. The result is still
    // true, because dark_ alone changes how light-dark() values are written.
    if (theme_given_) return true;
    JsonValue theme = JsonValue::make_object();
    theme.insert_str("colorScheme", dark ? "dark" : "light");
    // Without a host theme, one that holds nothing but the scheme puts the matching default
    // colours and text settings in place.
    build_theme_variables(theme);
    return true;
}

bool ShadowTree::set_surface(bool profile, const JsonValue& height) {
    profile_surface_ = profile;
    // Reset before the checks, so a surface that is not the profile, or a height that is refused,
    // leaves no height from before.
    viewport_height_ = 0;
    if (profile && height.is_number()) {
        const double h = height.as_number();
        // A height out of range is dropped and not cut to the limit. Rounding keeps two decimals:
        // 300.126 gives 30012.6, rounds to 30013 and ends as 300.13.
        if (!std::isnan(h) && h >= 0 && h <= 4000) viewport_height_ = std::round(h * 100) / 100;
    }
    return update_safe_area_variables();
}

bool ShadowTree::set_content_safe_area(const JsonValue& inset) {
    // The tree keeps a clone in its raw form. The limits depend on the surface and are applied
    // when the list is built, so a later change of surface can work from the full values.
    content_safe_area_ = inset.clone();
    return update_safe_area_variables();
}

// Outside the profile surface the new inset is stored but does not show, so the call then returns
// false. The value comes into effect with the next set_surface for the profile.
bool ShadowTree::set_device_safe_area(const JsonValue& inset) {
    device_safe_area_ = inset.clone();
    return update_safe_area_variables();
}

// Works out the rows from the stored insets, the surface and the viewport height, and reports
// whether any row changed. Each setter above stores its input first and then calls this.
bool ShadowTree::update_safe_area_variables() {
    std::vector<NameValue> list;
    list.reserve(11);
    for (const auto& [key, variable] : kDeviceInsets) {
        // Device insets count only on the profile surface; elsewhere the rows are kept in the list
        // with 0px.
        list.emplace_back(std::string(variable),
                          profile_surface_ ? inset_value(device_safe_area_, key, 0, false) : "0px");
    }
    for (const auto& [key, variable] : kContentInsets) {
        const bool corner = key.starts_with("corner");
        std::string value;
        if (profile_surface_) {
            // On the profile surface a corner is capped at zero, so 12 becomes 0px. The plain
            // insets are not capped, and the 0 passed with them has no effect: 300.126 becomes
            // 300.13px.
            value = corner ? inset_value(content_safe_area_, key, 0, true)
                           : inset_value(content_safe_area_, key, 0, false);
        } else {
            // Here the limits are 200 for corners and 64 for insets. A value above its limit comes
            // out as 0px, as 64.5 does.
            value = inset_value(content_safe_area_, key, corner ? 200 : 64, true);
        }
        list.emplace_back(std::string(variable), std::move(value));
    }
    // Zero stands for no height, and then the row is left out, not written as 0px. A height such
    // as 0.004, which rounds to zero, is left out as well.
    if (viewport_height_ > 0) {
        list.emplace_back("--mv-viewport-height", json::write_number(viewport_height_) + "px");
    }
    if (list == safe_area_variables_) return false;
    safe_area_variables_ = std::move(list);
    update_root_variables();
    return true;
}

// Replaces the feature, with its value if it has one, by a width test whose outcome is known:
// min-width:0px holds at any width, min-width:999999px at no realistic one. With dark set,
// "(prefers-color-scheme: dark)" becomes "(min-width:0px)". The rest of the text is copied byte
// for byte.
std::string rewrite_color_scheme_media(std::string_view text, bool dark) {
    constexpr std::string_view kFeature = "prefers-color-scheme";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // Written as a sum, since subtracting the feature's length from a shorter text would wrap
        // around. The loop below relies on this bound for its indexing.
        bool match = i + kFeature.size() <= text.size();
        for (size_t k = 0; match && k < kFeature.size(); ++k) {
            if (css::ascii_lower(text[i + k]) != kFeature[k]) match = false;
        }
        // The feature has to stand alone as a name, so the byte before it is checked here and the
        // byte behind it next. A match at the very start or end of the text has no such neighbour.
        if (match && i > 0 && is_name_byte(static_cast<unsigned char>(text[i - 1]))) match = false;
        const size_t after = i + kFeature.size();
        if (match && after < text.size() && is_name_byte(static_cast<unsigned char>(text[after]))) {
            match = false;
        }
        if (!match) {
            out += text[i++];
            continue;
        }
        size_t j = after;
        // Accepts a colon and blanks in any mix, including none, so ": dark" and ":dark" lead to
        // the same value.
        while (j < text.size() &&
               (text[j] == '\t' || text[j] == '\n' || text[j] == ' ' || text[j] == ':'))
            ++j;
        std::string value;
        while (j < text.size() && css::is_ascii_letter(static_cast<unsigned char>(text[j]))) {
            value += css::ascii_lower(text[j++]);
        }
        bool holds;
        // A query without a value asks whether the feature is supported, so it holds in both
        // schemes.
        if (value.empty()) {
            holds = true;
        } else if (value == "dark") {
            holds = dark;
        } else {
            holds = !dark;
        }
        out += holds ? "min-width:0px" : "min-width:999999px";
        // Goes on behind the value, so the closing parenthesis is the next byte copied.
        i = j;
    }
    return out;
}

namespace {

// Markup escaping: '&' and '<' everywhere, then '"' in attribute values or
// '>' in text.
void escape_markup(std::string_view text, std::string& out, char extra, std::string_view entity) {
    // Reads the input once and appends to the output, so the ampersands of the entities written
    // here are not escaped again.
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == extra) {
            out += entity;
        } else {
            out += c;
        }
    }
}

}  // namespace

// The single quote is not replaced, so the result belongs between double quotes.
void escape_attribute(std::string_view text, std::string& out) {
    escape_markup(text, out, '"', "&quot;");
}

void escape_text(std::string_view text, std::string& out) {
    escape_markup(text, out, '>', "&gt;");
}

void append_declaration(std::string& text, bool dark, std::string_view name,
                        std::string_view value) {
    // The separator goes in front of a declaration, so the text ends without one. If the text
    // before already ends in a semicolon, no second is added.
    if (!text.empty() && text.back() != ';') text += ';';
    text += name;
    text += ':';
    // light-dark() is resolved while writing. The stored value keeps both halves, so a change of
    // scheme needs no rewrite of the nodes.
    text += css::resolve_light_dark(value, dark);
}

// Collects the declarations in an order that matters, since a later one wins over an earlier one
// of equal importance: the node's own styles, the host's variables on the root, the animation
// marker with its animated styles, and last the colour for a focused field.
void ShadowTree::write_style_attribute(uint32_t index, const SerializeContext& context,
                                       std::string& out) const {
    const ShadowNode& node = live_node(index);
    std::string style;
    for (const auto& [name, value] : node.styles) {
        if (!passes_name_check(name)) continue;
        // On html, a theme variable set by the script is written only if the host's list has it.
        // Elsewhere a node may set such a variable for its own subtree.
        if (index == 0 && name.size() >= 5 && name.starts_with("--mv-") &&
            css::is_theme_variable(name)) {
            bool held = false;
            for (const NameValue& v : root_variables_) held = held || v.first == name;
            if (!held) continue;
        }
        append_declaration(style, dark_, name, value);
    }
    if (index == 0) {
        // Coming last and marked important, the host's value wins over the script's own, even if
        // that one is marked important too.
        for (const auto& [name, value] : root_variables_) {
            append_declaration(style, dark_, name, value + " !important");
        }
    }
    // Id 0 belongs to a root that has not been adopted. It must not match a focused id of 0, which
    // would stand for no field.
    if (node.id != 0) {
        const auto animated = context.animated_styles.find(node.id);
        const bool focused = node.id == context.focused_field_id;
        // The marker is written once, whether the node is animated, focused or both.
        if (animated != context.animated_styles.end() || focused) {
            append_declaration(style, dark_, "-vl-anim", "1");
            if (animated != context.animated_styles.end()) {
                for (const auto& [name, value] : animated->second) {
                    if (passes_name_check(name)) append_declaration(style, dark_, name, value);
                }
            }
            if (focused) append_declaration(style, dark_, "color", "transparent");
        }
    }
    // Escaped in one go at the end, so that the name checks and the light-dark() step see the
    // plain text.
    escape_attribute(style, out);
}

}  // namespace shadow
