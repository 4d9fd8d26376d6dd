// Colours of stand-alone values: hexadecimal, rgb(), hsl() and named
// colours, and the rewriting of colours inside longer texts into one
// canonical rgba() form.

#include <array>
#include <algorithm>
#include <cmath>

#include "widget/css/css.h"

namespace css {
namespace {

struct Named {
    std::string_view name;
    uint32_t rgb;
};

// The named colours of CSS Color Level 4, sorted by name.
constexpr std::array<Named, 148> kNamedColors = {{
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

// NaN gives 0; otherwise rounded half away from zero and clamped.
uint8_t to_byte(double channel) {
    if (std::isnan(channel)) return 0;
    const double r = std::round(channel);
    return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

RgbaColor to_rgba(const ColorValue& c) {
    return RgbaColor{to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.alpha * 255)};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = ascii_lower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

double hsl_channel(double m1, double m2, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return m1 + (m2 - m1) * 6 * t;
    if (t < 0.5) return m2;
    if (t < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - t) * 6;
    return m1;
}

std::optional<RgbaColor> hsl_color(const std::vector<double>& v) {
    if (v.size() < 3) return std::nullopt;
    const double hue = std::fmod(std::fmod(v[0], 360) + 360, 360) / 360;
    const double s = std::clamp(v[1], 0.0, 1.0);
    const double l = std::clamp(v[2], 0.0, 1.0);
    const double m2 = l < 0.5 ? l * (s + 1) : l + s - l * s;
    const double m1 = 2 * l - m2;
    const double alpha = v.size() == 3 ? 255 : v[3] * 255;
    return RgbaColor{to_byte(hsl_channel(m1, m2, hue + 1.0 / 3) * 255),
                     to_byte(hsl_channel(m1, m2, hue) * 255),
                     to_byte(hsl_channel(m1, m2, hue - 1.0 / 3) * 255), to_byte(alpha)};
}

// r, g and b with their percentages times 255, and the alpha in 0-1.
ColorValue rgb_value(const std::vector<double>& v, const bool (&percent)[3]) {
    ColorValue c;
    double* channels[] = {&c.r, &c.g, &c.b};
    for (size_t i = 0; i < 3; ++i) *channels[i] = percent[i] ? v[i] * 255 : v[i];
    c.alpha = v.size() == 3 ? 1 : v[3];
    return c;
}

bool is_hex(char c) {
    return hex_digit(c) >= 0;
}

// A lower-case name: transparent or a named colour.
std::optional<RgbaColor> find_named(std::string_view lowered) {
    if (lowered == "transparent") return RgbaColor{0, 0, 0, 0};
    for (const Named& entry : kNamedColors) {
        if (entry.name == lowered) {
            return RgbaColor{static_cast<uint8_t>(entry.rgb >> 16),
                             static_cast<uint8_t>(entry.rgb >> 8), static_cast<uint8_t>(entry.rgb),
                             255};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ColorValue> parse_hex_color(std::string_view digits) {
    for (char c : digits) {
        if (!is_hex(c)) return std::nullopt;
    }
    ColorValue c;
    if (digits.size() == 3 || digits.size() == 4) {
        c.r = hex_digit(digits[0]) * 17;
        c.g = hex_digit(digits[1]) * 17;
        c.b = hex_digit(digits[2]) * 17;
        if (digits.size() == 4) c.alpha = hex_digit(digits[3]) * 17 / 255.0;
        return c;
    }
    if (digits.size() == 6 || digits.size() == 8) {
        const auto pair = [&](size_t i) {
            return hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]);
        };
        c.r = pair(0);
        c.g = pair(2);
        c.b = pair(4);
        if (digits.size() == 8) c.alpha = pair(6) / 255.0;
        return c;
    }
    return std::nullopt;
}

std::vector<double> split_color_args(std::string_view text, bool (*percent)[3]) {
    std::vector<double> out;
    if (percent != nullptr) (*percent)[0] = (*percent)[1] = (*percent)[2] = false;
    const auto separator = [](char c) {
        return is_css_space(static_cast<unsigned char>(c)) || c == ',' || c == '/';
    };
    size_t i = 0;
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !separator(text[end])) ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;
        const bool has_percent = token.ends_with('%');
        if (has_percent) token.remove_suffix(1);
        if (token.size() > 2 && token.ends_with("deg")) token.remove_suffix(3);
        const std::optional<double> number = parse_number(token);
        if (!number) continue;
        if (percent != nullptr && out.size() < 3) (*percent)[out.size()] = has_percent;
        out.push_back(has_percent ? *number / 100 : *number);
    }
    return out;
}

std::optional<RgbaColor> named_color(std::string_view name) {
    return find_named(ascii_lowercase(name));
}

std::optional<RgbaColor> parse_color(std::string_view text) {
    const std::string t = ascii_lowercase(trim_view(text));
    if (t.empty()) return std::nullopt;
    if (t[0] == '#') {
        const std::optional<ColorValue> hex = parse_hex_color(std::string_view(t).substr(1));
        if (!hex) return std::nullopt;
        return to_rgba(*hex);
    }
    const size_t open = t.find('(');
    if (open != std::string::npos && t.back() == ')') {
        const std::string_view name = std::string_view(t).substr(0, open);
        const std::string_view args = std::string_view(t).substr(open + 1, t.size() - open - 2);
        if (name == "rgb" || name == "rgba") {
            bool percent[3] = {};
            const std::vector<double> v = split_color_args(args, &percent);
            if (v.size() < 3) return std::nullopt;
            return to_rgba(rgb_value(v, percent));
        }
        if (name == "hsl" || name == "hsla") return hsl_color(split_color_args(args, nullptr));
        return std::nullopt;
    }
    if (t == "currentcolor") return RgbaColor{0, 0, 0, 255};
    return find_named(t);
}

void write_rgba(const ColorValue& color, std::string& out) {
    out += "rgba(";
    out += format_number(color.r, 4);
    out += ", ";
    out += format_number(color.g, 4);
    out += ", ";
    out += format_number(color.b, 4);
    out += ", ";
    out += format_number(color.alpha, 4);
    out += ')';
}

std::string normalize_colors(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '#') {
            size_t end = i + 1;
            while (end < n && is_hex(text[end])) ++end;
            if (const std::optional<ColorValue> hex =
                    parse_hex_color(text.substr(i + 1, end - i - 1))) {
                write_rgba(*hex, out);
                i = end;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (!is_ascii_letter(u)) {
            out += c;
            ++i;
            continue;
        }
        if (i > 0) {
            const unsigned char before = static_cast<unsigned char>(text[i - 1]);
            if (before == '-' || is_ascii_digit(before) || is_ascii_letter(before)) {
                out += c;
                ++i;
                continue;
            }
        }
        size_t end = i;
        while (end < n &&
               (is_ascii_letter(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        const std::string_view word = text.substr(i, end - i);
        if (end >= n || text[end] != '(') {
            if (const std::optional<RgbaColor> named = named_color(word)) {
                write_rgba(ColorValue{double(named->r), double(named->g), double(named->b),
                                      named->a / 255.0},
                           out);
            } else {
                out += word;
            }
            i = end;
            continue;
        }
        const std::string lowered = ascii_lowercase(word);
        if (lowered == "rgb" || lowered == "rgba") {
            const size_t close = text.find(')', end + 1);
            if (close != std::string_view::npos) {
                bool percent[3] = {};
                const std::vector<double> v =
                    split_color_args(text.substr(end + 1, close - end - 1), &percent);
                if (v.size() >= 3) {
                    write_rgba(rgb_value(v, percent), out);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += word;
        i = end;
    }
    return out;
}

}  // namespace css
