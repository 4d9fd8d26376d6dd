// The reader of SVG path data.

#include <optional>

#include "vireolay/svg_geometry/numbers.h"
#include "vireolay/svg_geometry/path.h"

namespace vireolay::svg_path {
namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The count of numbers a command reads; -1 for a letter that names none.
int number_count(char command) {
    switch (command) {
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
        case 'Z':
            return 0;
        default:
            return -1;
    }
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

    // Skips separators as a side effect, so a false result leaves p_ on a byte to read; peek has
    // no bounds check and relies on this.
    bool at_end() {
        while (p_ < text_.size() && el_svg::is_separator(text_[p_])) ++p_;
        return p_ >= text_.size();
    }
    char peek() const { return text_[p_]; }
    void skip() { ++p_; }

    bool number(float& out) {
        const std::optional<float> v = el_svg::next_number(text_, p_);
        if (!v) return false;
        out = *v;
        return true;
    }

    // An arc flag: the byte 0 or 1 after optional separators.
    bool flag(float& out) {
        if (at_end()) return false;
        const char c = text_[p_];
        if (c != '0' && c != '1') return false;
        out = c == '1' ? 1.0f : 0.0f;
        // Takes exactly one byte, so flags may run into what follows: "a5 5 0 1110 10" has flags 1
        // and 1, then the offsets 10 and 10.
        ++p_;
        return true;
    }

  private:
    std::string_view text_;
    size_t p_ = 0;
};

}  // namespace

void parse_data(PathBuilder& path, std::string_view text) {
    Reader in(text);
    // Keeps the letter in its written case, so numbers without a new letter repeat it. It starts
    // empty on each call while the path's state carries over, so added data needs its own move
    // first.
    char active = 0;
    while (!in.at_end()) {
        const char c = in.peek();
        if (is_letter(c)) {
            if (active == 0 && c != 'M' && c != 'm') return;
            active = c;
            in.skip();
        } else if (active == 0 || upper(active) == 'Z') {
            return;  // nothing to repeat, or a number after a close
        }
        const char command = upper(active);
        const int count = number_count(command);
        if (count < 0) return;
        const bool relative = active != command;
        float v[7] = {};
        // The numbers are all read before anything is appended, so a short command such as "C 1 2
        // 3 4 5" leaves the path untouched.
        for (int i = 0; i < count; ++i) {
            const bool read =
                command == 'A' && (i == 3 || i == 4) ? in.flag(v[i]) : in.number(v[i]);
            if (!read) return;
        }
        const float ox = relative ? path.current.x : 0.0f;
        const float oy = relative ? path.current.y : 0.0f;
        switch (command) {
            case 'M':
                move_to(path, v[0] + ox, v[1] + oy);
                // Further pairs after a move are lines: "m 10 20 30 40" moves to (10, 20), then
                // draws to (40, 60).
                active = relative ? 'l' : 'L';
                break;
            case 'L':
                line_to(path, v[0] + ox, v[1] + oy);
                break;
            case 'H':
                line_to(path, v[0] + ox, path.current.y);
                break;
            case 'V':
                line_to(path, path.current.x, v[0] + oy);
                break;
            case 'C':
                cubic_to(path, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy, v[4] + ox, v[5] + oy);
                break;
            case 'S': {
                Point c1 = path.current;
                // Only these letters make the stored control usable. With the current point at
                // (10, 0) and that control at (10, -10), the first control becomes (10, 10).
                if (path.last_command == 'C' || path.last_command == 'S') {
                    c1 = {2 * path.current.x - path.last_cubic_control.x,
                          2 * path.current.y - path.last_cubic_control.y};
                }
                cubic_to(path, c1.x, c1.y, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
                break;
            }
            case 'Q':
                // quad_to does not record its control, so it is kept here for a following T.
                path.last_quad_control = {v[0] + ox, v[1] + oy};
                quad_to(path, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
                break;
            case 'T': {
                Point control = path.current;
                if (path.last_command == 'Q' || path.last_command == 'T') {
                    control = {2 * path.current.x - path.last_quad_control.x,
                               2 * path.current.y - path.last_quad_control.y};
                }
                // Stored so that chains go on reflecting: control (5, -5) seen from (10, 0) gives
                // (15, 5), which seen from (20, 0) gives (25, -5).
                path.last_quad_control = control;
                quad_to(path, control.x, control.y, v[0] + ox, v[1] + oy);
                break;
            }
            case 'A':
                // Radii and rotation are not positions, so the relative offset applies to the end
                // point alone.
                arc_to(path, v[0], v[1], v[2], v[3] != 0, v[4] != 0, v[5] + ox, v[6] + oy);
                break;
            case 'Z':
                close(path);
                break;
            default:
                return;
        }
        // Reached only after a whole command; a failed one leaves the previous letter, which a
        // later call on the same path still sees.
        path.last_command = static_cast<uint8_t>(command);
    }
}

}  // namespace vireolay::svg_path
