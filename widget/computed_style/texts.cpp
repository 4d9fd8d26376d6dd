// The value texts of the computed-style answer: lengths, colours, corner
// radii, alignments, four-side shorthands, integers and pixel numbers.

#include <cmath>

#include "widget/computed_style/computed_style.h"
#include "widget/css/css.h"

namespace computed_style {

std::string px_text(double x) {
    return css::format_number(x, 3) + "px";
}

std::string integer_text(int32_t x) {
    return std::to_string(x);
}

std::string length_text(const ResolvedLength& length, float em_base,
                        std::string_view keyword_text) {
    if (length.is_keyword) return std::string(keyword_text);
    const double v = length.value;
    switch (length.units) {
        case 1:
            return css::format_number(v, 3) + "%";
        case 5:
            return px_text(v * em_base);
        case 7:
            return px_text(v * 4 / 3);
        case 14:
            return px_text(v * 16);
        case 2:
            return css::format_number(v, 3) + "in";
        case 3:
            return css::format_number(v, 3) + "cm";
        case 4:
            return css::format_number(v, 3) + "mm";
        case 6:
            return css::format_number(v, 3) + "ex";
        case 8:
            return css::format_number(v, 3) + "pc";
        case 10:
            return css::format_number(v, 3) + "vw";
        case 11:
            return css::format_number(v, 3) + "vh";
        case 12:
            return css::format_number(v, 3) + "vmin";
        case 13:
            return css::format_number(v, 3) + "vmax";
        case 15:
            return css::format_number(v, 3) + "ch";
        default:
            return px_text(v);  // none, px and evaluated calc()
    }
}

std::string color_text(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::string rgb = std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b);
    if (a == 255) return "rgb(" + rgb + ")";
    const double alpha = a / 255.0;
    const double two_places = std::round(alpha * 100) / 100;
    const std::string text = std::round(255 * two_places) == a ? css::format_number(two_places, 2)
                                                               : css::format_number(alpha, 3);
    return "rgba(" + rgb + ", " + text + ")";
}

std::string radius_text(const ResolvedLength& x, const ResolvedLength& y, float em_base) {
    const std::string xs = length_text(x, em_base, "0px");
    const std::string ys = length_text(y, em_base, "0px");
    return xs == ys ? xs : xs + " " + ys;
}

std::string alignment_text(uint32_t value) {
    static constexpr std::string_view kNames[] = {
        "auto",       "normal",   "stretch",    "baseline", "center", "start", "end",
        "self-start", "self-end", "flex-start", "flex-end", "left",   "right"};
    const uint32_t index = value & 0xFF;
    if (index >= std::size(kNames)) return {};
    const std::string_view prefix = (value & 0x800) != 0   ? "safe "
                                    : (value & 0x400) != 0 ? "unsafe "
                                    : (value & 0x200) != 0 ? "last "
                                                           : "";
    return std::string(prefix) + std::string(kNames[index]);
}

std::string four_sides(const std::string& t, const std::string& r, const std::string& b,
                       const std::string& l) {
    if (r != l) return t + " " + r + " " + b + " " + l;
    if (t != b) return t + " " + r + " " + b;
    if (t != r) return t + " " + r;
    return t;
}

}  // namespace computed_style
