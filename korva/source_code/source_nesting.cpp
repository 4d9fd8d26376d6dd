#include "korva/source_code/source_nesting.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace korva::source_code {
namespace {

struct Level {
    uint32_t pending = 0;     // units added since the last statement or list boundary
    uint32_t else_count = 0;  // units of `else` keywords, kept until the level closes
    uint8_t kind = 'S';       // ( [ { T (template substitution) S (outermost)
};

// By byte value: whether it is part of a word (every byte from 0x80 on
// counts, so that a word holds whole UTF-8 sequences).
constexpr std::array<bool, 256> kIdentifierBytes = [] {
    std::array<bool, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        t[b] = b == '$' || b == '_' || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
               (b >= 'A' && b <= 'Z') || b >= 0x80;
    return t;
}();

// By byte value: the white space bytes the scan steps over.
constexpr std::array<bool, 256> kSpaceBytes = [] {
    std::array<bool, 256> t{};
    for (uint8_t b : {0x09, 0x0A, 0x0C, 0x0D, 0x20}) t[b] = true;
    return t;
}();

bool is_identifier_byte(uint8_t b) {
    return kIdentifierBytes[b];
}
bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

// What a word does to the scan: whether it adds a unit of nesting to its
// level, and whether a `/` after it starts a regular expression.
struct WordRule {
    bool adds_unit = false;
    bool allows_regex = false;
};

// Chosen by length first: most identifiers are no keyword, and are ruled
// out without a comparison.
WordRule word_rule(std::string_view w) {
    constexpr WordRule kUnit{true, false};
    constexpr WordRule kBoth{true, true};
    auto any = [w](std::initializer_list<std::string_view> words) {
        for (std::string_view k : words)
            if (k == w) return true;
        return false;
    };
    switch (w.size()) {
        case 2:
            if (w == "if") return kUnit;
            if (any({"do", "in", "of"})) return kBoth;
            break;
        case 3:
            if (w == "for") return kUnit;
            if (w == "new") return kBoth;
            break;
        case 4:
            if (w == "with") return kUnit;
            if (w == "else") return WordRule{false, true};
            if (any({"void", "case"})) return kBoth;
            break;
        case 5:
            if (w == "while") return kUnit;
            if (any({"await", "yield", "throw"})) return kBoth;
            break;
        case 6:
            if (any({"typeof", "delete", "return"})) return kBoth;
            break;
        case 10:
            if (w == "instanceof") return kBoth;
            break;
        default:
            break;
    }
    return {};
}

class Scan {
  public:
    explicit Scan(std::string_view text) : t_(text) { levels_.push_back(Level{}); }

    uint32_t run() {
        while (i_ < t_.size() && max_depth_ <= kMaxNestingDepth) {
            if (in_template_) {
                template_byte();
                continue;
            }
            const uint8_t b = byte(i_);
            if (kSpaceBytes[b]) {
                // A run of white space (indentation, mostly) in one loop.
                i_ = run_end(i_ + 1, kSpaceBytes);
                continue;
            }
            if (b == '/' && i_ + 1 < t_.size() && (byte(i_ + 1) == '/' || byte(i_ + 1) == '*')) {
                skip_comment();
                continue;
            }
            if (after_close_brace_ && is_identifier_byte(b) && !is_digit(b) && !at_else_word())
                release_pending();
            set_after_close_brace_ = false;
            token(b);
            after_close_brace_ = set_after_close_brace_;
            max_depth_ = std::max(max_depth_, depth_);
        }
        return max_depth_;
    }

  private:
    uint8_t byte(size_t at) const { return static_cast<uint8_t>(t_[at]); }
    Level& top() { return levels_.back(); }
    void add_unit() {
        ++top().pending;
        ++depth_;
    }
    void push(uint8_t kind) {
        levels_.push_back(Level{0, 0, kind});
        ++depth_;
        regex_allowed_ = true;
    }
    void release_pending() {
        depth_ -= top().pending;
        top().pending = 0;
    }
    // The four bytes `else` followed by the end or by an ASCII byte that is
    // not an identifier byte.
    bool at_else_word() const {
        if (t_.substr(i_, 4) != "else") return false;
        if (i_ + 4 >= t_.size()) return true;
        const uint8_t next = byte(i_ + 4);
        return next < 0x80 && !is_identifier_byte(next);
    }

    void template_byte() {
        const uint8_t b = byte(i_);
        if (b == '\\') {
            i_ += 2;
        } else if (b == '$' && i_ + 1 < t_.size() && byte(i_ + 1) == '{') {
            push('T');
            in_template_ = false;
            i_ += 2;
        } else if (b == '`') {
            in_template_ = false;
            regex_allowed_ = false;
            ++i_;
        } else {
            ++i_;
        }
    }

    void skip_comment() {
        if (byte(i_ + 1) == '/') {
            const size_t lf = t_.find('\n', i_ + 2);
            i_ = lf == std::string_view::npos ? t_.size() : lf;
        } else {
            const size_t end = t_.find("*/", i_ + 2);
            i_ = end == std::string_view::npos ? t_.size() : end + 2;
        }
    }

    void skip_string(uint8_t quote) {
        ++i_;
        while (i_ < t_.size()) {
            const uint8_t b = byte(i_);
            if (b == '\\') {
                i_ += 2;
                continue;
            }
            ++i_;
            if (b == quote || b == '\n') break;
        }
        regex_allowed_ = false;
    }

    void skip_regex() {
        ++i_;
        bool in_class = false;
        while (i_ < t_.size()) {
            const uint8_t b = byte(i_);
            if (b == '\\') {
                i_ += 2;
                continue;
            }
            ++i_;
            if (b == '\n') break;
            if (b == '[') {
                in_class = true;
            } else if (b == ']') {
                in_class = false;
            } else if (b == '/' && !in_class) {
                break;
            }
        }
        while (i_ < t_.size() && is_identifier_byte(byte(i_))) ++i_;
        regex_allowed_ = false;
    }

    // The end of the run of bytes of `table` from `at`. Kept in locals: a
    // byte read through the text could alias the scan's own members, and
    // the loop would store and reload them at every byte.
    size_t run_end(size_t at, const std::array<bool, 256>& table) const {
        const char* const text = t_.data();
        const size_t size = t_.size();
        // Four bytes a step while they are there; the last few one by one.
        while (at + 4 <= size) {
            if (!table[static_cast<uint8_t>(text[at])]) return at;
            if (!table[static_cast<uint8_t>(text[at + 1])]) return at + 1;
            if (!table[static_cast<uint8_t>(text[at + 2])]) return at + 2;
            if (!table[static_cast<uint8_t>(text[at + 3])]) return at + 3;
            at += 4;
        }
        while (at < size && table[static_cast<uint8_t>(text[at])]) ++at;
        return at;
    }

    void word() {
        const size_t start = i_;
        i_ = run_end(i_, kIdentifierBytes);
        const std::string_view w = t_.substr(start, i_ - start);
        const WordRule rule = word_rule(w);
        if (w == "else") {
            ++top().else_count;
            ++depth_;
        } else if (rule.adds_unit) {
            add_unit();
        }
        regex_allowed_ = rule.allows_regex;
    }

    void token(uint8_t b) {
        switch (b) {
            case '"':
            case '\'':
                skip_string(b);
                return;
            case '(':
            case '[':
                if (!regex_allowed_) add_unit();
                push(b);
                ++i_;
                return;
            case '{':
                push(b);
                ++i_;
                return;
            case ')':
            case ']':
            case '}': {
                bool ended_substitution = false;
                if (levels_.size() > 1) {
                    const Level popped = levels_.back();
                    levels_.pop_back();
                    depth_ -= popped.pending + popped.else_count + 1;
                    if (popped.kind == 'T' && b == '}') {
                        in_template_ = true;
                        ended_substitution = true;
                    }
                }
                regex_allowed_ = b == '}' && !ended_substitution;
                set_after_close_brace_ = b == '}';
                ++i_;
                return;
            }
            case ',':
            case ';':
                release_pending();
                regex_allowed_ = true;
                ++i_;
                return;
            case '`':
                if (!regex_allowed_) add_unit();
                in_template_ = true;
                ++i_;
                return;
            default:
                break;
        }
        if (b == '/' && regex_allowed_) {
            skip_regex();
            return;
        }
        if (is_identifier_byte(b)) {
            word();
            return;
        }
        add_unit();
        regex_allowed_ = true;
        if (b == '.' && i_ + 1 < t_.size()) regex_allowed_ = is_digit(byte(i_ + 1));
        ++i_;
    }

    std::string_view t_;
    size_t i_ = 0;
    std::vector<Level> levels_;
    uint32_t depth_ = 1;
    uint32_t max_depth_ = 1;
    bool regex_allowed_ = true;
    bool after_close_brace_ = false;
    bool set_after_close_brace_ = false;
    bool in_template_ = false;
};

}  // namespace

uint32_t estimated_nesting_depth(std::string_view text) {
    return Scan(text).run();
}

}  // namespace korva::source_code
