/*
 * Sorts animated declarations by name into flags for costly effects and reads box-shadow text just
 * far enough to tell whether it blurs. classify_animated_property() brings a name into hyphenated
 * form without a vendor prefix; for box-shadow it passes the value to box_shadow_has_blur(), which
 * splits the list and hands each shadow to shadow_part_has_blur(). Nothing is kept between calls
 * except in the caller's flags.
 */
#include "widget/paint/animated_property.h"

#include <string>

#include "platform/cstd/cstd.h"

namespace paint {
namespace {

bool is_space(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Changes ASCII capitals only and does not depend on the locale; other bytes come back as they
// are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A number (sign, digits with an optional fraction, an exponent only with
// digits) followed by nothing but letters and '%'.
bool is_length_token(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." or a lone
    // sign is not.
    size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // Looks ahead without moving `i`, because an 'e' may begin a unit. In "2em" no digit
        // follows, so "em" is read as letters; in "2e3px" the exponent is skipped and "px"
        // remains.
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && is_digit(t[j])) {
            while (j < t.size() && is_digit(t[j])) ++j;
            i = j;
        }
    }
    for (; i < t.size(); ++i) {
        if (!is_letter(t[i]) && t[i] != '%') return false;
    }
    return true;
}

}  // namespace

bool shadow_part_has_blur(std::string_view s) {
    // Colors and words such as "inset" are not counted, wherever they stand. "red 0 0 4px" has 4px
    // as its third length and gives true; "0 0 0 5px" stops at the third, 0, and gives false
    // without reading the spread.
    int32_t lengths = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (is_space(s[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < s.size() && !is_space(s[i]) && s[i] != '(') ++i;
        const std::string_view token = s.substr(start, i - start);
        if (i < s.size() && s[i] == '(') {
            // Skips to the matching parenthesis, so the numbers inside rgba(0, 0, 0, 1) are not
            // taken for lengths. If it is never closed, the rest of the text is skipped.
            int64_t depth = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '(') {
                    ++depth;
                } else if (s[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
            if (equal_ignoring_case(token, "calc") || equal_ignoring_case(token, "min") ||
                equal_ignoring_case(token, "max") || equal_ignoring_case(token, "clamp")) {
                // A math function counts as one length, but its result is not worked out: as the
                // third length it is taken to be a blur above 0.
                if (++lengths == 3) return true;
            }
            continue;
        }
        if (is_length_token(token) && ++lengths == 3) return cstd::strtod_exact(token).value > 0;
    }
    return false;
}

bool box_shadow_has_blur(std::string_view value) {
    const std::string_view v = trim(value);
    if (v.empty() || equal_ignoring_case(v, "none")) return false;
    int64_t depth = 0;
    size_t start = 0;
    // Runs one step past the end, so the last shadow is handled like one followed by a comma.
    // Commas inside parentheses do not split.
    for (size_t i = 0; i <= v.size(); ++i) {
        if (i < v.size()) {
            if (v[i] == '(') {
                ++depth;
            } else if (v[i] == ')') {
                // A stray ')' must not take the depth below 0, or later top-level commas would no
                // longer split.
                if (depth > 0) --depth;
            }
            if (v[i] != ',' || depth != 0) continue;
        }
        const std::string_view part = trim(v.substr(start, i - start));
        start = i + 1;
        if (!part.empty() && shadow_part_has_blur(part)) return true;
    }
    return false;
}

void classify_animated_property(HeavyAnimationFlags& flags, std::string_view name,
                                std::string_view value) {
    // These are members of a script keyframe that describe the keyframe itself, not properties it
    // animates.
    if (equal_ignoring_case(name, "offset") || equal_ignoring_case(name, "easing") ||
        equal_ignoring_case(name, "composite") || equal_ignoring_case(name, "computedoffset")) {
        return;
    }
    std::string hyphenated;
    hyphenated.reserve(name.size() + 4);
    // A capital becomes a hyphen and its small letter: "backdropFilter" gives "backdrop-filter",
    // and "WebkitFilter" gives "-webkit-filter", which loses its prefix below.
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            hyphenated += '-';
            hyphenated += lower(c);
        } else {
            hyphenated += c;
        }
    }
    std::string_view n = hyphenated;
    for (const std::string_view prefix : {"-webkit-", "-moz-", "-ms-", "-o-"}) {
        if (n.starts_with(prefix)) {
            n.remove_prefix(prefix.size());
            break;
        }
    }
    if (n == "filter" || n == "opacity") {
        flags.heavy = 1;
    } else if (n == "backdrop-filter") {
        flags.heavy = 1;
        flags.backdrop = 1;
    } else if (n == "box-shadow") {
        flags.shadow = 1;
        if (box_shadow_has_blur(value)) flags.shadow_blurred = 1;
        // Without a known offset the start and end flags stay as they are; the default offset of 0
        // would otherwise pass for a keyframe at the start.
        if (flags.offset_known & 1) {
            if (flags.offset == 0.0) flags.shadow_at_start = 1;
            if (flags.offset == 1.0) flags.shadow_at_end = 1;
        }
    }
}

}  // namespace paint
