// The canvas font shorthand: keywords, a size with its unit and the
// family; whatever cannot be read keeps the default.

#include "widget/css/css.h"
#include "platform/cstd/cstd.h"

namespace css {
namespace {

// Tokens at white space outside quotes; the quotes stay in the token.
std::vector<std::string_view> font_tokens(std::string_view text) {
    // The loop runs one step past the last byte and treats that step as a space, so the final
    // token is flushed by the same code as the others. An unclosed quote is flushed there too.
    std::vector<std::string_view> out;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? ' ' : text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            if (!end) continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (end || is_css_space(static_cast<unsigned char>(c))) {
            if (i > start) out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Applies a keyword token; false for any other token.
bool apply_keyword(const std::string& token, FontSpec& spec) {
    if (token == "bold" || token == "bolder") {
        spec.weight = 700;
    } else if (token == "lighter") {
        spec.weight = 300;
    } else if (token == "italic" || token == "oblique") {
        spec.italic = true;
    } else if (token == "normal" || token == "small-caps") {
    } else if (token.size() == 3 && is_ascii_digit(static_cast<unsigned char>(token[0])) &&
               is_ascii_digit(static_cast<unsigned char>(token[1])) &&
               is_ascii_digit(static_cast<unsigned char>(token[2]))) {
        // Three digits count as a weight whatever their value: "050" gives 50. Four digits are
        // left for the size, so "1234" becomes 1234 px.
        spec.weight = static_cast<uint32_t>((token[0] - '0') * 100 + (token[1] - '0') * 10 +
                                            (token[2] - '0'));
    } else {
        return false;
    }
    return true;
}

// Pixels per unit, told by the suffix: 12pt is 16 px, 1.5em is 24 px and 50% is 8 px. An unknown
// suffix counts as px.
float unit_factor(std::string_view number_part) {
    if (number_part.ends_with("pt")) return 4.0f / 3.0f;
    if (number_part.ends_with("em")) return 16;  // em and rem
    if (number_part.ends_with("%")) return 0.16f;
    return 1;
}

}  // namespace

FontSpec default_canvas_font() {
    return FontSpec{};
}

FontSpec parse_font(std::string_view text) {
    FontSpec spec;
    const std::vector<std::string_view> tokens = font_tokens(text);
    size_t i = 0;
    while (i < tokens.size() && apply_keyword(ascii_lowercase(tokens[i]), spec)) ++i;
    // Keywords alone still take effect: "italic" returns the default size and family with italic
    // set.
    if (i == tokens.size()) return spec;
    size_t family = i;
    const std::string size = ascii_lowercase(tokens[i]);
    // Tokens are never empty, so reading the first character is valid.
    if (is_ascii_digit(static_cast<unsigned char>(size[0])) || size[0] == '.') {
        // Cuts off a line height: "1.5em/2" leaves "1.5em". Without a slash the whole token stays.
        const std::string_view number_part = std::string_view(size).substr(0, size.find('/'));
        const float value =
            static_cast<float>(cstd::strtod_exact(number_part).value) * unit_factor(number_part);
        if (value > 0 && value < 4096) spec.size = value;
        // The token is used up even when its size is out of range, so "5000px serif" keeps 10 px
        // but still takes serif.
        family = i + 1;
    }
    if (family < tokens.size()) {
        spec.family.clear();
        for (size_t k = family; k < tokens.size(); ++k) {
            // White space between tokens shrinks to one space; inside quotes it survives.
            if (k > family) spec.family += ' ';
            spec.family += tokens[k];
        }
    }
    return spec;
}

}  // namespace css
