// Disjunctions, alternatives, terms, assertions, quantifiers and groups, and
// what follows a backslash outside a class: references, class escapes,
// character escapes and group names.
#include "korva/js_regexp_syntax/parser.h"

#include "korva/js_regexp_syntax/identifier.h"
#include "korva/js_regexp_syntax/regexp_diagnostics.h"
#include "platform/utf8/utf8.h"

namespace korva::js_regexp_syntax {
namespace {

constexpr uint64_t kMaxSafeInteger = 9007199254740991ull;  // 2^53 - 1

bool is_syntax_character(uint32_t c) {
    switch (c) {
        case '^':
        case '$':
        case '\\':
        case '.':
        case '*':
        case '+':
        case '?':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
        case '|':
            return true;
        default:
            return false;
    }
}

bool is_decimal_digit(uint32_t c) {
    return c >= '0' && c <= '9';
}
bool is_octal_digit(uint32_t c) {
    return c >= '0' && c <= '7';
}
bool is_ascii_letter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int hex_digit(uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}
bool is_lead(uint32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_trail(uint32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

template <class T>
Parsed<T> none() {
    return std::optional<T>{};
}

// Reads exactly `count` hexadecimal digits; nothing consumed when fewer follow.
std::optional<uint32_t> read_hex_exact(PatternReader& r, uint32_t count) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < count; ++k) {
        int h = hex_digit(r.peek(k));
        if (h < 0) return std::nullopt;
        // `4A` becomes 4 * 16 + 10 = 74. The callers here ask for at most four digits, so the
        // value stays within 0xFFFF.
        v = v * 16 + static_cast<uint32_t>(h);
    }
    for (uint32_t k = 0; k < count; ++k) r.advance();
    return v;
}

// Opens one level of groups, lookarounds or nested classes.
std::expected<void, JsDiagnostic> enter(PatternParserState& s, uint32_t open_start) {
    if (s.depth >= kMaxNesting)
        return std::unexpected(
            regexp_diag::nesting_too_deep(s.span(open_start, s.reader.offset())));
    // The caller lowers the depth again once the body is parsed. On an error it stays raised,
    // which does no harm because the error ends the parse.
    ++s.depth;
    return {};
}

Parsed<Term> parse_assertion(PatternParserState& s);
Parsed<Term> parse_term(PatternParserState& s);

struct QuantifierBounds {
    uint64_t min;
    // Empty means that there is no upper bound.
    std::optional<uint64_t> max;
    bool greedy;
};

// Gives none with nothing consumed when no quantifier follows, including a brace that only looks
// like one. What that brace then means is up to the caller: a literal without the Unicode flags,
// the end of the term list with them.
Parsed<QuantifierBounds> parse_quantifier(PatternParserState& s) {
    PatternReader& r = s.reader;
    QuantifierBounds q{0, std::nullopt, true};
    if (r.eat('*')) {
        q = {0, std::nullopt, true};
    } else if (r.eat('+')) {
        q = {1, std::nullopt, true};
    } else if (r.eat('?')) {
        q = {0, 1, true};
    } else if (r.peek_is('{')) {
        const PatternReader::Mark before = r.mark();
        const uint32_t open = r.next_start();
        r.advance();
        KORVA_TRY(n, read_decimal_digits(s));
        // The lower bound is required, so `{,5}` is not a quantifier.
        if (!*n) {
            r.restore(before);
            return none<QuantifierBounds>();
        }
        if (r.eat('}')) {
            // `{3}` sets both bounds to 3, `{3,}` leaves the upper one empty and `{3,5}` sets
            // each.
            q = {**n, **n, true};
        } else if (r.peek_is(',') && r.peek_is('}', 1)) {
            r.advance();
            r.advance();
            q = {**n, std::nullopt, true};
        } else if (r.eat(',')) {
            KORVA_TRY(m, read_decimal_digits(s));
            // `{2,x` has already consumed four units at most, so the reader goes back to the brace
            // and the text can be read as literals.
            if (!*m || !r.eat('}')) {
                r.restore(before);
                return none<QuantifierBounds>();
            }
            q = {**n, **m, true};
        } else {
            r.restore(before);
            return none<QuantifierBounds>();
        }
        const Span braces = s.span(open, r.offset());
        if (q.max && *q.max < q.min)
            return std::unexpected(regexp_diag::quantifier_bounds_reversed(braces));
        // Bounds beyond 64 bits already failed in read_decimal_digits. This refuses those that fit
        // there but exceed the largest integer a JavaScript number holds exactly.
        if (q.min > kMaxSafeInteger || (q.max && *q.max > kMaxSafeInteger))
            return std::unexpected(regexp_diag::quantifier_bound_too_large(braces));
    } else {
        return none<QuantifierBounds>();
    }
    if (r.eat('?')) q.greedy = false;
    return q;
}

// Looks at the whole opening before consuming any of it, so `(?:` and `(?<name>` stay untouched
// for the group parsers. `length` is the number of units in the opening: 3 for `(?=`, 4 for
// `(?<=`.
Parsed<Term> parse_lookaround(PatternParserState& s) {
    PatternReader& r = s.reader;
    LookAroundKind kind;
    uint32_t length;
    if (!r.peek_is('(') || !r.peek_is('?', 1)) return none<Term>();
    if (r.peek_is('=', 2)) {
        kind = LookAroundKind::Lookahead, length = 3;
    } else if (r.peek_is('!', 2)) {
        kind = LookAroundKind::NegativeLookahead, length = 3;
    } else if (r.peek_is('<', 2) && r.peek_is('=', 3)) {
        kind = LookAroundKind::Lookbehind, length = 4;
    } else if (r.peek_is('<', 2) && r.peek_is('!', 3)) {
        kind = LookAroundKind::NegativeLookbehind, length = 4;
    } else {
        return none<Term>();
    }
    const uint32_t open = r.next_start();
    for (uint32_t k = 0; k < length; ++k) r.advance();
    KORVA_TRY(entered, enter(s, open));
    KORVA_TRY(body, parse_disjunction(s));
    --s.depth;
    if (!r.eat(')'))
        return std::unexpected(
            regexp_diag::construct_unterminated(s.span(open, r.offset()), "lookaround assertion"));
    auto node = std::make_unique<LookAroundAssertion>();
    node->span = s.span(open, r.offset());
    node->kind = kind;
    node->body = std::move(*body);
    return Term{std::move(node)};
}

Parsed<Term> parse_assertion(PatternParserState& s) {
    PatternReader& r = s.reader;
    const uint32_t start = r.next_start();
    if (r.eat('^')) return Term{BoundaryAssertion{s.span(start, r.offset()), BoundaryKind::Start}};
    if (r.eat('$')) return Term{BoundaryAssertion{s.span(start, r.offset()), BoundaryKind::End}};
    // Both units are checked before either is consumed, so that other escapes still reach
    // parse_atom_escape with their backslash.
    if (r.peek_is('\\') && (r.peek_is('b', 1) || r.peek_is('B', 1))) {
        const BoundaryKind kind =
            r.peek_is('b', 1) ? BoundaryKind::WordBoundary : BoundaryKind::NotWordBoundary;
        r.advance();
        r.advance();
        return Term{BoundaryAssertion{s.span(start, r.offset()), kind}};
    }
    return parse_lookaround(s);
}

// Reads `(...)` and `(?<name>...)`. It relies on parse_assertion having run before: a lookbehind
// `(?<=` would otherwise fail here as a malformed name.
Parsed<Term> parse_capturing_group(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (!r.peek_is('(')) return none<Term>();
    const PatternReader::Mark before = r.mark();
    const uint32_t open = r.next_start();
    r.advance();
    std::optional<std::string_view> name;
    if (r.eat('?')) {
        KORVA_TRY(parsed, parse_group_name(s));
        // No `<` follows the `(?`, so this is another kind of group. The reader goes back to the
        // parenthesis for parse_ignore_group.
        if (!*parsed) {
            r.restore(before);
            return none<Term>();
        }
        name = (*parsed)->written;
    }
    KORVA_TRY(entered, enter(s, open));
    KORVA_TRY(body, parse_disjunction(s));
    --s.depth;
    if (!r.eat(')'))
        return std::unexpected(
            regexp_diag::construct_unterminated(s.span(open, r.offset()), "capturing group"));
    auto node = std::make_unique<CapturingGroup>();
    node->span = s.span(open, r.offset());
    node->name = name;
    node->body = std::move(*body);
    return Term{std::move(node)};
}

// Gives each modifier its own bit, so that a set fits in one byte. Zero means no modifier and ends
// the loop in parse_ignore_group.
uint8_t modifier_bit(uint32_t c) {
    switch (c) {
        case 'i':
            return 1;
        case 'm':
            return 2;
        case 's':
            return 4;
        default:
            return 0;
    }
}

// The last of the parenthesis forms to be tried. Once `(?` is seen there is no way back: whatever
// follows must be a colon or a list of modifiers, or it is an error.
Parsed<Term> parse_ignore_group(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (!r.peek_is('(') || !r.peek_is('?', 1)) return none<Term>();
    const uint32_t open = r.next_start();
    r.advance();
    r.advance();
    std::optional<Modifiers> modifiers;
    if (!r.eat(':')) {
        const uint32_t first = r.next_start();
        uint8_t on = 0, off = 0;
        bool duplicated = false;
        auto letters = [&](uint8_t& bits) {
            while (uint8_t bit = modifier_bit(r.peek())) {
                // Finds a repeat on one side only, as in `(?ii:`. A letter on both sides, as in
                // `(?i-i:`, is caught further down by `on & off`.
                if (bits & bit) duplicated = true;
                bits |= bit;
                r.advance();
            }
        };
        letters(on);
        if (r.eat('-')) letters(off);
        if (!r.peek_is(':')) {
            // Keeps the span from ending before it starts when no modifier was read.
            const uint32_t last = r.offset() > first ? r.offset() : first;
            return std::unexpected(regexp_diag::modifiers_unknown(s.span(first, last)));
        }
        const Span span = s.span(first, r.offset());
        if (duplicated) return std::unexpected(regexp_diag::modifier_repeated(span));
        // `(?-:` is refused, while `(?i-:` passes with only the `i` bit set.
        if (on == 0 && off == 0) return std::unexpected(regexp_diag::modifiers_empty(span));
        if (on & off) return std::unexpected(regexp_diag::modifiers_conflicting(span));
        modifiers = Modifiers{span, on, off};
        r.advance();  // the colon
    }
    KORVA_TRY(entered, enter(s, open));
    KORVA_TRY(body, parse_disjunction(s));
    --s.depth;
    if (!r.eat(')'))
        return std::unexpected(
            regexp_diag::construct_unterminated(s.span(open, r.offset()), "ignore group"));
    auto node = std::make_unique<IgnoreGroup>();
    node->span = s.span(open, r.offset());
    node->modifiers = modifiers;
    node->body = std::move(*body);
    return Term{std::move(node)};
}

// `(`-forms and classes, shared by both modes' atoms.
Parsed<Term> parse_bracketed_atom(PatternParserState& s) {
    KORVA_TRY(cls, parse_character_class(s));
    if (*cls) return Term{std::make_unique<CharacterClass>(std::move(**cls))};
    // Has to come before parse_ignore_group, which would report the `<` of `(?<n>a)` as an unknown
    // modifier.
    KORVA_TRY(group, parse_capturing_group(s));
    if (*group) return std::move(*group);
    return parse_ignore_group(s);
}

// Wraps the atom in a Quantifier if one follows, else hands it back as it is. The start is passed
// in so that the span covers the atom too: in `ab{2}` it runs from 1 to 5.
Parsed<Term> quantified(PatternParserState& s, uint32_t term_start, Term atom) {
    KORVA_TRY(q, parse_quantifier(s));
    if (!*q) return Parsed<Term>(std::move(atom));
    auto node = std::make_unique<Quantifier>();
    node->span = s.span(term_start, s.reader.offset());
    node->min = (*q)->min;
    node->max = (*q)->max;
    node->greedy = (*q)->greedy;
    node->body = std::move(atom);
    return Term{std::move(node)};
}

// The strict grammar. An assertion is returned without looking for a quantifier, so in `^*` the
// star is met by the next call and reported as having no atom.
Parsed<Term> parse_term_unicode(PatternParserState& s) {
    PatternReader& r = s.reader;
    const uint32_t start = r.next_start();
    KORVA_TRY(assertion, parse_assertion(s));
    if (*assertion) return std::move(*assertion);

    std::optional<Term> atom;
    const uint32_t c = r.peek();
    // Syntax characters are not literals in this mode, so a stray `]` or `}` starts no term and is
    // left for the caller to reject.
    if (!r.at_end() && !is_syntax_character(c)) {
        r.advance();
        atom = Term{Character{s.span(start, r.offset()), c, CharacterForm::Literal}};
    } else if (r.eat('.')) {
        atom = Term{Dot{s.span(start, r.offset())}};
    } else if (r.eat('\\')) {
        KORVA_TRY(escape, parse_atom_escape(s, start));
        // An escape that is none leaves its backslash consumed, so that the
        // pattern is not consumed whole; a backslash that ends the pattern must
        // not slip through that way.
        if (!*escape && r.at_end())
            return std::unexpected(
                regexp_diag::pattern_not_consumed(s.span(r.offset(), r.offset())));
        atom = std::move(*escape);
    } else {
        KORVA_TRY(bracketed, parse_bracketed_atom(s));
        atom = std::move(*bracketed);
    }
    if (atom) return quantified(s, start, std::move(*atom));
    // Nothing here can start a term. That is normal before `|`, `)` or the end, but a quantifier
    // in this place, as in `a|*`, has nothing to repeat.
    KORVA_TRY(lone, parse_quantifier(s));
    if (*lone)
        return std::unexpected(
            regexp_diag::quantifier_without_atom(s.span(start, r.offset()), "Atom"));
    return none<Term>();
}

// The looser grammar used without the Unicode flags: lookaheads may be quantified, a lone `\c` is
// text, and brackets or braces that open nothing are literals.
Parsed<Term> parse_term_legacy(PatternParserState& s) {
    PatternReader& r = s.reader;
    const uint32_t start = r.next_start();
    KORVA_TRY(assertion, parse_assertion(s));
    if (*assertion) {
        const TermKind kind = assertion->value().kind();
        if (kind == TermKind::LookAroundAssertion) {
            const auto& look =
                std::get<std::unique_ptr<LookAroundAssertion>>(assertion->value().node);
            // `(?=a)*` is accepted in this mode. Lookbehinds and the boundary assertions take no
            // quantifier.
            if (look->kind == LookAroundKind::Lookahead ||
                look->kind == LookAroundKind::NegativeLookahead)
                return quantified(s, start, std::move(**assertion));
        }
        return std::move(*assertion);
    }

    std::optional<Term> atom;
    if (r.eat('.')) {
        atom = Term{Dot{s.span(start, r.offset())}};
    } else if (r.eat('\\')) {
        KORVA_TRY(escape, parse_atom_escape(s, start));
        if (*escape) {
            atom = std::move(*escape);
        } else if (r.peek_is('c')) {
            // Only the backslash becomes a literal and the `c` is left for the next term, so `\c1`
            // reads as three characters: a backslash, `c` and `1`.
            atom = Term{Character{s.span(start, r.offset()), '\\', CharacterForm::Literal}};
        } else {
            // A backslash that ends the pattern gets here; one before an ordinary letter has
            // already become an identity escape.
            return std::unexpected(
                regexp_diag::escape_not_extended_atom(s.span(start, r.offset())));
        }
    } else {
        KORVA_TRY(bracketed, parse_bracketed_atom(s));
        if (*bracketed) {
            atom = std::move(*bracketed);
        } else {
            // Tried before the literals, because `{` is a literal in this mode: `{2}` with nothing
            // before it is an error, while `{a` is plain text.
            KORVA_TRY(stray, parse_quantifier(s));
            if (*stray)
                return std::unexpected(
                    regexp_diag::quantifier_without_atom_braced(s.span(start, r.offset())));
            const uint32_t c = r.peek();
            // The listed characters leave `atom` empty and so end the alternative. `]`, `{` and
            // `}` are not among them and become literals, so `a]` is a valid pattern.
            switch (c) {
                case '^':
                case '$':
                case '\\':
                case '.':
                case '*':
                case '+':
                case '?':
                case '(':
                case ')':
                case '[':
                case '|':
                    break;
                default:
                    if (!r.at_end()) {
                        r.advance();
                        atom =
                            Term{Character{s.span(start, r.offset()), c, CharacterForm::Literal}};
                    }
            }
        }
    }
    if (atom) return quantified(s, start, std::move(*atom));
    KORVA_TRY(lone, parse_quantifier(s));
    if (*lone)
        return std::unexpected(
            regexp_diag::quantifier_without_atom(s.span(start, r.offset()), "ExtendedAtom"));
    return none<Term>();
}

Parsed<Term> parse_term(PatternParserState& s) {
    return s.unicode_mode ? parse_term_unicode(s) : parse_term_legacy(s);
}

}  // namespace

// Builds the error for a parse that count_node() has ended, with an empty span at the current
// position.
std::unexpected<JsDiagnostic> stopped(const PatternParserState& s) {
    const uint32_t at = s.reader.offset();
    return std::unexpected(regexp_diag::check_stopped(s.span(at, at)));
}

// Splits at each `|` and fills each alternative with terms until parse_term finds none. The result
// has at least one alternative, and `a|` has two, the second empty. It does not check why the
// terms ended: the caller must look for its `)` or for the end of the pattern, and groups must
// raise the depth before they call.
std::expected<Disjunction, JsDiagnostic> parse_disjunction(PatternParserState& s) {
    PatternReader& r = s.reader;
    Disjunction d;
    const uint32_t start = r.offset();
    for (;;) {
        Alternative alt;
        const uint32_t alt_start = r.offset();
        for (;;) {
            KORVA_TRY(term, parse_term(s));
            if (!*term) break;
            if (s.count_node()) return stopped(s);
            // Most alternatives hold a few terms: one allocation for them.
            if (alt.terms.empty()) alt.terms.reserve(8);
            alt.terms.push_back(std::move(**term));
        }
        alt.span = s.span(alt_start, r.offset());
        d.alternatives.push_back(std::move(alt));
        if (!r.eat('|')) break;
    }
    d.span = s.span(start, r.offset());
    return d;
}

// Gives none, with nothing consumed, when no digit follows. Leading zeros are accepted and do not
// change the value.
Parsed<uint64_t> read_decimal_digits(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (!is_decimal_digit(r.peek())) return none<uint64_t>();
    const uint32_t first = r.next_start();
    uint64_t value = 0;
    while (is_decimal_digit(r.peek())) {
        const uint64_t digit = r.peek() - '0';
        r.advance();
        // Both steps can overflow on their own: 18446744073709551615 still fits, but with a last
        // digit of 6 the multiplication passes and the addition fails.
        if (__builtin_mul_overflow(value, uint64_t{10}, &value) ||
            __builtin_add_overflow(value, digit, &value))
            return std::unexpected(
                regexp_diag::digits_overflow(s.span(first, r.offset()), "decimal"));
    }
    return value;
}

// Expects the backslash to be consumed already and takes its offset only for the span. Nothing is
// consumed unless a letter matches, so class and atom parsers can go on to the next kind of
// escape.
std::optional<CharacterClassEscape> parse_class_escape_kind(PatternParserState& s,
                                                            uint32_t backslash) {
    PatternReader& r = s.reader;
    ClassEscapeKind kind;
    switch (r.peek()) {
        case 'd':
            kind = ClassEscapeKind::Digit;
            break;
        case 'D':
            kind = ClassEscapeKind::NotDigit;
            break;
        case 's':
            kind = ClassEscapeKind::Space;
            break;
        case 'S':
            kind = ClassEscapeKind::NotSpace;
            break;
        case 'w':
            kind = ClassEscapeKind::Word;
            break;
        case 'W':
            kind = ClassEscapeKind::NotWord;
            break;
        default:
            return std::nullopt;
    }
    r.advance();
    return CharacterClassEscape{s.span(backslash, r.offset()), kind};
}

// Tries the kinds of escape in turn after a consumed backslash. The order matters: without the
// Unicode flags parse_character_escape accepts nearly any character, so references and classes
// have to be recognised before it.
Parsed<Term> parse_atom_escape(PatternParserState& s, uint32_t backslash) {
    PatternReader& r = s.reader;
    const PatternReader::Mark after_backslash = r.mark();
    // A decimal escape starts with a non-zero digit; `\0` followed by digits
    // is a character escape (legacy octal, or an error with the Unicode flags).
    KORVA_TRY(number, r.peek_is('0') ? Parsed<uint64_t>(std::optional<uint64_t>{})
                                     : read_decimal_digits(s));
    if (*number && **number != 0) {
        const uint64_t n = **number;
        if (s.unicode_mode) {
            // capture_count covers the whole pattern, so a reference may precede its group. In
            // this mode a number above it is an error.
            if (n > s.capture_count)
                return std::unexpected(regexp_diag::backreference_index_invalid(
                    s.span(backslash, r.offset()), s.capture_count));
            return Term{IndexedReference{s.span(backslash, r.offset()), static_cast<uint32_t>(n)}};
        }
        // With one group, `\12` is no reference here. The digits are read again below as an octal
        // escape with the value 1 * 8 + 2 = 10.
        if (n <= s.capture_count)
            return Term{IndexedReference{s.span(backslash, r.offset()), static_cast<uint32_t>(n)}};
    }
    r.restore(after_backslash);

    if (auto escape = parse_class_escape_kind(s, backslash)) return Term{*escape};

    KORVA_TRY(property, parse_property_escape(s, backslash));
    if (*property) return Term{std::make_unique<UnicodePropertyEscape>(std::move(**property))};

    KORVA_TRY(character, parse_character_escape(s, backslash));
    if (*character) return Term{**character};

    // When named_capture_groups is false, `\k` never gets this far, as parse_character_escape has
    // returned it as a plain `k`.
    if (s.named_capture_groups && r.eat('k')) {
        KORVA_TRY(name, parse_group_name(s));
        if (!*name)
            return std::unexpected(
                regexp_diag::group_specifier_missing(s.span(backslash, r.offset())));
        if (!s.find_group((*name)->decoded)) {
            std::vector<std::string_view> names;
            names.reserve(s.group_names.size());
            for (const GroupName& g : s.group_names) names.push_back(g.written);
            return std::unexpected(
                regexp_diag::backreference_name_invalid(s.span(backslash, r.offset()), names));
        }
        return Term{NamedReference{s.span(backslash, r.offset()), (*name)->written}};
    }
    return none<Term>();
}

// Shared by atoms, classes and class sets, all of which consume the backslash first. When it gives
// none the reader is still just after that backslash, and the callers rely on this to try other
// forms.
Parsed<Character> parse_character_escape(PatternParserState& s, uint32_t backslash) {
    PatternReader& r = s.reader;
    // The span ends at the current offset, so the escape has to be consumed before this is called.
    auto make = [&](uint32_t value, CharacterForm form) {
        return Parsed<Character>(Character{s.span(backslash, r.offset()), value, form});
    };
    const uint32_t c = r.peek();
    switch (c) {
        case 'f':
            r.advance();
            return make(12, CharacterForm::ControlEscape);
        case 'n':
            r.advance();
            return make(10, CharacterForm::ControlEscape);
        case 'r':
            r.advance();
            return make(13, CharacterForm::ControlEscape);
        case 't':
            r.advance();
            return make(9, CharacterForm::ControlEscape);
        case 'v':
            r.advance();
            return make(11, CharacterForm::ControlEscape);
        default:
            break;
    }
    // `\0` is NUL only when no digit follows. `\01` goes on to the octal branch, or gives none
    // with the Unicode flags.
    if (c == '0' && !is_decimal_digit(r.peek(1))) {
        r.advance();
        return make(0, CharacterForm::NulEscape);
    }
    if (c == 'c' && is_ascii_letter(r.peek(1))) {
        const uint32_t letter = r.peek(1);
        r.advance();
        r.advance();
        // The low five bits make the case irrelevant: `M` (77) and `m` (109) both give 13.
        return make(letter & 31, CharacterForm::ControlLetterEscape);
    }
    if (c == 'x') {
        const PatternReader::Mark before = r.mark();
        r.advance();
        if (auto v = read_hex_exact(r, 2)) return make(*v, CharacterForm::HexEscape);
        // Without two hex digits `\x` is no hex escape. The reader returns to the `x`, which is
        // then a plain `x` without the Unicode flags and none with them.
        r.restore(before);
    }
    KORVA_TRY(unicode, parse_unicode_escape(s, s.unicode_mode));
    if (*unicode) return make(**unicode, CharacterForm::UnicodeEscape);

    // With the Unicode flags only syntax characters and `/` may be escaped to stand for
    // themselves, so `\a` gives none.
    if (s.unicode_mode) {
        if (c == '/' || (is_syntax_character(c))) {
            r.advance();
            return make(c, CharacterForm::IdentityEscape);
        }
        return none<Character>();
    }
    if (is_octal_digit(c)) {
        // In `\08` only the zero belongs to the escape, and the `8` is left as the next character.
        if (c == '0' && (r.peek(1) == '8' || r.peek(1) == '9')) {
            r.advance();
            return make(0, CharacterForm::LegacyOctal1);
        }
        uint32_t value = c - '0';
        r.advance();
        uint32_t digits = 1;
        if (is_octal_digit(r.peek())) {
            value = value * 8 + (r.peek() - '0');
            r.advance();
            ++digits;
            // A third digit is taken only after a first digit of 0 to 3, which keeps the value
            // within a byte: `\377` is 255, while `\400` is `\40`, or 32, followed by a literal
            // `0`.
            if (c <= '3' && is_octal_digit(r.peek())) {
                value = value * 8 + (r.peek() - '0');
                r.advance();
                ++digits;
            }
        }
        const CharacterForm form = digits == 1   ? CharacterForm::LegacyOctal1
                                   : digits == 2 ? CharacterForm::LegacyOctal2
                                                 : CharacterForm::LegacyOctal3;
        return make(value, form);
    }
    // These cannot stand for themselves. The callers deal with them: a final backslash is an
    // error, `\c` falls back to a literal backslash, and `\k` must name a group.
    if (r.at_end() || c == 'c' || (c == 'k' && s.named_capture_groups)) return none<Character>();
    r.advance();
    return make(c, CharacterForm::IdentityEscape);
}

Parsed<uint32_t> parse_unicode_escape(PatternParserState& s, bool strict) {
    PatternReader& r = s.reader;
    if (!r.peek_is('u')) return none<uint32_t>();
    const PatternReader::Mark before = r.mark();
    const uint32_t u_start = r.next_start();
    r.advance();
    if (!strict) {
        if (auto v = read_hex_exact(r, 4)) return *v;
        r.restore(before);
        return none<uint32_t>();
    }
    if (auto lead = read_hex_exact(r, 4)) {
        if (is_lead(*lead) && r.peek_is('\\') && r.peek_is('u', 1)) {
            const PatternReader::Mark after_lead = r.mark();
            r.advance();
            r.advance();
            if (auto trail = read_hex_exact(r, 4); trail && is_trail(*trail))
                return ((*lead - 0xD800) << 10) + (*trail - 0xDC00) + 0x10000;
            r.restore(after_lead);
        }
        return *lead;
    }
    if (r.peek_is('{') && hex_digit(r.peek(1)) >= 0) {
        const uint32_t brace = r.next_start();
        r.advance();
        uint32_t value = 0;
        while (hex_digit(r.peek()) >= 0) {
            if (value > 0xFFFFFFF)
                return std::unexpected(
                    regexp_diag::digits_overflow(s.span(brace, r.offset()), "hex"));
            value = value * 16 + static_cast<uint32_t>(hex_digit(r.peek()));
            r.advance();
        }
        if (r.eat('}') && value <= 0x10FFFF) return value;
    }
    // Without the Unicode flags a failed strict read gives none instead, and parse_group_name
    // turns that into its own error.
    if (s.unicode_mode)
        return std::unexpected(regexp_diag::unicode_escape_invalid(s.span(u_start, u_start + 1)));
    r.restore(before);
    return none<uint32_t>();
}

// Reads `<name>` for group openings and for `\k`, and returns the name both as written and decoded
// to UTF-8. None means only that no `<` follows; after the `<` every failure is an error.
Parsed<ParsedGroupName> parse_group_name(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (!r.peek_is('<')) return none<ParsedGroupName>();
    const uint32_t open = r.next_start();
    r.advance();
    const uint32_t name_start = r.offset();
    std::string decoded;
    bool first = true;
    for (;;) {
        // Reads `first` by reference, so the start rule holds for the first character and the part
        // rule after it: `<a1>` is a name and `<1a>` is not.
        auto allowed = [&](uint32_t cp) {
            return first ? is_group_name_start(cp) : is_group_name_part(cp);
        };
        const uint32_t c = r.peek();
        const uint32_t char_start = r.next_start();
        if (c == '\\') {
            r.advance();
            // The result is checked by hand so that a failed escape is reported with a span inside
            // this name, whatever error it came with.
            auto escape = parse_unicode_escape(s, true);
            const uint32_t from = first ? name_start : char_start;
            if (!escape || !*escape || !allowed(**escape))
                return std::unexpected(
                    regexp_diag::unicode_escape_invalid(s.span(from, r.offset())));
            platform::utf8::append(decoded, **escape);
        } else if (!s.unicode_mode && is_lead(c) && is_trail(r.peek(1))) {
            // Without the Unicode flags a character above 0xFFFF can arrive as two units. They
            // must be joined before the test, since neither half is a name character by itself.
            const uint32_t cp = ((c - 0xD800) << 10) + (r.peek(1) - 0xDC00) + 0x10000;
            r.advance();
            r.advance();
            if (!allowed(cp))
                return std::unexpected(
                    regexp_diag::surrogate_pair_invalid(s.span(char_start, r.offset())));
            platform::utf8::append(decoded, cp);
        } else if (!r.at_end() && allowed(c)) {
            r.advance();
            platform::utf8::append(decoded, c);
        } else {
            break;
        }
        first = false;
    }
    // Taken before the `>` is eaten, so that the written name does not include it.
    const uint32_t name_end = r.offset();
    // `first` is still true when no character was accepted, so the empty name `<>` fails the same
    // way as a missing `>`.
    if (first || !r.eat('>'))
        return std::unexpected(
            regexp_diag::construct_unterminated(s.span(open, r.offset()), "capturing group name"));
    return ParsedGroupName{r.slice(name_start, name_end), std::move(decoded)};
}

Span Term::span() const {
    return span_of_node(node);
}

}  // namespace korva::js_regexp_syntax
