/*
 * Reads numbers and lengths out of attribute and date texts and finds the text a select shows. The
 * parsers take a number from the front of the text, or from a given position, and ignore what
 * follows it; a missing number shows in the result, as an empty optional, a fallback, kind 2 or a
 * read count of 0. parse_dimension uses read_integer for its whole part. No state is kept between
 * calls: positions and found flags travel through the caller's references.
 */
#include "vireolay/element/microsyntaxes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vireolay::element {
namespace {

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view cut(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool tag_is(const Document& document, const StringTable& names, ElementId id,
            std::string_view tag) {
    const Element& e = document.at(id);
    return is_element_box(e.kind) && *string_id::resolve(names, e.tag) == tag;
}

}  // namespace

int64_t read_integer(std::string_view text, size_t& read) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits = i;
    int64_t value = 0;
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    while (i < text.size() && is_digit(text[i])) {
        // Past 2147483648 further digits are consumed but not added, so int64_t cannot overflow
        // however long the text is. 99999999999 stops growing at 9999999999 and is then clamped to
        // 2147483647.
        if (value <= kLimit) value = value * 10 + (text[i] - '0');
        ++i;
    }
    // A lone sign counts as nothing read; the zero count tells this apart from a real 0.
    if (i == digits) {
        read = 0;
        return 0;
    }
    read = i;
    value = negative ? -value : value;
    return std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

HtmlDimension parse_dimension(std::string_view raw) {
    const std::string_view text = cut(raw);
    size_t i = 0;
    while (i < text.size() && (text[i] == '\t' || text[i] == '\n' || text[i] == '\f' ||
                               text[i] == '\r' || text[i] == ' ')) {
        ++i;
    }
    // Requiring a digit here keeps read_integer from accepting a sign or vertical tab itself, so
    // "-5" and "+5" give no dimension.
    if (i >= text.size() || !is_digit(text[i])) return HtmlDimension{};
    size_t read = 0;
    HtmlDimension out;
    out.value = static_cast<float>(read_integer(text.substr(i), read));
    out.kind = 0;
    size_t at = i + read;
    if (at >= text.size()) return out;
    // A point that ends the text, as in "7.", is ignored; "3.%" enters with no fraction digits and
    // is still a percentage.
    if (text[at] == '.' && at + 1 < text.size()) {
        float divisor = 1.0f;
        ++at;
        while (at < text.size() && is_digit(text[at])) {
            // 2.25 is summed as 2 + 2/10 + 5/100.
            divisor *= 10.0f;
            out.value += static_cast<float>(text[at] - '0') / divisor;
            ++at;
        }
        out.kind = at < text.size() && text[at] == '%' ? 1 : 0;
        return out;
    }
    if (text[at] == '%') out.kind = 1;
    return out;
}

std::optional<int32_t> parse_digits(const char (&buffer)[10], size_t& position, size_t max_digits) {
    size_t p = position;
    while (p < 10 && is_c_space(buffer[p])) ++p;
    // The caller's position passes the white space even when no number follows, but stays on a
    // sign that has no digit.
    position = p;
    if (p >= 10) return std::nullopt;
    bool negative = false;
    size_t sign = 0;
    if (buffer[p] == '+' || buffer[p] == '-') {
        negative = buffer[p] == '-';
        sign = 1;
        ++p;
        if (p == 10) return std::nullopt;
    }
    int64_t value = 0;
    size_t digits = 0;
    while (p < 10 && sign + digits < max_digits && is_digit(buffer[p])) {
        value = value * 10 + (buffer[p] - '0');
        ++digits;
        ++p;
    }
    if (digits == 0) return std::nullopt;
    position = p;
    return static_cast<int32_t>(negative ? -value : value);
}

float attribute_number(const Document& document, ElementId id, std::string_view name,
                       float fallback) {
    const Element& e = document.at(id);
    if (!is_element_box(e.kind)) return fallback;
    const auto it = e.attributes.find(std::string(name));
    if (it == e.attributes.end() || it->second.empty()) return fallback;
    const std::string text(cut(it->second));  // NUL-terminated for strtod
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof accepts "inf" and "nan" and overflows to infinity, so the finite test is needed to
    // send these to the fallback.
    if (end == text.c_str() || !std::isfinite(value)) return fallback;
    return value;
}

bool input_type_has_text_box(std::string_view type) {
    for (const std::string_view without : {"file", "radio", "range", "color", "reset", "image",
                                           "hidden", "button", "submit", "checkbox"}) {
        if (type == without) return false;
    }
    return true;
}

// Walks the children in order and hands the same out and found to each optgroup. With found
// already true on entry nothing is appended, and out is never cleared here.
void select_shown_option_text(const Document& document, const StringTable& names, ElementId select,
                              bool first_option, std::string& out, bool& found) {
    for (const ElementId child : document.at(select).children) {
        // Also ends the walk after a nested optgroup took an option; otherwise a second text could
        // be appended.
        if (found) return;
        if (tag_is(document, names, child, "optgroup")) {
            select_shown_option_text(document, names, child, first_option, out, found);
        } else if (tag_is(document, names, child, "option") &&
                   (first_option || document.at(child).attributes.contains("selected"))) {
            Document::append_text_content(document, child, out);
            found = true;
        }
    }
}

}  // namespace vireolay::element
