// The SVG number reader.

#include "vireolay/svg_geometry/numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace vireolay::el_svg {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<float> next_number(std::string_view text, size_t& position) {
    size_t p = position;
    const size_t n = text.size();
    while (p < n && is_separator(text[p])) ++p;
    if (p >= n || text[p] == '\0') return std::nullopt;
    const size_t start = p;
    if (text[p] == '+' || text[p] == '-') ++p;
    bool digits = false;
    while (p < n && is_digit(text[p])) {
        ++p;
        digits = true;
    }
    // A point after digits belongs to the number even without digits after
    // it ("5." reads up to and with the point); a leading one needs a digit.
    if (p < n && text[p] == '.' && (digits || (p + 1 < n && is_digit(text[p + 1])))) {
        ++p;
        while (p < n && is_digit(text[p])) {
            ++p;
            digits = true;
        }
    }
    if (!digits) return std::nullopt;
    if (p < n && (text[p] == 'e' || text[p] == 'E')) {
        size_t q = p + 1;
        if (q < n && (text[q] == '+' || text[q] == '-')) ++q;
        if (q < n && is_digit(text[q])) {
            while (q < n && is_digit(text[q])) ++q;
            p = q;
        }
    }
    std::string_view number = text.substr(start, p - start);
    if (number.front() == '+') number.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small gives a zero, too large an infinity, as the C parse does.
        const bool tiny = number.find("e-") != std::string_view::npos ||
                          number.find("E-") != std::string_view::npos;
        const bool negative = number.front() == '-';
        value = tiny ? (negative ? -0.0f : 0.0f) : (negative ? -INFINITY : INFINITY);
    } else if (end != number.data() + number.size()) {
        return std::nullopt;
    }
    position = p;
    return value;
}

std::vector<float> parse_number_list(std::string_view text) {
    std::vector<float> out;
    size_t p = 0;
    while (const std::optional<float> v = next_number(text, p)) {
        out.push_back(*v);
        while (p < text.size() && is_letter(text[p])) ++p;
        if (p < text.size() && text[p] == '%') ++p;
    }
    return out;
}

}  // namespace vireolay::el_svg
