// 2D transforms of stand-alone values: the transform function list, the
// translate, rotate and scale properties, transform-origin and opacity.

#include <algorithm>
#include <cmath>

#include "widget/css/css.h"

namespace css {
namespace {

// One function's matrix in double precision, rounded when it is built.
Affine2D matrix_of(double a, double b, double c, double d, double e, double f) {
    // The six values map a point as x' = a*x + c*y + e and y' = b*x + d*y + f.
    return Affine2D{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                    static_cast<float>(d), static_cast<float>(e), static_cast<float>(f)};
}

// The angle is in radians, as parse_angle returns it. A quarter turn gives about (0, 1, -1, 0),
// which sends the point (1, 0) to (0, 1).
Affine2D rotation(double angle) {
    return matrix_of(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0);
}

// Expects text already trimmed, since " none" would not match. Empty text counts as none, so the
// parsers return the default matrix for it.
bool is_none(std::string_view trimmed) {
    return trimmed.empty() || ascii_lowercase(trimmed) == "none";
}

// Builds the matrix of one transform function. The name has to be lower case already, as
// parse_transform makes it. An unknown name, a wrong argument count or a bad argument gives an
// empty result, which fails the whole list.
std::optional<Affine2D> function_matrix(const std::string& name,
                                        const std::vector<std::string>& args, float width,
                                        float height) {
    const size_t n = args.size();
    // Reads args[i] unchecked, so each branch tests n before it calls this.
    const auto length = [&](size_t i, double base) { return parse_length(args[i], base); };
    if (name == "matrix") {
        if (n != 6) return std::nullopt;
        double v[6];
        for (size_t i = 0; i < 6; ++i) {
            const std::optional<double> number = parse_number(args[i]);
            if (!number) return std::nullopt;
            v[i] = *number;
        }
        return matrix_of(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    if (name == "translate" || name == "translate3d") {
        if (n < 1 || n > (name == "translate" ? 2u : 3u)) return std::nullopt;
        const std::optional<double> x = length(0, width);
        const std::optional<double> y = n > 1 ? length(1, height) : std::optional<double>(0.0);
        // A third argument must parse as a length but is then dropped, as a 2D matrix has no place
        // for depth. Its base is 0, so a percentage there comes to 0.
        if (!x || !y || (n == 3 && !length(2, 0))) return std::nullopt;
        return matrix_of(1, 0, 0, 1, *x, *y);
    }
    if (name == "translatex" || name == "translatey" || name == "translatez") {
        if (n != 1) return std::nullopt;
        const std::optional<double> v = length(0, name == "translatex"   ? width
                                                  : name == "translatey" ? height
                                                                         : 0);
        if (!v) return std::nullopt;
        if (name == "translatex") return matrix_of(1, 0, 0, 1, *v, 0);
        if (name == "translatey") return matrix_of(1, 0, 0, 1, 0, *v);
        return Affine2D{};
    }
    if (name == "scale" || name == "scale3d") {
        if (n < 1 || n > (name == "scale" ? 2u : 3u)) return std::nullopt;
        const std::optional<double> sx = parse_scale_factor(args[0]);
        const std::optional<double> sy = n > 1 ? parse_scale_factor(args[1]) : sx;
        if (!sx || !sy || (n == 3 && !parse_scale_factor(args[2]))) return std::nullopt;
        return matrix_of(*sx, 0, 0, *sy, 0, 0);
    }
    if (name == "scalex" || name == "scaley") {
        if (n != 1) return std::nullopt;
        const std::optional<double> s = parse_scale_factor(args[0]);
        if (!s) return std::nullopt;
        return name == "scalex" ? matrix_of(*s, 0, 0, 1, 0, 0) : matrix_of(1, 0, 0, *s, 0, 0);
    }
    if (name == "rotate" || name == "rotatez") {
        if (n != 1) return std::nullopt;
        const std::optional<double> angle = parse_angle(args[0]);
        if (!angle) return std::nullopt;
        return rotation(*angle);
    }
    if (name == "skew") {
        if (n < 1 || n > 2) return std::nullopt;
        const std::optional<double> ax = parse_angle(args[0]);
        const std::optional<double> ay = n > 1 ? parse_angle(args[1]) : std::optional<double>(0.0);
        if (!ax || !ay) return std::nullopt;
        // The x angle goes into c and the y angle into b: skew(45deg) gives x' = x + y, up to
        // rounding, and leaves y alone.
        return matrix_of(1, std::tan(*ay), std::tan(*ax), 1, 0, 0);
    }
    if (name == "skewx" || name == "skewy") {
        if (n != 1) return std::nullopt;
        const std::optional<double> angle = parse_angle(args[0]);
        if (!angle) return std::nullopt;
        return name == "skewx" ? matrix_of(1, 0, std::tan(*angle), 1, 0, 0)
                               : matrix_of(1, std::tan(*angle), 0, 1, 0, 0);
    }
    return std::nullopt;
}

bool is_vertical_keyword(const std::string& text) {
    return text == "top" || text == "bottom";
}
bool is_horizontal_keyword(const std::string& text) {
    return text == "left" || text == "right";
}

}  // namespace

// Combines two matrices so that n acts on a point first and m second; swapping the arguments can
// change the result. With m a move by 10 in x and n a scale by 2, x = 1 becomes 2 and then 12.
Affine2D multiply(const Affine2D& m, const Affine2D& n) {
    return Affine2D{m.a * n.a + m.c * n.b,       m.b * n.a + m.d * n.b,
                    m.a * n.c + m.c * n.d,       m.b * n.c + m.d * n.d,
                    m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

// Folds the functions from left to right into one matrix, so the last one listed acts on the point
// first. Percentages in x are taken of width and those in y of height. One bad function refuses
// the whole text.
std::optional<Affine2D> parse_transform(std::string_view text, float width, float height) {
    const std::string_view t = trim_view(text);
    if (is_none(t)) return Affine2D{};
    // Starting value of the product, so a default Affine2D has to be the identity; the "none"
    // results rely on the same thing.
    Affine2D m;
    size_t p = 0;
    while (true) {
        while (p < t.size() && is_css_space(static_cast<unsigned char>(t[p]))) ++p;
        if (p == t.size()) return m;
        const size_t open = t.find('(', p);
        if (open == std::string_view::npos) return std::nullopt;
        const std::string name = ascii_lowercase(trim_view(t.substr(p, open - p)));
        // Counts nested parentheses so that the ')' of an inner calc() does not end the function.
        // In translate(calc(1px + 2px)) the depth goes 1, 2, 1, 0.
        int32_t depth = 1;
        size_t close = open + 1;
        for (; close < t.size(); ++close) {
            if (t[close] == '(') ++depth;
            if (t[close] == ')' && --depth == 0) break;
        }
        if (close == t.size()) return std::nullopt;
        const std::optional<Affine2D> n = function_matrix(
            name, split_components(t.substr(open + 1, close - open - 1)), width, height);
        if (!n) return std::nullopt;
        m = multiply(m, *n);
        p = close + 1;
    }
}

// Reads x against width and y against height, with a missing y taken as 0: "10px 50%" in a 200 by
// 100 box moves by 10 and 50.
std::optional<Affine2D> parse_translate_property(std::string_view text, float width, float height) {
    const std::string_view t = trim_view(text);
    if (is_none(t)) return Affine2D{};
    const std::vector<std::string> parts = split_components(t);
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    const std::optional<double> x = parse_length(parts[0], width);
    const std::optional<double> y =
        parts.size() > 1 ? parse_length(parts[1], height) : std::optional<double>(0.0);
    if (!x || !y) return std::nullopt;
    if (parts.size() == 3) {
        const std::optional<double> z = parse_length(parts[2], 0);
        // Only a z of 0 is accepted here, whereas translate3d() takes any z that parses and drops
        // it.
        if (!z || *z != 0) return std::nullopt;
    }
    return matrix_of(1, 0, 0, 1, *x, *y);
}

std::optional<Affine2D> parse_rotate_property(std::string_view text) {
    const std::string_view t = trim_view(text);
    if (is_none(t)) return Affine2D{};
    const std::vector<std::string> parts = split_components(t);
    std::optional<double> angle;
    if (parts.size() == 1) angle = parse_angle(parts[0]);
    // The one axis accepted is z. Other axes and part counts leave angle empty, which is refused
    // below.
    if (parts.size() == 2 && (parts[0] == "z" || parts[0] == "Z")) angle = parse_angle(parts[1]);
    if (!angle) return std::nullopt;
    return rotation(*angle);
}

std::optional<Affine2D> parse_scale_property(std::string_view text) {
    const std::string_view t = trim_view(text);
    if (is_none(t)) return Affine2D{};
    const std::vector<std::string> parts = split_components(t);
    // Has to come before the loop, which writes into an array of three.
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    std::optional<double> factors[3];
    for (size_t i = 0; i < parts.size(); ++i) {
        factors[i] = parse_scale_factor(parts[i]);
        if (!factors[i]) return std::nullopt;
    }
    if (parts.size() == 3 && *factors[2] != 1) return std::nullopt;
    const double sx = *factors[0];
    const double sy = parts.size() > 1 ? *factors[1] : sx;
    return matrix_of(sx, 0, 0, sy, 0, 0);
}

// Turns one coordinate into a distance from the left or top edge. The horizontal flag tells which
// axis is read, so that "top" is refused for x and "left" for y. A percentage is taken of size:
// 25% of 200 gives 50.
std::optional<float> parse_position_component(std::string_view text, float size, bool horizontal) {
    const std::string t = ascii_lowercase(text);
    if (t == "center") return size * 0.5f;
    if (horizontal ? is_vertical_keyword(t) : is_horizontal_keyword(t)) return std::nullopt;
    if (t == "left" || t == "top") return 0.0f;
    if (t == "right" || t == "bottom") return size;
    const std::optional<double> length = parse_length(text, size);
    if (!length) return std::nullopt;
    return static_cast<float>(*length);
}

std::optional<Point> parse_transform_origin(std::string_view text, float width, float height) {
    std::vector<std::string> parts = split_components(trim_view(text));
    if (parts.empty()) return Point{width * 0.5f, height * 0.5f};
    if (parts.size() > 3) return std::nullopt;
    // A lone vertical keyword would be read as x, so "top" is widened to "center top", giving half
    // the width and 0.
    if (parts.size() == 1 && is_vertical_keyword(ascii_lowercase(parts[0])))
        parts.insert(parts.begin(), "center");
    if (parts.size() == 3) {
        const std::optional<double> z = parse_length(parts[2], 0);
        if (!z || *z != 0) return std::nullopt;
    }
    // Puts the x part first when the keywords show the reverse order: "top left" becomes "left
    // top". Two keywords of the same axis, such as "top bottom", still fail in
    // parse_position_component.
    if (parts.size() >= 2 && (is_vertical_keyword(ascii_lowercase(parts[0])) ||
                              is_horizontal_keyword(ascii_lowercase(parts[1])))) {
        std::swap(parts[0], parts[1]);
    }
    const std::optional<float> x = parse_position_component(parts[0], width, true);
    const std::optional<float> y = parts.size() >= 2
                                       ? parse_position_component(parts[1], height, false)
                                       : std::optional<float>(height * 0.5f);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// Accepts a plain number or a percentage, so "0.5" and "50%" are equal; other units and calc() are
// refused.
std::optional<double> parse_scale_factor(std::string_view text) {
    const std::optional<NumberUnit> n = split_number_unit(text);
    if (!n) return std::nullopt;
    if (n->unit.empty()) return n->value;
    if (n->unit == "%") return n->value / 100;
    return std::nullopt;
}

std::optional<float> parse_opacity(std::string_view text) {
    const std::optional<double> v = parse_scale_factor(text);
    if (!v) return std::nullopt;
    // Out-of-range values are clamped, not refused: 150% gives 1. parse_number lets only finite
    // numbers through, so clamp does not meet NaN.
    return static_cast<float>(std::clamp(*v, 0.0, 1.0));
}

}  // namespace css
