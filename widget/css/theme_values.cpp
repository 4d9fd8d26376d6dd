/*
 * Checks theme settings against small fixed grammars and turns the accepted ones into CSS text.
 * theme_param_css picks a grammar by key, and theme_number_css handles one ranged number with a
 * unit. The length, font and opacity checks walk the text with a Cursor and accept only when they
 * reach its end. Matching is exact, so extra spaces or upper-case units fail instead of being
 * repaired. Refused input gives an empty optional or false.
 */
#include <array>
#include <charconv>
#include <cmath>

#include "widget/css/css.h"

namespace css {

namespace {

// The size is written out and has to match the list. With fewer than 38 names the spare slots
// would be empty views, and is_theme_variable would then accept an empty name.
constexpr std::array<std::string_view, 38> kThemeVariables = {
    "--mv-button-bg",
    "--mv-button-text",
    "--mv-button-radius",
    "--mv-button-font",
    "--mv-button-padding",
    "--mv-button-height",
    "--mv-button-pressed-opacity",
    "--mv-button-disabled-opacity",
    "--mv-text-font-size",
    "--mv-text-line-height",
    "--mv-text-padding",
    "--mv-color-scheme",
    "--mv-viewport-height",
    "--mv-safe-area-inset-top",
    "--mv-safe-area-inset-right",
    "--mv-safe-area-inset-bottom",
    "--mv-safe-area-inset-left",
    "--mv-content-safe-area-inset-top",
    "--mv-content-safe-area-inset-right",
    "--mv-content-safe-area-inset-bottom",
    "--mv-content-safe-area-inset-left",
    "--mv-content-safe-area-corner-left",
    "--mv-content-safe-area-corner-right",
    "--mv-theme-bg-color",
    "--mv-theme-text-color",
    "--mv-theme-hint-color",
    "--mv-theme-link-color",
    "--mv-theme-button-color",
    "--mv-theme-button-text-color",
    "--mv-theme-secondary-bg-color",
    "--mv-theme-header-bg-color",
    "--mv-theme-bottom-bar-bg-color",
    "--mv-theme-accent-text-color",
    "--mv-theme-section-bg-color",
    "--mv-theme-section-header-text-color",
    "--mv-theme-section-separator-color",
    "--mv-theme-subtitle-text-color",
    "--mv-theme-destructive-text-color",
};

constexpr std::array<std::string_view, 8> kGenericFamilies = {
    "serif",      "ui-serif",   "system-ui",    "monospace",
    "sans-serif", "ui-rounded", "ui-monospace", "ui-sans-serif",
};

// A small cursor over a text for the fixed grammars below.
struct Cursor {
    std::string_view text;
    // Stays at or below text.size(), because it moves only over characters already matched; substr
    // in take throws for a start beyond the end.
    size_t at = 0;

    bool done() const { return at == text.size(); }
    bool take(std::string_view word) {
        if (text.substr(at).starts_with(word)) {
            at += word.size();
            return true;
        }
        return false;
    }
    // Between `least` and `most` ASCII digits.
    bool digits(size_t least, size_t most) {
        size_t count = 0;
        while (at + count < text.size() && count < most &&
               is_ascii_digit(static_cast<unsigned char>(text[at + count]))) {
            ++count;
        }
        if (count < least) return false;
        // A run longer than most fails as a whole instead of being cut short: digits(1, 4) on
        // "12345" is false and leaves at where it was.
        if (at + count < text.size() &&
            is_ascii_digit(static_cast<unsigned char>(text[at + count]))) {
            return false;
        }
        at += count;
        return true;
    }
    // Digits as above, then optionally '.' and 1..fraction digits.
    bool decimal(size_t most, size_t fraction) {
        if (!digits(1, most)) return false;
        if (at < text.size() && text[at] == '.') {
            // The '.' stays consumed when no digit follows, so callers give up on a false result
            // instead of trying another form. Thus "12." fails.
            ++at;
            return digits(1, fraction);
        }
        return true;
    }
    bool unit() { return take("px") || take("rem") || take("em"); }
};

bool is_theme_opacity(std::string_view text) {
    if (text == "0" || text == "1") return true;
    Cursor c{text};
    // Above the plain "1", only 1.0, 1.00 and 1.000 pass; "1." and "1.5" fail, which keeps the
    // opacity within 0 to 1.
    if (c.take("1.")) {
        size_t zeros = 0;
        while (!c.done() && text[c.at] == '0') {
            ++zeros;
            ++c.at;
        }
        return c.done() && zeros >= 1 && zeros <= 3;
    }
    if (!c.take("0.") && !c.take(".")) return false;
    return c.digits(1, 3) && c.done();
}

bool is_theme_colour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i) {
        const char c = ascii_lower(text[i]);
        if (!is_ascii_digit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    }
    return true;
}

// Reads style, weight, size, line height and families in that order; only size and families are
// required. In "italic 700 16px/1.5 system-ui, serif" the size is 16px and 1.5 is a line height,
// which may omit its unit.
bool is_theme_font(std::string_view text) {
    Cursor c{text};
    if (c.take("normal ") || c.take("italic ")) {
    }
    if (!c.take("normal ") && !c.take("bold ")) {
        const size_t save = c.at;
        if (c.at + 4 <= text.size() && text[c.at] >= '1' && text[c.at] <= '9' &&
            text.substr(c.at + 1, 3) == "00 ") {
            c.at += 4;
        } else {
            c.at = save;
        }
    }
    if (!c.decimal(3, 2) || !c.unit()) return false;
    if (c.take("/")) {
        if (!c.decimal(3, 2)) return false;
        c.unit();
    }
    if (!c.take(" ")) return false;
    // The family list: generic names separated by ',' and at most one space.
    while (true) {
        const size_t start = c.at;
        while (!c.done() && text[c.at] != ',') ++c.at;
        // An empty name is not a generic family, so a trailing or doubled comma fails here.
        if (!is_generic_family(text.substr(start, c.at - start))) return false;
        if (c.done()) return true;
        ++c.at;  // ','
        c.take(" ");
    }
}

bool is_theme_lengths(std::string_view text) {
    size_t count = 0;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string_view piece = text.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
        // Two spaces in a row, or one at either end, give an empty piece, which is_theme_length
        // refuses.
        if (!is_theme_length(piece)) return false;
        if (++count > 4) return false;
        if (space == std::string_view::npos) return true;
        start = space + 1;
    }
}

}  // namespace

bool is_theme_variable(std::string_view name) {
    for (const std::string_view v : kThemeVariables) {
        if (v == name) return true;
    }
    return false;
}

bool is_generic_family(std::string_view text) {
    for (const std::string_view f : kGenericFamilies) {
        if (f == text) return true;
    }
    return false;
}

bool is_theme_length(std::string_view text) {
    if (text == "0") return true;
    Cursor c{text};
    // No sign is read, so negative lengths fail. The limit is four digits before the point and
    // three after: "1.125rem" passes, "1.1255rem" does not.
    if (!c.decimal(4, 3)) return false;
    return c.unit() && c.done();
}

std::optional<std::string> theme_param_css(std::string_view key, const json::JsonValue& value) {
    if (key == "pressedOpacity" || key == "disabledOpacity") {
        std::string text;
        if (value.is_number()) {
            text = json::write_number(value.as_number());
        } else if (value.is_string()) {
            text = value.as_string();
        } else {
            return std::nullopt;
        }
        // Numbers go through the same text check as strings, so one written with more than three
        // decimals, such as 0.1234, is refused.
        if (!is_theme_opacity(text)) return std::nullopt;
        return text;
    }
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.as_string();
    if (key == "bg" || key == "text") {
        if (!is_theme_colour(text)) return std::nullopt;
        return ascii_lowercase(text);
    }
    if (key == "font") {
        if (!is_theme_font(text)) return std::nullopt;
        return std::string(text);
    }
    if (key == "radius" || key == "height") {
        if (!is_theme_length(text)) return std::nullopt;
        return std::string(text);
    }
    // Any key not matched above ends up here and is held to the grammar of one to four lengths.
    if (!is_theme_lengths(text)) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> theme_number_css(const json::JsonValue& value, double lowest,
                                            double highest, int32_t decimals,
                                            std::string_view unit) {
    double v = 0;
    if (value.is_number()) {
        v = value.as_number();
    } else if (value.is_string()) {
        std::string_view text = value.as_string();
        Cursor c{text};
        // Strings may have at most two digits before the point and no sign, whereas a JSON number
        // is bound only by lowest and highest.
        if (!c.decimal(2, static_cast<size_t>(decimals))) return std::nullopt;
        const size_t number_end = c.at;
        if (!c.take(unit) || !c.done()) return std::nullopt;
        const auto parsed = std::from_chars(text.data(), text.data() + number_end, v);
        if (parsed.ec != std::errc()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(v) || v < lowest || v > highest) return std::nullopt;
    const double scale = std::pow(10.0, decimals);
    // Rounds to the wanted decimals: 16.46 with one decimal goes through 164.6 and 165 to 16.5,
    // written as "16.5px" when unit is px.
    v = std::round(v * scale) / scale;
    std::string out = json::write_number(v);
    out += unit;
    return out;
}

}  // namespace css
