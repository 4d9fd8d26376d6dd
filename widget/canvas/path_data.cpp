/*
 * Turns path text into move, line, quadratic, cubic and close verbs with f32 coordinates, appended
 * to the caller's path. The text is first cut into tokens; a loop then keeps the current command
 * letter and takes one group of numbers after another for it. A small builder carries what one
 * group leaves for the next, such as the current point and the last control point. Arcs are turned
 * into cubics on the way. The first group that can't be used ends the loop, and the verbs already
 * appended stay.
 */
#include "widget/canvas/path_data.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "widget/css/css.h"

namespace canvas {

namespace {

constexpr double kPi = std::numbers::pi;

struct Range {
    uint32_t begin, end;
};

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Empty stretches give no token, so "1,,2" yields two. A minus sign or a second full stop also
// starts a new number: "M1.5.5-2e-3" becomes M, 1.5, .5 and -2e-3.
std::vector<Range> tokenize(std::string_view text) {
    std::vector<Range> tokens;
    uint32_t begin = 0;
    bool dot = false;  // the open token holds a full stop
    const auto close_at = [&](uint32_t at) {
        if (at > begin) tokens.push_back({begin, at});
        begin = at;
        dot = false;
    };
    for (uint32_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'e' || c == 'E') continue;
        if (is_letter(c)) {
            close_at(i);
            tokens.push_back({i, i + 1});
            begin = i + 1;
        } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',') {
            close_at(i);
            begin = i + 1;
        } else if (c == '-') {
            if (i > begin && (text[i - 1] == 'e' || text[i - 1] == 'E')) continue;
            close_at(i);
        } else if (c == '.') {
            // close_at clears the flag, so it has to be set again afterwards for the token that
            // this full stop begins.
            if (dot) close_at(i);
            dot = true;
        }
    }
    close_at(static_cast<uint32_t>(text.size()));
    return tokens;
}

struct Vec {
    double x = 0, y = 0;
};

class Builder {
  public:
    explicit Builder(CanvasPath& out) : out_(out) {}

    void point(Vec p) {
        out_.coords.push_back(static_cast<float>(p.x));
        out_.coords.push_back(static_cast<float>(p.y));
    }
    void verb(uint8_t v) { out_.verbs.push_back(v); }

    Vec current, start, last_control;
    bool open = false;
    uint8_t after_curve = 0;  // 0 neither, 1 cubic, 2 quadratic

    // A drawing command starts a subpath at the current point when none is
    // open.
    void begin_drawing() {
        if (!open) {
            verb(kMove);
            point(current);
        }
    }
    void line(Vec to) {
        verb(kLine);
        point(to);
        current = to;
    }
    void cubic(Vec a, Vec b, Vec to) {
        verb(kCubic);
        point(a);
        point(b);
        point(to);
        current = to;
    }

    // Goes from the endpoint form to a centre, a start angle and a signed sweep, then emits one
    // cubic per quarter turn or less. The rotation is in degrees.
    void arc(double rx, double ry, double rotation, bool large, bool sweep, Vec to) {
        const double phi = rotation * kPi / 180;
        // A zero radius leaves no ellipse and equal endpoints fix no centre; the divisions below
        // would then divide by zero.
        if (rx == 0 || ry == 0 || (to.x == current.x && to.y == current.y)) {
            line(to);
            return;
        }
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        const double cp = std::cos(phi), sp = std::sin(phi);
        const double hx = (current.x - to.x) / 2, hy = (current.y - to.y) / 2;
        const double x1 = cp * hx + sp * hy, y1 = -sp * hx + cp * hy;
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Radii too short to span the endpoints grow by one factor until they just fit. From (0,
        // 0) to (20, 0) with radii 5, x1 is -10 and lambda 100 / 25 = 4, so both radii become 10.
        if (lambda > 1) {
            const double s = std::sqrt(lambda);
            rx *= s;
            ry *= s;
        }
        const double rx2 = rx * rx, ry2 = ry * ry;
        const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
        // After the scaling above the numerator is about zero, and rounding may make it negative;
        // the max keeps NaN out of the root.
        double factor = std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den));
        if (large == sweep) factor = -factor;
        const double cxp = factor * rx * y1 / ry, cyp = -factor * ry * x1 / rx;
        const double cx = cp * cxp - sp * cyp + (current.x + to.x) / 2;
        const double cy = sp * cxp + cp * cyp + (current.y + to.y) / 2;
        const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
        const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
        const double theta1 = std::atan2(uy, ux);
        // atan2 gives an angle within half a turn either way; the next two lines shift it by a
        // full turn where its sign disagrees with `sweep`. With sweep set, -90 degrees becomes
        // 270.
        double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        if (!sweep && delta > 0) delta -= 2 * kPi;
        if (sweep && delta < 0) delta += 2 * kPi;
        if (std::isfinite(delta)) {
            // The small subtraction stops rounding noise from adding a piece: a quarter turn
            // computed as 1.0000000001 pieces stays one cubic.
            int n = static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-9));
            if (n < 1) n = 1;
            const double step = delta / n;
            // Control distance on the unit circle, about 0.5523 for a quarter turn. It is negative
            // when step is, so the same formulas serve both directions.
            const double k = 4.0 / 3.0 * std::tan(step / 4);
            const auto place = [&](double px, double py) {
                return Vec{cx + cp * rx * px - sp * ry * py, cy + sp * rx * px + cp * ry * py};
            };
            double theta = theta1;
            for (int i = 0; i < n; ++i) {
                const double next = theta + step;
                const double c0 = std::cos(theta), s0 = std::sin(theta), c1 = std::cos(next),
                             s1 = std::sin(next);
                verb(kCubic);
                point(place(c0 - k * s0, s0 + k * c0));
                point(place(c1 + k * s1, s1 - k * c1));
                point(place(c1, s1));
                theta = next;
            }
        }
        // Takes the exact endpoint, not the last computed one, so rounding doesn't carry into
        // later commands.
        current = to;
    }

  private:
    CanvasPath& out_;
};

int number_count(char upper) {
    switch (upper) {
        case 'M':
        case 'L':
        case 'T':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        case 'S':
        case 'Q':
            return 4;
        case 'A':
            return 7;
        default:
            return -1;  // Z and letters that are not commands
    }
}

}  // namespace

void parse_path_data(std::string_view text, CanvasPath& out) {
    const std::vector<Range> tokens = tokenize(text);
    const auto view = [&](size_t i) {
        return text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
    };
    Builder b(out);
    char command = 'M';
    size_t i = 0;
    while (i < tokens.size()) {
        const std::string_view token = view(i);
        if (token.size() == 1 && is_letter(token[0])) {
            ++i;
            if (token[0] == 'Z' || token[0] == 'z') {
                // A repeated Z adds no second close. Numbers straight after Z end the parse, since
                // number_count gives -1 for it.
                if (b.open) b.verb(kClose);
                b.current = b.start;
                b.open = false;
                b.after_curve = 0;
                command = 'Z';
            } else {
                command = token[0];
            }
            continue;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        const int count = number_count(upper);
        // The whole group is counted and parsed before a verb is appended, so a short or bad group
        // leaves no half-written command.
        if (count < 0 || tokens.size() - i < static_cast<size_t>(count)) return;
        double v[7];
        for (int k = 0; k < count; ++k) {
            const std::optional<double> n = css::parse_number(view(i + k));
            if (!n) return;
            v[k] = *n;
        }
        i += static_cast<size_t>(count);
        const Vec base = relative ? b.current : Vec{};
        const auto at = [&](int k) { return Vec{base.x + v[k], base.y + v[k + 1]}; };
        if (upper != 'M') b.begin_drawing();
        uint8_t curve = 0;
        switch (upper) {
            case 'M':
                b.verb(kMove);
                b.current = b.start = at(0);
                b.point(b.current);
                // Further pairs after a move are lines: "m5 5 10 0" moves to (5, 5) and draws to
                // (15, 5).
                command = relative ? 'l' : 'L';
                break;
            case 'L':
                b.line(at(0));
                break;
            case 'H':
                b.line({base.x + v[0], b.current.y});
                break;
            case 'V':
                b.line({b.current.x, base.y + v[0]});
                break;
            case 'C':
                b.last_control = at(2);
                b.cubic(at(0), at(2), at(4));
                curve = 1;
                break;
            case 'S': {
                // Mirrors the previous cubic's second control point through the current point, so
                // it must be worked out before last_control is overwritten. Current (10, 10) and
                // control (8, 6) give (12, 14).
                const Vec first = b.after_curve == 1 ? Vec{2 * b.current.x - b.last_control.x,
                                                           2 * b.current.y - b.last_control.y}
                                                     : b.current;
                b.last_control = at(0);
                b.cubic(first, at(0), at(2));
                curve = 1;
                break;
            }
            case 'Q':
            case 'T': {
                const Vec control = upper == 'Q'         ? at(0)
                                    : b.after_curve == 2 ? Vec{2 * b.current.x - b.last_control.x,
                                                               2 * b.current.y - b.last_control.y}
                                                         : b.current;
                const Vec to = upper == 'Q' ? at(2) : at(0);
                b.last_control = control;
                b.verb(kQuad);
                b.point(control);
                b.point(to);
                b.current = to;
                curve = 2;
                break;
            }
            case 'A':
                b.arc(v[0], v[1], v[2], v[3] != 0, v[4] != 0, at(5));
                break;
            default:
                return;
        }
        // Zero after a non-curve, which stops a later S or T from mirroring a stale control point.
        b.after_curve = curve;
        b.open = true;
    }
}

}  // namespace canvas
