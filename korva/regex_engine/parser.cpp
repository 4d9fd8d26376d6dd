#include "korva/regex_engine/parser.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "korva/js_parser/lexer/unicode.h"
#include "korva/regex_engine/class_set.h"
#include "korva/regex_engine/emitter.h"
#include "korva/regex_engine/fatal.h"
#include "korva/regex_engine/optimizer.h"
#include "korva/regex_engine/unfold.h"
#include "korva/regex_engine/unicode_properties.h"
#include "korva/wtf8/text_buffer.h"
#include "platform/utf8/utf8.h"

namespace korva::regex_engine {

namespace {

constexpr uint32_t kEnd = 0xFFFFFFFF;
constexpr uint32_t kMaxGroups = 65535;
constexpr uint32_t kMaxLoops = 65535;

// A failure of the parse; caught by the compile entry and returned as text.
struct ParseFailure {
    std::string text;
};
[[noreturn]] void fail(std::string text) {
    throw ParseFailure{std::move(text)};
}

bool is_surrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool is_ascii_letter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(uint32_t c) {
    return c >= '0' && c <= '9';
}
bool is_octal(uint32_t c) {
    return c >= '0' && c <= '7';
}
int hex_value(uint32_t c) {
    if (is_digit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Decodes WTF-8 without validation into the elements of the reading mode:
// code points, or UTF-16 code units when `code_units`.
std::vector<uint32_t> decode_elements(std::string_view text, bool code_units) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t lead = p[i++];
        uint32_t value;
        int continuation;
        if (lead < 0x80) {
            value = lead;
            continuation = 0;
        } else if (lead < 0xE0) {
            value = lead & 0x1F;
            continuation = 1;
        } else if (lead < 0xF0) {
            value = lead & 0x0F;
            continuation = 2;
        } else {
            value = lead & 0x07;
            continuation = 3;
        }
        for (int k = 0; k < continuation && i < n; ++k) value = (value << 6) | (p[i++] & 0x3F);
        value = std::min<uint32_t>(value, kMaxCodePoint);
        if (code_units && value > 0xFFFF) {
            out.push_back(0xD800 + ((value - 0x10000) >> 10));
            out.push_back(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out.push_back(value);
        }
    }
    return out;
}

// The pattern's elements with a position; copying the position saves and
// restores the cursor.
struct Cursor {
    const std::vector<uint32_t>* elements;
    size_t pos = 0;

    uint32_t peek(size_t ahead = 0) const {
        return pos + ahead < elements->size() ? (*elements)[pos + ahead] : kEnd;
    }
    bool at_end() const { return pos >= elements->size(); }
    uint32_t take() {
        const uint32_t c = peek();
        if (c != kEnd) ++pos;
        return c;
    }
    bool try_consume(std::string_view ascii) {
        for (size_t k = 0; k < ascii.size(); ++k) {
            if (peek(k) != static_cast<uint8_t>(ascii[k])) return false;
        }
        pos += ascii.size();
        return true;
    }
};

// After `\u`. Nothing leaves the cursor just after the `u`.
std::optional<uint32_t> parse_unicode_escape(Cursor& cur, bool full_form) {
    const size_t start = cur.pos;
    auto four_hex = [&]() -> std::optional<uint32_t> {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hex_value(cur.peek());
            if (h < 0) return std::nullopt;
            cur.take();
            v = v * 16 + static_cast<uint32_t>(h);
        }
        return v;
    };
    if (full_form && cur.peek() == '{') {
        cur.take();
        uint32_t v = 0;
        size_t digits = 0;
        bool ok = true;
        for (;;) {
            const uint32_t c = cur.peek();
            if (c == kEnd || is_surrogate(c)) {
                ok = false;
                break;
            }
            cur.take();
            if (c == '}') break;
            const int h = hex_value(c);
            if (h < 0) {
                ok = false;
                break;
            }
            ++digits;
            v = v > kMaxCodePoint ? v : v * 16 + static_cast<uint32_t>(h);
        }
        if (ok && digits > 0 && v <= kMaxCodePoint) return v;
        cur.pos = start;
        return std::nullopt;
    }
    std::optional<uint32_t> v = four_hex();
    if (!v) {
        cur.pos = start;
        return std::nullopt;
    }
    if (full_form && *v >= 0xD800 && *v <= 0xDBFF) {
        const size_t after_lead = cur.pos;
        if (cur.try_consume("\\u")) {
            std::optional<uint32_t> trail = four_hex();
            if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF)
                return 0x10000 + ((*v - 0xD800) << 10) + (*trail - 0xDC00);
        }
        cur.pos = after_lead;
    }
    return v;
}

bool name_start(uint32_t c) {
    return !is_surrogate(c) && c <= kMaxCodePoint && js_parser::is_identifier_start(c);
}
bool name_part(uint32_t c) {
    return !is_surrogate(c) && c <= kMaxCodePoint && js_parser::is_identifier_part(c);
}

// With `<` next: the decoded name up to the literal `>`, or nothing.
std::optional<std::string> parse_group_name(Cursor& cur) {
    if (cur.peek() != '<') return std::nullopt;
    cur.take();
    std::string name;
    for (bool first = true;; first = false) {
        uint32_t c = cur.peek();
        if (c == kEnd) return std::nullopt;
        if (c == '>' && !first) {
            cur.take();
            return name;
        }
        cur.take();
        if (c == '\\') {
            if (cur.peek() != 'u') return std::nullopt;
            cur.take();
            std::optional<uint32_t> v = parse_unicode_escape(cur, true);
            if (!v) return std::nullopt;
            c = *v;
        }
        if (!(first ? name_start(c) : name_part(c))) return std::nullopt;
        platform::utf8::append(name, c);
    }
}

using GroupNameTable = std::unordered_map<std::string, std::vector<uint32_t>>;
using GroupPath = std::vector<std::pair<uint32_t, uint32_t>>;

struct PreScan {
    uint32_t total_groups = 0;
    GroupNameTable names;
};

PreScan scan_capture_groups(const std::vector<uint32_t>& elements, bool unicode_sets) {
    PreScan out;
    std::unordered_map<std::string, std::vector<GroupPath>> paths;
    // The open disjunctions, outermost first: (number, alternative index).
    GroupPath open{{0, 0}};
    uint32_t disjunctions = 1;
    Cursor cur{&elements};
    auto count_group = [&] {
        if (out.total_groups < kMaxGroups) ++out.total_groups;
    };
    while (!cur.at_end()) {
        const uint32_t c = cur.take();
        if (c == '\\') {
            cur.take();
        } else if (c == '[') {
            uint32_t open = 1;
            while (!cur.at_end()) {
                const uint32_t d = cur.take();
                if (d == '\\') {
                    cur.take();
                } else if (d == '[' && unicode_sets) {
                    ++open;
                } else if (d == ']') {
                    if (!unicode_sets || --open == 0) break;
                }
            }
        } else if (c == '|') {
            ++open.back().second;
        } else if (c == ')') {
            if (open.size() > 1) open.pop_back();
        } else if (c == '(') {
            if (cur.peek() == '?') {
                cur.take();
                const size_t after_question = cur.pos;
                if (std::optional<std::string> name = parse_group_name(cur)) {
                    paths[*name].push_back(open);
                    out.names[*name].push_back(out.total_groups);
                    count_group();
                } else {
                    cur.pos = after_question;
                }
            } else {
                count_group();
            }
            open.emplace_back(disjunctions++, 0);
        }
    }
    for (auto& [name, list] : paths) {
        if (list.size() >= 2 && group_name_paths_overlap(std::move(list)))
            fail("Duplicate capture group name");
    }
    return out;
}

bool is_syntax_character(uint32_t c) {
    return c < 0x80 && std::string_view("^$\\.*+?()[]{}|/").find(static_cast<char>(c)) !=
                           std::string_view::npos;
}
bool in_list(uint32_t c, std::string_view list) {
    return c < 0x80 && c != 0 && list.find(static_cast<char>(c)) != std::string_view::npos;
}
constexpr std::string_view kReservedPunctuators = "!#$%&*+,.:;<=>?@^`~";
constexpr std::string_view kEscapablePunctuators = "!#%&,-:;<=>@`~";
constexpr std::string_view kClassSetSyntax = "()-/[]{|}";

class Parser {
  public:
    Parser(const std::vector<uint32_t>& elements, RegexFlags flags, PreScan scan)
        : cur_{&elements},
          flags_(flags),
          names_(std::move(scan.names)),
          total_groups_(scan.total_groups) {}

    RegexNode parse_disjunction() {
        enter_level();
        std::vector<RegexNode> alternatives;
        alternatives.push_back(parse_alternative());
        while (cur_.peek() == '|') {
            cur_.take();
            alternatives.push_back(parse_alternative());
        }
        --depth_;
        return make_alternation(std::move(alternatives));
    }

    bool at_end() const { return cur_.at_end(); }
    bool saw_lookbehind() const { return lookbehind_; }

  private:
    // The top-level disjunction is a level of its own, so the parser allows
    // one level more than the nesting estimate: every pattern the estimate
    // accepts (256 nested groups included) parses, as the syntax checker
    // has it.
    void enter_level() {
        if (depth_ > kMaxNestingDepth) fail("Regular expression is too deeply nested");
        ++depth_;
    }
    bool unicode_icase() const { return flags_.icase && (flags_.unicode || flags_.unicode_sets); }

    RegexNode char_node(uint32_t c) const {
        std::vector<uint32_t> variants = unfold(c, flags_.icase, flags_.unicode);
        if (variants.size() == 1) return ir::Char{variants[0]};
        if (variants.empty() || variants.size() > 4)
            regex_fatal("Unicode case fold exceeded maximum expansion");
        return ir::CharSet{std::move(variants)};
    }

    std::optional<uint32_t> parse_decimal() {
        if (!is_digit(cur_.peek())) return std::nullopt;
        uint64_t v = 0;
        while (is_digit(cur_.peek())) {
            v = std::min<uint64_t>(v * 10 + (cur_.take() - '0'), 0xFFFFFFFFull);
        }
        return static_cast<uint32_t>(v);
    }

    struct Braced {
        uint32_t min;
        std::optional<uint32_t> max;
    };
    std::optional<Braced> try_parse_braced_quantifier() {
        const size_t start = cur_.pos;
        cur_.take();  // {
        std::optional<uint32_t> min = parse_decimal();
        if (min) {
            Braced q{*min, *min};
            bool ok = true;
            if (cur_.peek() == ',') {
                cur_.take();
                q.max = parse_decimal();
            }
            ok = cur_.peek() == '}';
            if (ok) {
                cur_.take();
                return q;
            }
        }
        cur_.pos = start;
        return std::nullopt;
    }

    RegexNode parse_alternative() {
        std::vector<RegexNode> items;
        for (;;) {
            const uint32_t c = cur_.peek();
            if (c == kEnd || c == ')' || c == '|') break;
            const uint32_t groups_before = group_count_;
            size_t term_start = items.size();
            const bool quantifiable = parse_term(items, term_start);
            parse_quantifier(items, term_start, quantifiable, groups_before);
        }
        return make_sequence(std::move(items));
    }

    void parse_quantifier(std::vector<RegexNode>& items, size_t term_start, bool quantifiable,
                          uint32_t groups_before) {
        uint32_t min;
        std::optional<uint32_t> max;
        const uint32_t c = cur_.peek();
        if (c == '*' || c == '+' || c == '?') {
            cur_.take();
            min = c == '+' ? 1 : 0;
            if (c == '?') max = 1;
        } else if (c == '{') {
            std::optional<Braced> q = try_parse_braced_quantifier();
            if (!q) {
                if (flags_.unicode) fail("Invalid quantifier");
                return;
            }
            min = q->min;
            max = q->max;
        } else {
            return;
        }
        bool greedy = true;
        if (cur_.peek() == '?') {
            cur_.take();
            greedy = false;
        }
        if (!quantifiable) fail("Quantifier not allowed here");
        if (max && *max < min) fail("Invalid quantifier");
        if (loop_count_ >= kMaxLoops) fail("Loop count limit exceeded");
        ++loop_count_;
        std::vector<RegexNode> body;
        for (size_t k = term_start; k < items.size(); ++k) body.push_back(std::move(items[k]));
        items.resize(term_start);
        items.push_back(ir::Loop{
            box(make_sequence(std::move(body))), Quantifier{min, max, greedy},
            GroupRange{static_cast<uint16_t>(groups_before), static_cast<uint16_t>(group_count_)}});
    }

    // Reads one term into `items`; `term_start` is where its quantifiable part
    // begins. Returns whether a quantifier may follow.
    bool parse_term(std::vector<RegexNode>& items, size_t& term_start) {
        const uint32_t c = cur_.peek();
        switch (c) {
            case '^':
            case '$':
                cur_.take();
                items.push_back(
                    ir::Anchor{static_cast<uint8_t>(c == '^' ? 0 : 1), flags_.multiline});
                return false;
            case '.':
                cur_.take();
                if (flags_.dot_all) {
                    items.push_back(ir::MatchAny{});
                } else {
                    items.push_back(ir::MatchAnyExceptLineTerminator{});
                }
                return true;
            case '(':
                return parse_group(items);
            case '[':
                cur_.take();
                items.push_back(parse_class());
                return true;
            case '\\':
                cur_.take();
                return parse_atom_escape(items, term_start);
            case '*':
            case '+':
            case '?':
                fail("Invalid atom character");
            case ']':
            case '}':
                if (flags_.unicode) fail("Invalid atom character");
                break;
            case '{':
                if (flags_.unicode) fail("Invalid atom character");
                if (try_parse_braced_quantifier()) fail("Invalid braced quantifier");
                break;
            default:
                break;
        }
        cur_.take();
        items.push_back(char_node(c));
        return true;
    }

    void require_close() {
        if (cur_.peek() != ')') fail("Unbalanced parenthesis");
        cur_.take();
    }

    bool parse_group(std::vector<RegexNode>& items) {
        const bool lookahead = cur_.peek(1) == '?' && (cur_.peek(2) == '=' || cur_.peek(2) == '!');
        const bool lookbehind = cur_.peek(1) == '?' && cur_.peek(2) == '<' &&
                                (cur_.peek(3) == '=' || cur_.peek(3) == '!');
        if (lookahead || lookbehind) {
            const bool negate = cur_.peek(lookahead ? 2 : 3) == '!';
            cur_.pos += lookahead ? 3 : 4;
            if (lookbehind) lookbehind_ = true;
            const uint32_t start_group = group_count_;
            RegexNode contents = parse_disjunction();
            require_close();
            items.push_back(
                ir::Lookaround{box(std::move(contents)), static_cast<uint16_t>(start_group),
                               static_cast<uint16_t>(group_count_), negate, lookbehind});
            return lookahead && !flags_.unicode;
        }
        if (cur_.try_consume("(?:")) {
            RegexNode contents = parse_disjunction();
            require_close();
            items.push_back(std::move(contents));
            return true;
        }
        if (cur_.peek(1) == '?' && cur_.peek(2) != '<' && cur_.peek(2) != kEnd) {
            cur_.pos += 2;
            parse_modifier_group(items);
            return true;
        }
        cur_.take();  // (
        if (group_count_ >= kMaxGroups) fail("Capture group count limit exceeded");
        const auto index = static_cast<uint16_t>(group_count_++);
        std::optional<std::string> name;
        if (cur_.peek() == '?') {
            cur_.take();
            name = parse_group_name(cur_);
            if (!name) fail("Invalid token at named capture group identifier");
        }
        RegexNode contents = parse_disjunction();
        require_close();
        items.push_back(ir::CaptureGroup{box(std::move(contents)), std::move(name), index});
        return true;
    }

    void parse_modifier_group(std::vector<RegexNode>& items) {
        bool seen[3] = {false, false, false};
        bool value[3] = {false, false, false};
        bool minus = false;
        bool any_letter = false;
        for (;;) {
            const uint32_t c = cur_.take();
            if (c == ':') {
                if (!any_letter) fail("Invalid group modifier");
                break;
            }
            if (c == '-') {
                if (minus) fail("Invalid group modifier");
                minus = true;
                continue;
            }
            const int k = c == 'i' ? 0 : c == 'm' ? 1 : c == 's' ? 2 : -1;
            if (k < 0 || seen[k]) fail("Invalid group modifier");
            seen[k] = true;
            value[k] = !minus;
            any_letter = true;
        }
        const RegexFlags saved = flags_;
        if (seen[0]) flags_.icase = value[0];
        if (seen[1]) flags_.multiline = value[1];
        if (seen[2]) flags_.dot_all = value[2];
        RegexNode contents;
        try {
            contents = parse_disjunction();
        } catch (...) {
            flags_ = saved;
            throw;
        }
        flags_ = saved;
        require_close();
        items.push_back(std::move(contents));
    }

    bool parse_atom_escape(std::vector<RegexNode>& items, size_t& term_start) {
        const uint32_t e = cur_.peek();
        if (e == kEnd) fail("Incomplete escape");
        switch (e) {
            case 'b':
            case 'B':
                cur_.take();
                items.push_back(ir::WordBoundary{e == 'B', flags_.icase && flags_.unicode});
                return false;
            case 'd':
            case 'D':
            case 's':
            case 'S':
            case 'w':
            case 'W': {
                cur_.take();
                items.push_back(class_escape_node(escape_kind(e), e >= 'a', unicode_icase()));
                return true;
            }
            case 'p':
            case 'P':
                if (flags_.unicode || flags_.unicode_sets) {
                    cur_.take();
                    items.push_back(property_escape_node(e == 'P'));
                    return true;
                }
                break;
            case 'k':
                cur_.take();
                items.push_back(named_backreference());
                return true;
            case 'c':
                if (!flags_.unicode) {
                    cur_.take();
                    if (is_ascii_letter(cur_.peek())) {
                        items.push_back(char_node(cur_.take() & 0x1F));
                    } else {
                        items.push_back(char_node('\\'));
                        term_start = items.size();
                        items.push_back(char_node('c'));
                    }
                    return true;
                }
                break;
            default:
                if (e >= '1' && e <= '9') {
                    const size_t digits_at = cur_.pos;
                    const uint32_t number = *parse_decimal();
                    if (number <= total_groups_) {
                        items.push_back(ir::BackRef{number, flags_.icase});
                        return true;
                    }
                    if (flags_.unicode) fail("Invalid character escape");
                    cur_.pos = digits_at;
                }
                break;
        }
        items.push_back(char_node(parse_character_escape()));
        return true;
    }

    static ClassEscapeKind escape_kind(uint32_t e) {
        switch (e | 0x20) {
            case 'd':
                return ClassEscapeKind::Digit;
            case 's':
                return ClassEscapeKind::Space;
            default:
                return ClassEscapeKind::Word;
        }
    }

    RegexNode named_backreference() {
        if (!flags_.unicode && names_.empty()) return char_node('k');
        std::optional<std::string> name = parse_group_name(cur_);
        if (!name) fail("Invalid named backreference syntax");
        auto it = names_.find(*name);
        if (it == names_.end()) fail("Backreference to invalid named capture group: " + *name);
        if (it->second.empty()) regex_unreachable("Should not have empty indices for group name");
        // Groups sharing a name lie in different alternatives, so at most one of
        // them is set when the reference is reached. A backreference to an unset
        // group matches the empty string, so one after the other they match
        // exactly the group that is set. (Offered as alternatives, the first
        // unset group would match empty before the set one was ever tried.)
        std::vector<RegexNode> refs;
        for (uint32_t index : it->second) refs.push_back(ir::BackRef{index + 1, flags_.icase});
        return make_sequence(std::move(refs));
    }

    // The escape character is next (after a consumed backslash).
    uint32_t parse_character_escape() {
        const uint32_t e = cur_.take();
        if (e == kEnd) regex_fatal("Should have a character");
        const bool u = flags_.unicode;
        switch (e) {
            case 'f':
                return 0x0C;
            case 'n':
                return 0x0A;
            case 'r':
                return 0x0D;
            case 't':
                return 0x09;
            case 'v':
                return 0x0B;
            case '0':
                if (u) {
                    if (is_digit(cur_.peek())) fail("Invalid character escape");
                    return 0;
                }
                if (is_octal(cur_.peek())) return legacy_octal(0);
                return 0;
            case 'c':
                if (is_ascii_letter(cur_.peek())) return cur_.take() & 0x1F;
                fail("Invalid character escape");
            case 'x': {
                const int h1 = hex_value(cur_.peek());
                const int h2 = hex_value(cur_.peek(1));
                if (h1 >= 0 && h2 >= 0) {
                    cur_.pos += 2;
                    return static_cast<uint32_t>(h1 * 16 + h2);
                }
                if (u) fail("Invalid character escape");
                return 'x';
            }
            case 'u': {
                std::optional<uint32_t> v = parse_unicode_escape(cur_, u);
                if (v) return *v;
                if (u) fail("Invalid unicode escape");
                return 'u';
            }
            default:
                break;
        }
        if (e >= '1' && e <= '7') {
            if (u) fail("Invalid character escape");
            return legacy_octal(e - '0');
        }
        if (e == '8' || e == '9') {
            if (u) fail("Invalid character escape");
            return e;
        }
        if (is_syntax_character(e)) return e;
        if (u) fail("Invalid character escape");
        return e;
    }

    uint32_t legacy_octal(uint32_t d1) {
        uint32_t v = d1;
        if (is_octal(cur_.peek())) {
            v = v * 8 + (cur_.take() - '0');
            if (d1 <= 3 && is_octal(cur_.peek())) v = v * 8 + (cur_.take() - '0');
        }
        return v;
    }

    // ---- Property escapes ----

    // After `\p` or `\P`.
    PropertyLookupResult parse_property_escape() {
        if (cur_.peek() != '{') fail("Invalid character at property escape start");
        cur_.take();
        std::string text;
        std::optional<PropertyLookupKind> kind;
        for (;;) {
            const uint32_t c = cur_.take();
            if (is_ascii_letter(c) || is_digit(c) || c == '_') {
                text.push_back(static_cast<char>(c));
            } else if (c == '=' && !kind) {
                if (text == "General_Category" || text == "gc") {
                    kind = PropertyLookupKind::GeneralCategory;
                } else if (text == "Script" || text == "sc") {
                    kind = PropertyLookupKind::Script;
                } else if (text == "Script_Extensions" || text == "scx") {
                    kind = PropertyLookupKind::ScriptExtensions;
                } else {
                    fail("Invalid property name");
                }
                text.clear();
            } else if (c == '}') {
                PropertyLookupResult r = lookup_unicode_property(
                    text, kind.value_or(PropertyLookupKind::LoneName), flags_.unicode_sets);
                if (!r.found()) fail("Invalid property name");
                return r;
            } else {
                fail("Invalid property name");
            }
        }
    }

    static CodePointSet ranges_of(const PropertyLookupResult& r) {
        std::vector<CodePointRange> ranges;
        ranges.reserve(r.ranges.count);
        for (uint32_t k = 0; k < r.ranges.count; ++k)
            ranges.push_back({r.ranges.ranges[k].first, r.ranges.ranges[k].last});
        return CodePointSet(std::move(ranges));
    }
    static ClassStrings strings_of(const PropertyLookupResult& r) {
        ClassStrings out;
        out.reserve(r.strings.count);
        for (uint32_t k = 0; k < r.strings.count; ++k) {
            const UnicodeString& s = r.strings.strings[k];
            out.emplace_back(s.code_points, s.code_points + s.length);
        }
        return out;
    }

    RegexNode property_escape_node(bool negated) {
        PropertyLookupResult r = parse_property_escape();
        if (r.form == PropertyLookupResult::Form::Strings) {
            if (negated) fail("Invalid character escape");
            ClassStrings strings = strings_of(r);
            order_longest_first(strings);
            return ir::StringSet{std::move(strings), flags_.icase};
        }
        CodePointSet set = ranges_of(r);
        if (!flags_.icase) return ir::Bracket{std::move(set), negated};
        // With the v flag the complement is taken after folding (of the whole
        // fold classes); without it, before.
        if (flags_.unicode_sets) return ir::Bracket{case_fold_closure(std::move(set)), negated};
        if (negated) set = set.inverted();
        return ir::Bracket{case_fold_closure(std::move(set)), false};
    }

    // ---- Classic classes ----

    RegexNode parse_class() {
        bool negated = false;
        if (cur_.peek() == '^') {
            cur_.take();
            negated = true;
        }
        if (flags_.unicode_sets) {
            bool may_contain_strings = false;
            ClassSet set = parse_class_set_expression(may_contain_strings);
            if (negated && may_contain_strings) fail("Negated character class may contain strings");
            return class_set_to_node(std::move(set), flags_.icase, negated);
        }
        CodePointSet set;
        const bool ui = unicode_icase();
        for (;;) {
            if (cur_.at_end()) fail("Unbalanced bracket");
            if (cur_.peek() == ']') {
                cur_.take();
                break;
            }
            std::optional<ClassAtom> a = parse_class_atom();
            if (cur_.peek() != '-') {
                add_class_atom(std::move(*a), set, ui);
                continue;
            }
            cur_.take();
            std::optional<ClassAtom> b = parse_class_atom();
            if (!b) {
                add_class_atom(std::move(*a), set, ui);
                set.add_range('-', '-');
                continue;
            }
            const uint32_t* first = std::get_if<uint32_t>(&*a);
            const uint32_t* last = std::get_if<uint32_t>(&*b);
            if (first && last) {
                if (*first > *last)
                    fail("Range values reversed, start char code is greater than end char code.");
                set.add_range(*first, *last);
                continue;
            }
            if (flags_.unicode) fail("Invalid character range");
            add_class_atom(std::move(*a), set, ui);
            set.add_range('-', '-');
            add_class_atom(std::move(*b), set, ui);
        }
        if (flags_.icase)
            set = flags_.unicode ? case_fold_closure(std::move(set))
                                 : canonical_closure(std::move(set));
        return ir::Bracket{std::move(set), negated};
    }

    // Nothing at `]` or the end of the pattern.
    std::optional<ClassAtom> parse_class_atom() {
        const uint32_t c = cur_.peek();
        if (c == ']' || c == kEnd) return std::nullopt;
        cur_.take();
        if (c != '\\') return ClassAtom(c);
        const uint32_t e = cur_.peek();
        if (e == kEnd) fail("Unterminated escape");
        switch (e) {
            case 'b':
                cur_.take();
                return ClassAtom(uint32_t{0x08});
            case '-':
                if (flags_.unicode) {
                    cur_.take();
                    return ClassAtom(uint32_t{'-'});
                }
                break;
            case 'd':
            case 'D':
            case 's':
            case 'S':
            case 'w':
            case 'W':
                cur_.take();
                return ClassAtom(ClassEscapeAtom{escape_kind(e), e >= 'a'});
            case 'p':
            case 'P':
                if (flags_.unicode) {
                    cur_.take();
                    PropertyLookupResult r = parse_property_escape();
                    if (r.form != PropertyLookupResult::Form::Ranges)
                        fail("Invalid property escape");
                    return ClassAtom(NegatableSet{ranges_of(r), e == 'P'});
                }
                break;
            case 'c':
                if (!flags_.unicode) {
                    const uint32_t next = cur_.peek(1);
                    if (is_ascii_letter(next) || is_digit(next) || next == '_') {
                        cur_.pos += 2;
                        return ClassAtom(next & 0x1F);
                    }
                    return ClassAtom(uint32_t{'\\'});
                }
                break;
            default:
                break;
        }
        return ClassAtom(parse_character_escape());
    }

    // ---- Class sets of the v flag ----

    // Each operand before it takes part in an operation: its one-character
    // strings join its code points, and with icase the code points are closed
    // under case folding and the strings folded, so that the operations see
    // whole fold classes.
    ClassSetOperand folded(ClassSetOperand&& operand) const {
        auto& v = operand.value;
        const bool strings = operand.may_contain_strings;
        if (auto* c = std::get_if<uint32_t>(&v)) {
            if (!flags_.icase) return std::move(operand);
            CodePointSet s;
            s.add_range(*c, *c);
            return ClassSetOperand{case_fold_closure(std::move(s)), strings};
        }
        if (auto* s = std::get_if<CodePointSet>(&v)) {
            if (!flags_.icase) return std::move(operand);
            return ClassSetOperand{case_fold_closure(std::move(*s)), strings};
        }
        ClassSet set;
        if (auto* cs = std::get_if<ClassSet>(&v)) {
            set = std::move(*cs);
        } else {
            set.strings = std::move(std::get<ClassStrings>(v));
        }
        absorb_single_strings(set);
        if (flags_.icase) {
            set.code_points = case_fold_closure(std::move(set.code_points));
            for (CodePointString& str : set.strings) {
                for (uint32_t& c : str) c = fold_unicode(c);
            }
        }
        return ClassSetOperand{std::move(set), strings};
    }

    ClassSetOperand range_operand(ClassSetOperand&& first) {
        cur_.take();  // -
        ClassSetOperand last = parse_class_set_operand();
        const uint32_t* a = std::get_if<uint32_t>(&first.value);
        const uint32_t* b = std::get_if<uint32_t>(&last.value);
        if (!a || !b || *a > *b) fail("Invalid class set range");
        CodePointSet range;
        range.add_range(*a, *b);
        return ClassSetOperand{std::move(range)};
    }

    // The contents of a class up to its `]`; `may_contain_strings` is set
    // from the operands as the language defines it for a union (any operand),
    // an intersection (every operand) and a subtraction (the first operand).
    ClassSet parse_class_set_expression(bool& may_contain_strings) {
        ClassSet set;
        may_contain_strings = false;
        if (cur_.at_end()) fail("Unbalanced class set bracket");
        if (cur_.peek() == ']') {
            cur_.take();
            return set;
        }
        ClassSetOperand first = parse_class_set_operand();
        const uint32_t c = cur_.peek();
        if (c == kEnd) fail("Unbalanced class set bracket");
        if (c == ']') {
            cur_.take();
            may_contain_strings = first.may_contain_strings;
            set.union_with(folded(std::move(first)));
            return set;
        }
        if (c == '&' && cur_.peek(1) == '&') {
            cur_.pos += 2;
            return operator_chain(std::move(first), '&', may_contain_strings);
        }
        if (c == '-' && cur_.peek(1) == '-') {
            cur_.pos += 2;
            return operator_chain(std::move(first), '-', may_contain_strings);
        }
        may_contain_strings = first.may_contain_strings;
        if (c == '-') {
            set.union_with(folded(range_operand(std::move(first))));
        } else {
            set.union_with(folded(std::move(first)));
        }
        for (;;) {
            if (cur_.at_end()) fail("Unbalanced class set bracket");
            if (cur_.peek() == ']') {
                cur_.take();
                return set;
            }
            ClassSetOperand operand = parse_class_set_operand();
            if (cur_.peek() == '-') operand = range_operand(std::move(operand));
            may_contain_strings = may_contain_strings || operand.may_contain_strings;
            set.union_with(folded(std::move(operand)));
        }
    }

    // An intersection (`&&`) or subtraction (`--`) chain after its first
    // operator.
    ClassSet operator_chain(ClassSetOperand&& first, char op, bool& may_contain_strings) {
        ClassSet set;
        may_contain_strings = first.may_contain_strings;
        set.union_with(folded(std::move(first)));
        for (;;) {
            // No third `&` right after the operator.
            if (op == '&' && cur_.peek() == '&')
                fail("Unexpected character in class set intersection");
            ClassSetOperand operand = folded(parse_class_set_operand());
            if (op == '&') {
                may_contain_strings = may_contain_strings && operand.may_contain_strings;
                set.intersect(std::move(operand));
            } else {
                set.subtract(std::move(operand));
            }
            const uint32_t c = cur_.peek();
            if (c == ']') {
                cur_.take();
                return set;
            }
            if (c == static_cast<uint32_t>(op)) {
                cur_.take();
                if (cur_.peek() != static_cast<uint32_t>(op)) fail("Unbalanced class set bracket");
                cur_.take();
                continue;
            }
            if (c == kEnd) fail("Unbalanced class set bracket");
            fail(op == '&' ? "Unexpected character in class set intersection"
                           : "Unexpected character in class set subtraction");
        }
    }

    ClassSetOperand parse_class_set_operand() {
        const uint32_t c = cur_.peek();
        if (c == kEnd) fail("Empty class set operand");
        if (c == '[') {
            enter_level();
            cur_.take();
            bool inner_negated = false;
            if (cur_.peek() == '^') {
                cur_.take();
                inner_negated = true;
            }
            bool inner_strings = false;
            ClassSet inner = parse_class_set_expression(inner_strings);
            --depth_;
            if (inner_negated) {
                if (inner_strings) fail("Negated character class may contain strings");
                return ClassSetOperand{
                    class_set_characters(std::move(inner), flags_.icase).inverted()};
            }
            return ClassSetOperand{std::move(inner), inner_strings};
        }
        if (c != '\\') return ClassSetOperand{parse_class_set_character()};
        cur_.take();
        const uint32_t e = cur_.peek();
        if (e == kEnd) fail("Incomplete class set escape");
        if (in_list(e, kEscapablePunctuators)) {
            cur_.take();
            return ClassSetOperand{e};
        }
        switch (e) {
            case 'b':
                cur_.take();
                return ClassSetOperand{uint32_t{0x08}};
            case 'd':
            case 'D':
            case 's':
            case 'S':
            case 'w':
            case 'W':
                cur_.take();
                return ClassSetOperand{
                    class_escape_set_signed(escape_kind(e), e >= 'a', unicode_icase())};
            case 'p':
            case 'P': {
                cur_.take();
                PropertyLookupResult r = parse_property_escape();
                if (r.form == PropertyLookupResult::Form::Strings) {
                    if (e == 'P') fail("Invalid character escape");
                    return ClassSetOperand{strings_of(r), true};
                }
                CodePointSet set = ranges_of(r);
                if (e == 'p') return ClassSetOperand{std::move(set)};
                // The complement of the folded set under icase.
                if (flags_.icase) set = case_fold_closure(std::move(set));
                return ClassSetOperand{set.inverted()};
            }
            case 'q': {
                cur_.take();
                ClassStrings strings = parse_string_disjunction();
                const bool long_strings =
                    std::any_of(strings.begin(), strings.end(),
                                [](const CodePointString& s) { return s.size() != 1; });
                return ClassSetOperand{std::move(strings), long_strings};
            }
            default:
                return ClassSetOperand{parse_character_escape()};
        }
    }

    ClassStrings parse_string_disjunction() {
        if (cur_.peek() != '{') fail("Invalid class set escape: expected {");
        cur_.take();
        ClassStrings strings;
        CodePointString current;
        for (;;) {
            const uint32_t c = cur_.peek();
            if (c == kEnd) fail("Unbalanced class set string disjunction");
            if (c == '|' || c == '}') {
                cur_.take();
                strings.push_back(std::move(current));
                current.clear();
                if (c == '}') return strings;
                continue;
            }
            current.push_back(parse_class_set_character());
        }
    }

    uint32_t parse_class_set_character() {
        const uint32_t c = cur_.peek();
        if (c == kEnd) fail("Incomplete class set character");
        if (in_list(c, kClassSetSyntax)) fail("Invalid class set character");
        if (in_list(c, kReservedPunctuators)) {
            cur_.take();
            if (cur_.peek() == c) fail("Invalid class set character");
            return c;
        }
        cur_.take();
        if (c != '\\') return c;
        const uint32_t e = cur_.peek();
        if (e == kEnd) fail("Incomplete class set escape");
        if (in_list(e, kEscapablePunctuators)) {
            cur_.take();
            return e;
        }
        if (e == 'b') {
            cur_.take();
            return 0x08;
        }
        return parse_character_escape();
    }

    Cursor cur_;
    RegexFlags flags_;
    GroupNameTable names_;
    uint32_t total_groups_;
    uint32_t loop_count_ = 0;
    uint32_t depth_ = 0;
    uint32_t group_count_ = 0;
    bool lookbehind_ = false;
};

void reverse_lookbehind_sequences(RegexNode& root) {
    walk_nodes(
        root,
        [](RegexNode& node, bool inside_lookbehind) {
            if (!inside_lookbehind) return;
            if (auto* seq = node.get_if<ir::Sequence>())
                std::reverse(seq->items.begin(), seq->items.end());
        },
        false);
}

}  // namespace

RegexFlags regex_flags_from_byte(uint8_t flag_byte) noexcept {
    RegexFlags flags;
    flags.icase = flag_byte & kFlagIgnoreCase;
    flags.multiline = flag_byte & kFlagMultiline;
    flags.dot_all = flag_byte & kFlagDotAll;
    flags.no_opt = false;
    flags.unicode = flag_byte & (kFlagUnicode | kFlagUnicodeSets);
    flags.unicode_sets = flag_byte & kFlagUnicodeSets;
    return flags;
}

uint32_t regexp_nesting_depth(const uint8_t* bytes, size_t length) noexcept {
    uint32_t depth = 0;
    uint32_t brackets = 0;
    uint32_t deepest = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\\') {
            deepest = std::max(deepest, depth);
            ++i;
        } else if (b == '(' && brackets == 0) {
            ++depth;
        } else if (b == ')' && brackets == 0) {
            if (depth > 0) --depth;
        } else if (b == '[') {
            ++brackets;
            ++depth;
        } else if (b == ']' && brackets != 0) {
            --brackets;
            if (depth > 0) --depth;
        }
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

std::expected<RegexIr, std::string> regex_parse_to_ir(std::string_view pattern, uint8_t flag_byte,
                                                      bool optimise) noexcept {
    if (regexp_nesting_depth(reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size()) >
        kMaxNestingDepth) {
        return std::unexpected("regular expression is nested too deeply");
    }
    const RegexFlags flags = regex_flags_from_byte(flag_byte);
    try {
        const std::vector<uint32_t> elements = decode_elements(pattern, !flags.unicode);
        PreScan scan = scan_capture_groups(elements, flags.unicode_sets);
        Parser parser(elements, flags, std::move(scan));
        RegexNode parsed = parser.parse_disjunction();
        if (!parser.at_end()) return std::unexpected("Unbalanced parenthesis");
        std::vector<RegexNode> items;
        items.push_back(std::move(parsed));
        items.push_back(ir::Goal{});
        RegexIr ir{make_sequence(std::move(items)), flags};
        if (parser.saw_lookbehind()) reverse_lookbehind_sequences(ir.root);
        if (optimise) optimize_ir(ir);
        return ir;
    } catch (ParseFailure& failure) {
        return std::unexpected(std::move(failure.text));
    }
}

std::expected<RegexProgram, std::string> regex_parse_pattern(const uint8_t* bytes, size_t length,
                                                             uint8_t flag_byte) noexcept {
    auto ir = regex_parse_to_ir(std::string_view(reinterpret_cast<const char*>(bytes), length),
                                flag_byte, true);
    if (!ir) return std::unexpected(std::move(ir.error()));
    return compile_regex_back_end(*ir);
}

}  // namespace korva::regex_engine
