/*
 * Replaces light-dark() calls by the argument for the wanted scheme. The search walks the text
 * component by component, so a call inside a string, comment or url() token stays as it is. For
 * each hit the resolver copies the text before it, finds the matching parenthesis, splits the
 * arguments and resolves the chosen one recursively, then goes on after the call.
 */
#include "widget/css/css.h"

namespace css {

namespace {

constexpr std::string_view kLightDark = "light-dark(";

// Bytes from 0x80 up count as part of a name, so a call right after a non-ASCII letter is not
// matched.
bool starts_word(std::string_view text, size_t p) {
    if (p == 0) return true;
    const auto c = static_cast<unsigned char>(text[p - 1]);
    return !(is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_' || c >= 0x80);
}

// Needs the full length of the keyword to remain after p; the caller's loop condition ensures it.
bool spells_light_dark(std::string_view text, size_t p) {
    for (size_t i = 0; i < kLightDark.size(); ++i) {
        if (ascii_lower(text[p + i]) != kLightDark[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<size_t> find_light_dark(std::string_view text, size_t p) {
    while (p + kLightDark.size() <= text.size()) {
        const size_t next = skip_component(text, p);
        if (next != p) {
            p = next;
            continue;
        }
        if (starts_word(text, p) && spells_light_dark(text, p)) return p;
        ++p;
    }
    return std::nullopt;
}

std::string resolve_light_dark(std::string_view text, bool dark, int32_t depth) {
    std::optional<size_t> found = find_light_dark(text, 0);
    if (!found) return std::string(text);
    // Reached only when a call is still present, so plain text at depth 32 comes back unchanged.
    if (depth > 31) return std::string();
    std::string out;
    size_t s = 0;
    for (int32_t replaced = 0; replaced < 4096; ++replaced) {
        found = find_light_dark(text, s);
        if (!found) break;
        const size_t p = *found;
        out.append(text.substr(s, p - s));
        // The closing parenthesis, stepping over strings, comments and URLs.
        size_t i = p + kLightDark.size();
        int64_t level = 1;
        // Without a closing parenthesis the arguments run to the end of the text.
        size_t close = text.size();
        while (i < text.size()) {
            const size_t next = skip_component(text, i);
            if (next != i) {
                i = next;
                continue;
            }
            if (text[i] == '(') {
                ++level;
            } else if (text[i] == ')') {
                if (--level == 0) {
                    close = i;
                    break;
                }
            }
            ++i;
        }
        const size_t args_begin = p + kLightDark.size();
        const std::string_view args =
            text.substr(args_begin, (close < text.size() ? close : text.size()) - args_begin);
        const std::vector<std::string> pieces = split_top_level(args, ',');
        std::string_view choice;
        // With one argument, or more than two, the first serves both schemes. The view points into
        // `pieces`, which outlives the recursive call.
        if (pieces.size() == 2) {
            choice = dark ? pieces[1] : pieces[0];
        } else if (!pieces.empty()) {
            choice = pieces[0];
        }
        out += resolve_light_dark(trim_view(choice), dark, depth + 1);
        s = close < text.size() ? close + 1 : text.size();
    }
    out.append(text.substr(s));
    return out;
}

}  // namespace css
