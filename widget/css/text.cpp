/*
 * Supplies the text groundwork for the css code: trimming, splitting, name checks, and turning
 * numbers into text and back. Splitting rests on split_top_level, which cuts only outside quotes
 * and parentheses; split_declarations and split_components build on it for ';' lists and for value
 * lists. Number parsing runs from split_number_unit through parse_number, which refuses text that
 * is not wholly one finite number. No state is kept between calls, and the number parsers report
 * bad input as an empty optional.
 */
#include <charconv>
#include <cmath>

#include "widget/css/css.h"
#include "platform/cstd/cstd.h"

namespace css {

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Returns a view into the caller's text, so the result is valid only while those characters live.
// All-space input gives an empty view.
std::string_view trim_view(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_css_space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && is_css_space(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string trim_to_string(std::string_view text) {
    return std::string(trim_view(text));
}

namespace {

bool is_word_byte(unsigned char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_' || c >= 0x80;
}

}  // namespace

// Finds the end of a string, comment, unquoted url() or escape that starts at p. The result is the
// index just past it, or p itself when none starts there, so a scanning loop has to step forward
// on its own in that case. Unclosed comments and urls run to the end of the text.
size_t skip_component(std::string_view text, size_t p) {
    const size_t n = text.size();
    if (p >= n) return p;
    const char c = text[p];
    if (c == '"' || c == '\'') {
        size_t i = p + 1;
        while (i < n) {
            if (text[i] == '\\') {
                // Steps over the escaped character, so an escaped quote does not close the string.
                // After a trailing backslash i is beyond n, which is why the exit below returns n
                // and not i.
                i += 2;
                continue;
            }
            if (text[i] == c) return i + 1;
            if (text[i] == '\n') return i;
            ++i;
        }
        return n;
    }
    if (c == '/' && p + 1 < n && text[p + 1] == '*') {
        const size_t close = text.find("*/", p + 2);
        return close == std::string_view::npos ? n : close + 2;
    }
    if (c == 'u' || c == 'U') {
        // The u must start a word: in "myurl(" the byte before it is y, so no url begins here.
        if (p > 0 && is_word_byte(static_cast<unsigned char>(text[p - 1]))) return p;
        if (p + 4 > n) return p;
        if (ascii_lower(text[p + 1]) != 'r' || ascii_lower(text[p + 2]) != 'l' ||
            text[p + 3] != '(') {
            return p;
        }
        size_t i = p + 4;
        while (i < n && (text[i] == '\t' || text[i] == '\n' || text[i] == ' ')) ++i;
        if (i == n) return n;
        // A quoted argument is not raw url text. Returning p leaves the quote to be skipped later
        // as an ordinary string, where a ')' inside it has no meaning.
        if (text[i] == '"' || text[i] == '\'') return p;
        while (i < n) {
            if (text[i] == '\\') {
                i += 2;
                continue;
            }
            if (text[i] == ')') return i + 1;
            ++i;
        }
        return n;
    }
    if (c == '\\') return p + 2 > n ? n : p + 2;
    return p;
}

// Cuts at each separator outside quotes, parentheses and escapes, and keeps quotes and backslashes
// in the pieces. Empty pieces in the middle stay but a trailing one is dropped: "a;;b;" gives "a",
// "" and "b".
std::vector<std::string> split_top_level(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    bool escaped = false;
    char quote = 0;
    int64_t depth = 0;
    for (const char c : text) {
        if (escaped) {
            piece += c;
            escaped = false;
            continue;
        }
        if (c == '\\') {
            piece += c;
            escaped = true;
            continue;
        }
        if (quote != 0) {
            piece += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A stray ')' leaves depth at 0; a negative depth would keep later separators from
            // matching.
            if (depth > 0) --depth;
        }
        if (c == separator && depth == 0) {
            pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<Declaration> split_declarations(std::string_view text) {
    std::vector<Declaration> list;
    for (const std::string& piece : split_top_level(text, ';')) {
        const size_t colon = piece.find(':');
        if (colon == std::string::npos) continue;
        std::string name = trim_to_string(std::string_view(piece).substr(0, colon));
        std::string_view value = trim_view(std::string_view(piece).substr(colon + 1));
        if (name.empty() || value.empty()) continue;
        bool important = false;
        constexpr std::string_view kImportant = "!important";
        if (value.size() >= kImportant.size()) {
            const std::string_view tail = value.substr(value.size() - kImportant.size());
            bool same = true;
            for (size_t i = 0; i < tail.size(); ++i) {
                if (ascii_lower(tail[i]) != kImportant[i]) same = false;
            }
            if (same) {
                value = trim_view(value.substr(0, value.size() - kImportant.size()));
                important = true;
            }
        }
        // Custom property names are case-sensitive in CSS, so only other names are lower-cased.
        // This has to precede the duplicate search, which compares names exactly.
        if (!name.starts_with("--")) name = ascii_lowercase(name);
        if (!is_valid_ident(name)) continue;
        // The last declaration of a name wins and moves to the end of the list: "a:1;b:2;a:3"
        // yields b with 2, then a with 3.
        std::erase_if(list, [&](const Declaration& d) { return d.name == name; });
        list.push_back({std::move(name), std::string(value), important});
    }
    return list;
}

bool is_valid_tag_name(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    if (!is_ascii_letter(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-') return false;
    }
    return true;
}

bool is_valid_ident(std::string_view text) {
    if (text.starts_with("--")) {
        text.remove_prefix(2);
    } else if (text.starts_with('-')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 128) return false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '-') return false;
    }
    return true;
}

bool is_valid_attribute_name(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if (!is_ascii_letter(first) && first != '_' && first != ':') return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.' && c != ':' &&
            c != '_') {
            return false;
        }
    }
    return true;
}

std::string format_number(double x, int32_t decimals) {
    if (!std::isfinite(x)) return "0";
    // Whole numbers below 1e9 skip the decimal formatting, and the bound keeps the int64_t cast in
    // range. Negative zero equals 0 here and so loses its sign.
    if (x == std::trunc(x) && std::fabs(x) < 1e9) {
        if (x == 0) return "0";
        return std::to_string(static_cast<int64_t>(x));
    }
    std::string text = cstd::format_fixed(x, decimals);
    if (text.size() > 63) text.resize(63);
    // Zeros are stripped only when there is a '.', so that 99.6 rounded to "100" does not shrink
    // to "1". With two decimals, 1.50 becomes 1.5, and -0.001 goes from -0.00 to -0 and then to 0.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0" || text.empty()) return "0";
    return text;
}

// Splits at commas and at spaces outside parentheses, dropping empty parts: "10px, calc(1px +
// 2px)" gives "10px" and "calc(1px + 2px)".
std::vector<std::string> split_components(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& piece : split_top_level(text, ',')) {
        int32_t depth = 0;
        size_t start = 0;
        const auto flush = [&](size_t end) {
            if (end > start) out.push_back(piece.substr(start, end - start));
        };
        for (size_t i = 0; i < piece.size(); ++i) {
            const char c = piece[i];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth > 0) --depth;
            } else if (depth == 0 && is_css_space(static_cast<unsigned char>(c))) {
                flush(i);
                start = i + 1;
            }
        }
        flush(piece.size());
    }
    return out;
}

std::optional<double> parse_number(std::string_view text) {
    const std::string_view trimmed = trim_view(text);
    if (trimmed.empty()) return std::nullopt;
    const cstd::DoubleParse r = cstd::strtod_exact(trimmed);
    if (r.end != trimmed.size() || !std::isfinite(r.value)) return std::nullopt;
    return r.value;
}

std::optional<NumberUnit> split_number_unit(std::string_view text) {
    const std::string_view t = trim_view(text);
    size_t j = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    while (j < t.size() && (is_ascii_digit(static_cast<unsigned char>(t[j])) || t[j] == '.')) ++j;
    // An e starts an exponent only before a sign or digit: "1e3px" is 1000 with px, while in
    // "1.5em" the e belongs to the unit.
    if (j + 1 < t.size() && (t[j] == 'e' || t[j] == 'E') &&
        (t[j + 1] == '+' || t[j + 1] == '-' ||
         is_ascii_digit(static_cast<unsigned char>(t[j + 1])))) {
        j += 2;
        while (j < t.size() && is_ascii_digit(static_cast<unsigned char>(t[j]))) ++j;
    }
    const std::optional<double> number = parse_number(t.substr(0, j));
    if (!number) return std::nullopt;
    return NumberUnit{*number, ascii_lowercase(t.substr(j))};
}

std::string format_rounded(const json::JsonValue& value, double cap, bool capped) {
    double number = value.is_number() ? value.as_number() : 0.0;
    if (capped && number > cap) number = 0;
    if (!std::isfinite(number) || number < 0) number = 0;
    // Rounds to two places, so 12.346 gives 12.35. A value so large that multiplying by 100
    // overflows is kept unrounded.
    if (std::isfinite(number * 100)) number = std::round(number * 100) / 100;
    std::string text = json::write_number(number);
    text += "px";
    return text;
}

}  // namespace css
