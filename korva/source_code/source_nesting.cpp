#include "korva/source_code/source_nesting.h"

#include <array>
#include <cstring>
#include <vector>

namespace korva::source_code {
namespace {

// What a byte starts outside template text.
enum class ByteClass : uint8_t {
    Space,     // 0x09 0x0A 0x0C 0x0D 0x20
    Word,      // $ _ letters, and every byte from 0x80 on
    Digit,     // a word too, but never a new statement after a block
    Quote,     // " '
    Open,      // ( [
    Brace,     // {
    Close,     // ) ] }
    Boundary,  // , ;
    Slash,     // a comment, a regular expression or an operator
    Backtick,  // a template
    Dot,       // an operator, or the start of a number
    Other,     // any other operator or control byte
};

constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> t{};
    for (uint32_t b = 0; b < 256; ++b) {
        ByteClass c = ByteClass::Other;
        if (b == '$' || b == '_' || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0x80)
            c = ByteClass::Word;
        else if (b >= '0' && b <= '9')
            c = ByteClass::Digit;
        else if (b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20)
            c = ByteClass::Space;
        else if (b == '"' || b == '\'')
            c = ByteClass::Quote;
        else if (b == '(' || b == '[')
            c = ByteClass::Open;
        else if (b == '{')
            c = ByteClass::Brace;
        else if (b == ')' || b == ']' || b == '}')
            c = ByteClass::Close;
        else if (b == ',' || b == ';')
            c = ByteClass::Boundary;
        else if (b == '/')
            c = ByteClass::Slash;
        else if (b == '`')
            c = ByteClass::Backtick;
        else if (b == '.')
            c = ByteClass::Dot;
        t[b] = c;
    }
    return t;
}();

// By byte value: whether it is part of a word (every byte from 0x80 on
// counts, so that a word holds whole UTF-8 sequences).
constexpr std::array<bool, 256> kIdentifierBytes = [] {
    std::array<bool, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        t[b] = kByteClasses[b] == ByteClass::Word || kByteClasses[b] == ByteClass::Digit;
    return t;
}();

constexpr std::array<bool, 256> kSpaceBytes = [] {
    std::array<bool, 256> t{};
    for (uint32_t b = 0; b < 256; ++b) t[b] = kByteClasses[b] == ByteClass::Space;
    return t;
}();

bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

// What a word does to the scan: whether it adds a unit of nesting to its
// level, and whether a `/` after it starts a regular expression.
struct WordRule {
    bool adds_unit = false;
    bool allows_regex = false;
};

bool same(const uint8_t* w, const char* keyword, size_t size) {
    return std::memcmp(w, keyword, size) == 0;
}

// Chosen by length first: most identifiers are no keyword, and are ruled
// out without a comparison. `else` is the caller's.
WordRule word_rule(const uint8_t* w, size_t size) {
    constexpr WordRule kUnit{true, false};
    constexpr WordRule kBoth{true, true};
    switch (size) {
        case 2:
            if (same(w, "if", 2)) return kUnit;
            if (same(w, "do", 2) || same(w, "in", 2) || same(w, "of", 2)) return kBoth;
            break;
        case 3:
            if (same(w, "for", 3)) return kUnit;
            if (same(w, "new", 3)) return kBoth;
            break;
        case 4:
            if (same(w, "with", 4)) return kUnit;
            if (same(w, "void", 4) || same(w, "case", 4)) return kBoth;
            break;
        case 5:
            if (same(w, "while", 5)) return kUnit;
            if (same(w, "await", 5) || same(w, "yield", 5) || same(w, "throw", 5)) return kBoth;
            break;
        case 6:
            if (same(w, "typeof", 6) || same(w, "delete", 6) || same(w, "return", 6)) return kBoth;
            break;
        case 10:
            if (same(w, "instanceof", 10)) return kBoth;
            break;
        default:
            break;
    }
    return {};
}

// The end of the run of bytes of `table` from `at`.
size_t run_end(const uint8_t* s, size_t n, size_t at, const std::array<bool, 256>& table) {
    // Four bytes a step while they are there; the last few one by one.
    while (at + 4 <= n) {
        if (!table[s[at]]) return at;
        if (!table[s[at + 1]]) return at + 1;
        if (!table[s[at + 2]]) return at + 2;
        if (!table[s[at + 3]]) return at + 3;
        at += 4;
    }
    while (at < n && table[s[at]]) ++at;
    return at;
}

// The four bytes `else` at `at`, followed by the end or by an ASCII byte
// that is not an identifier byte.
bool at_else_word(const uint8_t* s, size_t n, size_t at) {
    if (n - at < 4 || !same(s + at, "else", 4)) return false;
    if (at + 4 >= n) return true;
    const uint8_t next = s[at + 4];
    return next < 0x80 && !kIdentifierBytes[next];
}

// The end of a literal from the byte after its opening one: a backslash
// skips the byte after it, and `ends` tells whether a byte is the last.
template <typename Ends>
size_t literal_end(const uint8_t* s, size_t n, size_t i, Ends ends) {
    while (i < n) {
        const uint8_t b = s[i];
        if (b == '\\') {
            i += 2;
            continue;
        }
        ++i;
        if (ends(b)) break;
    }
    return i;
}

// A string literal from its opening quote: past the matching quote, past
// a line feed, or to the end.
size_t string_end(const uint8_t* s, size_t n, size_t i) {
    const uint8_t quote = s[i];
    return literal_end(s, n, i + 1, [quote](uint8_t b) { return b == quote || b == '\n'; });
}

// A regular expression literal from its opening slash, with its flags.
size_t regex_end(const uint8_t* s, size_t n, size_t i) {
    bool in_class = false;
    i = literal_end(s, n, i + 1, [&in_class](uint8_t b) {
        if (b == '[') {
            in_class = true;
        } else if (b == ']') {
            in_class = false;
        } else if (b == '/' && !in_class) {
            return true;
        }
        return b == '\n';
    });
    return i < n ? run_end(s, n, i, kIdentifierBytes) : i;
}

// A comment from its slash: a line comment stops at its line feed, a
// block comment past its `*/` (or at the end).
size_t comment_end(std::string_view t, size_t i) {
    if (t[i + 1] == '/') {
        const size_t lf = t.find('\n', i + 2);
        return lf == std::string_view::npos ? t.size() : lf;
    }
    for (size_t at = i + 2;; ++at) {
        const size_t star = t.find('*', at);
        if (star == std::string_view::npos || star + 1 >= t.size()) return t.size();
        if (t[star + 1] == '/') return star + 2;
        at = star;
    }
}

// One bracket level: its units since the last statement or list boundary,
// the units of its `else` keywords (kept until it closes), and the byte
// that opened it (`T` for a template substitution, `S` for the outermost).
struct Level {
    uint32_t pending = 0;
    uint32_t else_count = 0;
    uint8_t kind = 'S';
};

// The scan keeps everything it changes per byte in locals, the innermost
// level's too, so that nothing is stored back through memory that a read
// of the text could alias.
uint32_t scan(std::string_view t) {
    const auto* const s = reinterpret_cast<const uint8_t*>(t.data());
    const size_t n = t.size();
    std::vector<Level> outer;  // the levels around the innermost one
    uint32_t pending = 0;
    uint32_t else_count = 0;
    uint8_t kind = 'S';
    uint32_t depth = 1;
    uint32_t max_depth = 1;
    bool regex_allowed = true;
    bool after_close_brace = false;
    bool in_template = false;
    size_t i = 0;

    auto push = [&](uint8_t opened) {
        outer.push_back(Level{pending, else_count, kind});
        pending = 0;
        else_count = 0;
        kind = opened;
        ++depth;
        regex_allowed = true;
    };
    auto add_unit = [&] {
        ++pending;
        ++depth;
    };

    while (i < n) {
        if (in_template) {
            // Template text: only a substitution or the closing back-tick
            // means anything.
            const uint8_t b = s[i];
            if (b == '\\') {
                i += 2;
            } else if (b == '$' && i + 1 < n && s[i + 1] == '{') {
                push('T');
                in_template = false;
                i += 2;
            } else if (b == '`') {
                in_template = false;
                regex_allowed = false;
                ++i;
            } else {
                ++i;
            }
            continue;
        }
        const uint8_t b = s[i];
        const ByteClass c = kByteClasses[b];
        if (c == ByteClass::Space) {
            // A run of white space (indentation, mostly) in one loop.
            i = run_end(s, n, i + 1, kSpaceBytes);
            continue;
        }
        if (c == ByteClass::Slash && i + 1 < n && (s[i + 1] == '/' || s[i + 1] == '*')) {
            i = comment_end(t, i);
            continue;
        }
        if (after_close_brace) {
            // A word after a block starts a new statement, but for `else`.
            if (c == ByteClass::Word && !at_else_word(s, n, i)) {
                depth -= pending;
                pending = 0;
            }
            after_close_brace = false;
        }
        if (c == ByteClass::Word || c == ByteClass::Digit) {
            // Words are most of the tokens: they are tested for before the
            // table of the other steps.
            const size_t start = i;
            i = run_end(s, n, i + 1, kIdentifierBytes);
            const size_t size = i - start;
            if (size == 4 && same(s + start, "else", 4)) {
                ++else_count;
                ++depth;
                regex_allowed = true;
            } else {
                const WordRule rule = word_rule(s + start, size);
                if (rule.adds_unit) add_unit();
                regex_allowed = rule.allows_regex;
            }
        } else {
            switch (c) {
                case ByteClass::Quote:
                    i = string_end(s, n, i);
                    regex_allowed = false;
                    break;
                case ByteClass::Open:
                    if (!regex_allowed) add_unit();
                    push(b);
                    ++i;
                    break;
                case ByteClass::Brace:
                    push(b);
                    ++i;
                    break;
                case ByteClass::Close: {
                    bool ended_substitution = false;
                    if (!outer.empty()) {
                        depth -= pending + else_count + 1;
                        if (kind == 'T' && b == '}') {
                            in_template = true;
                            ended_substitution = true;
                        }
                        pending = outer.back().pending;
                        else_count = outer.back().else_count;
                        kind = outer.back().kind;
                        outer.pop_back();
                    }
                    regex_allowed = b == '}' && !ended_substitution;
                    after_close_brace = b == '}';
                    ++i;
                    break;
                }
                case ByteClass::Boundary:
                    depth -= pending;
                    pending = 0;
                    regex_allowed = true;
                    ++i;
                    break;
                case ByteClass::Backtick:
                    if (!regex_allowed) add_unit();
                    in_template = true;
                    ++i;
                    break;
                case ByteClass::Slash:
                    if (regex_allowed) {
                        i = regex_end(s, n, i);
                        regex_allowed = false;
                        break;
                    }
                    add_unit();
                    regex_allowed = true;
                    ++i;
                    break;
                default:
                    add_unit();
                    regex_allowed = !(c == ByteClass::Dot && i + 1 < n) || is_digit(s[i + 1]);
                    ++i;
                    break;
            }
        }
        if (depth > max_depth) {
            max_depth = depth;
            if (max_depth > kMaxNestingDepth) break;
        }
    }
    return max_depth;
}

}  // namespace

uint32_t estimated_nesting_depth(std::string_view text) {
    return scan(text);
}

}  // namespace korva::source_code
