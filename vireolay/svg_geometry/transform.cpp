// The reader of SVG transform lists.

#include "vireolay/svg_geometry/transform.h"

#include <cmath>
#include <vector>

#include "vireolay/svg_geometry/numbers.h"

namespace vireolay::el_svg {
namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Folds only `name`, so `lower` must be passed in lower case already.
bool name_is(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c =
            name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != lower[i]) return false;
    }
    return true;
}

float radians(float degrees) {
    return degrees * 3.1415927f / 180;
}
// The float angle is widened, not recomputed, so 90 degrees gives a cosine close to zero but not
// exactly zero.
float cos32(float v) {
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
float sin32(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}
float tan32(float v) {
    return static_cast<float>(std::tan(static_cast<double>(v)));
}

// matrix() is tested before the check for an empty list because it needs exactly six numbers; the
// other functions need one and ignore surplus ones. The identity returned for a mismatch leaves
// the rest of the list in effect.
Affine2D function_matrix(std::string_view name, const std::vector<float>& n) {
    if (name_is(name, "matrix")) {
        if (n.size() != 6) return {};
        return {n[0], n[1], n[2], n[3], n[4], n[5]};
    }
    if (n.empty()) return {};
    if (name_is(name, "translate")) return {1, 0, 0, 1, n[0], n.size() > 1 ? n[1] : 0.0f};
    if (name_is(name, "scale")) return {n[0], 0, 0, n.size() > 1 ? n[1] : n[0], 0, 0};
    if (name_is(name, "rotate")) {
        const float angle = radians(n[0]);
        const float c = cos32(angle);
        const float s = sin32(angle);
        if (n.size() == 3) {
            const float cx = n[1], cy = n[2];
            // Moves the centre to the origin, rotates and moves back, folded into one matrix. For
            // rotate(90, 10, 10), c is 0 and s is 1, so the translation is (20, 0) and (20, 10)
            // lands on (-10 + 20, 20) = (10, 20).
            return {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
        }
        return {c, s, -s, c, 0, 0};
    }
    if (name_is(name, "skewx")) return {1, 0, tan32(radians(n[0])), 1, 0, 0};
    if (name_is(name, "skewy")) return {1, tan32(radians(n[0])), 0, 1, 0, 0};
    return {};
}

}  // namespace

// Computes m2 * m1 for column vectors, so the arguments do not commute. The translation of m1 goes
// through the linear part of m2 before m2's own is added: a shift by 10 followed by a doubling
// gives e = 20.
Affine2D concat(const Affine2D& m1, const Affine2D& m2) {
    return {m2.a * m1.a + m2.c * m1.b,        m2.b * m1.a + m2.d * m1.b,
            m2.a * m1.c + m2.c * m1.d,        m2.b * m1.c + m2.d * m1.d,
            m2.a * m1.e + m2.c * m1.f + m2.e, m2.b * m1.e + m2.d * m1.f + m2.f};
}

Affine2D parse_transform(std::string_view text) {
    // Without a NUL, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    Affine2D result;
    size_t p = 0;
    const size_t n = text.size();
    // Each pass consumes one function and leaves `p` behind its closing bracket, so the loop
    // advances. A break keeps the product gathered so far.
    while (true) {
        while (p < n && is_separator(text[p])) ++p;
        if (p >= n) break;
        const size_t name_start = p;
        while (p < n && is_letter(text[p])) ++p;
        if (p >= n) break;
        const std::string_view name = text.substr(name_start, p - name_start);
        // Searching from the end of the name lets white space stand before the bracket, as in
        // "scale (2)".
        const size_t open = text.find('(', p);
        if (open == std::string_view::npos) break;
        // An unclosed function is dropped whole: "translate(10) scale(2" yields just the
        // translation.
        const size_t close = text.find(')', open + 1);
        if (close == std::string_view::npos) break;
        const std::vector<float> numbers =
            parse_number_list(text.substr(open + 1, close - open - 1));
        // Each later function applies first: the product so far follows it.
        result = concat(function_matrix(name, numbers), result);
        p = close + 1;
    }
    return result;
}

}  // namespace vireolay::el_svg
