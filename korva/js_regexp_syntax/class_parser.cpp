// Bracketed character classes: class ranges without the `v` flag, class set
// expressions (union, `&&` intersection, `--` subtraction, nested classes and
// `\q{...}` strings) with it.
#include "korva/js_regexp_syntax/parser.h"
#include "korva/js_regexp_syntax/regexp_diagnostics.h"

namespace korva::js_regexp_syntax {
namespace {

using Elements = std::vector<ClassElement>;

struct Contents {
    // parse_class_ranges leaves this default alone, so a class without the `v` flag is a union
    // too.
    ClassContentsKind kind = ClassContentsKind::Union;
    Elements elements;
};

template <class T>
Parsed<T> none() {
    return std::optional<T>{};
}

// Tells whether the contents count as matching strings, that is, something other than exactly one
// character. One such element is enough for a union, an intersection needs it of all its operands,
// and a subtraction asks only the first, since taking away adds nothing: `[\q{ab}--\q{ab}]` still
// answers true.
bool contents_strings(const Contents& c) {
    // Must come first: the intersection loop would answer true for an empty list, and front()
    // needs an element.
    if (c.elements.empty()) return false;
    switch (c.kind) {
        case ClassContentsKind::Union:
            for (const ClassElement& e : c.elements)
                if (e.strings()) return true;
            return false;
        case ClassContentsKind::Intersection:
            for (const ClassElement& e : c.elements)
                if (!e.strings()) return false;
            return true;
        case ClassContentsKind::Subtraction:
            return c.elements.front().strings();
    }
    return false;
}

// ---------------------------------------------------------------- no `v`

Parsed<ClassElement> parse_class_atom(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (r.at_end() || r.peek_is(']')) return none<ClassElement>();
    const uint32_t start = r.next_start();
    const uint32_t c = r.peek();
    // A dash comes back as a literal as well, which is how `[-a]` gets its leading dash.
    if (c != '\\') {
        r.advance();
        return ClassElement{Character{s.span(start, r.offset()), c, CharacterForm::Literal}};
    }
    r.advance();
    if (r.peek_is('c')) {
        // \cX with a letter everywhere; without the Unicode flags also with a
        // digit or `_`, and otherwise the backslash stands for itself.
        const uint32_t next = r.peek(1);
        // Setting bit 0x20 folds upper case into lower case: `J` is 0x4A and becomes 0x6A, `j`.
        const bool letter = (next | 0x20) >= 'a' && (next | 0x20) <= 'z';
        if (letter || (!s.unicode_mode && ((next >= '0' && next <= '9') || next == '_'))) {
            r.advance();
            r.advance();
            // The low five bits give the control code: `J` (0x4A) gives 10, `1` (0x31) gives 17
            // and `_` (0x5F) gives 31.
            return ClassElement{Character{s.span(start, r.offset()), next & 31,
                                          CharacterForm::ControlLetterEscape}};
        }
        // Only the backslash has been consumed, so the `c` is read as the next atom: `[\c]` holds
        // a backslash and a `c`.
        if (!s.unicode_mode)
            return ClassElement{Character{s.span(start, r.offset()), '\\', CharacterForm::Literal}};
        r.advance();
        return std::unexpected(regexp_diag::class_escape_invalid(s.span(start, r.offset())));
    }
    // Inside a class `\b` is the backspace character. It has to be taken before
    // parse_character_escape, which without the Unicode flags would read it as a plain `b`.
    if (r.eat('b'))
        return ClassElement{Character{s.span(start, r.offset()), 8, CharacterForm::ControlEscape}};
    // Without the Unicode flags `\-` needs no case here, as parse_character_escape reads it as an
    // identity escape.
    if (s.unicode_mode && r.eat('-'))
        return ClassElement{
            Character{s.span(start, r.offset()), '-', CharacterForm::ControlEscape}};
    if (auto escape = parse_class_escape_kind(s, start)) return ClassElement{*escape};
    KORVA_TRY(property, parse_property_escape(s, start));
    if (*property) return ClassElement{std::move(**property)};
    KORVA_TRY(character, parse_character_escape(s, start));
    if (*character) return ClassElement{**character};
    return std::unexpected(regexp_diag::class_escape_invalid(s.span(start, r.offset())));
}

// Reads an atom, and if a dash follows, a second atom to close the range. It stops before the `]`
// or at the end of the pattern and leaves it to the caller to tell the two apart.
std::expected<Contents, JsDiagnostic> parse_class_ranges(PatternParserState& s) {
    PatternReader& r = s.reader;
    Contents out;
    for (;;) {
        KORVA_TRY(a, parse_class_atom(s));
        if (!*a) break;
        if (s.count_node()) return stopped(s);
        if (!r.peek_is('-')) {
            out.elements.push_back(std::move(**a));
            continue;
        }
        const uint32_t dash_start = r.next_start();
        r.advance();
        const Character dash{s.span(dash_start, r.offset()), '-', CharacterForm::Literal};
        KORVA_TRY(b, parse_class_atom(s));
        // A dash with nothing after it is a plain member: `[a-]` holds `a` and `-`.
        if (!*b) {
            out.elements.push_back(std::move(**a));
            out.elements.push_back(ClassElement{dash});
            continue;
        }
        // The atom's span already includes span_offset, while s.span() takes offsets within the
        // pattern, so the shift is undone first.
        const uint32_t a_start = (*a)->span().start - s.span_offset;
        // A class such as `\d` cannot bound a range. With the Unicode flags `[\d-x]` is an error,
        // otherwise it becomes three members: `\d`, `-` and `x`.
        if ((*a)->kind() != ClassElementKind::Character ||
            (*b)->kind() != ClassElementKind::Character) {
            if (s.unicode_mode)
                return std::unexpected(
                    regexp_diag::class_range_endpoint_invalid(s.span(a_start, r.offset())));
            out.elements.push_back(std::move(**a));
            out.elements.push_back(ClassElement{dash});
            out.elements.push_back(std::move(**b));
            continue;
        }
        const Character& min = std::get<Character>((*a)->node);
        const Character& max = std::get<Character>((*b)->node);
        // Equal ends are allowed, so `[a-a]` passes, while `[z-a]` fails because 97 is less than
        // 122.
        if (max.value < min.value) {
            const Span span = s.span(a_start, r.offset());
            // `[a--]` ends up here: the second dash is read as the upper end, and 45 is less than
            // 97.
            if (max.value == '-')
                return std::unexpected(regexp_diag::class_range_reversed_dash(span));
            return std::unexpected(regexp_diag::class_range_reversed(span, "class atom"));
        }
        out.elements.push_back(
            ClassElement{ClassRange{Span{min.span.start, max.span.end}, min, max}});
    }
    return out;
}

// ---------------------------------------------------------------- with `v`

bool is_class_set_syntax_character(uint32_t c) {
    switch (c) {
        case '(':
        case ')':
        case '-':
        case '/':
        case '[':
        case ']':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

// Characters that stand for themselves when single but not when doubled. The dash is absent
// because is_class_set_syntax_character already stops it when single.
bool is_double_punctuator_character(uint32_t c) {
    switch (c) {
        case '&':
        case '!':
        case '#':
        case '$':
        case '%':
        case '*':
        case '+':
        case ',':
        case '.':
        case ':':
        case ';':
        case '<':
        case '=':
        case '>':
        case '?':
        case '@':
        case '^':
        case '`':
        case '~':
            return true;
        default:
            return false;
    }
}

// Characters that may follow a backslash in a `v` class on top of those parse_character_escape
// accepts. `$`, `*`, `+`, `.`, `?` and `^` are missing because that function takes them as syntax
// characters.
bool is_reserved_punctuator(uint32_t c) {
    switch (c) {
        case '&':
        case '-':
        case '!':
        case '#':
        case '%':
        case ',':
        case ':':
        case ';':
        case '<':
        case '=':
        case '>':
        case '@':
        case '`':
        case '~':
            return true;
        default:
            return false;
    }
}

// Returns none with the reader where it was, so that callers can try another form at the same
// place. Errors come only from parse_character_escape.
Parsed<Character> parse_class_set_character(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (r.at_end()) return none<Character>();
    const uint32_t c = r.peek();
    if (is_class_set_syntax_character(c)) return none<Character>();
    // A single `&` is a literal, but `&&` yields none, which leaves the pair for the operator
    // check in parse_class_set_expression.
    if (is_double_punctuator_character(c) && r.peek(1) == c) return none<Character>();
    const uint32_t start = r.next_start();
    const PatternReader::Mark before = r.mark();
    r.advance();
    if (c != '\\') return Character{s.span(start, r.offset()), c, CharacterForm::Literal};
    KORVA_TRY(escape, parse_character_escape(s, start));
    if (*escape) return std::move(*escape);
    const uint32_t e = r.peek();
    if (!r.at_end() && is_reserved_punctuator(e)) {
        r.advance();
        return Character{s.span(start, r.offset()), e, CharacterForm::IdentityEscape};
    }
    if (r.eat('b')) return Character{s.span(start, r.offset()), 8, CharacterForm::ControlEscape};
    // Puts the backslash back, since `\d` or `\q{` may still be read whole by
    // parse_class_set_operand.
    r.restore(before);
    return none<Character>();
}

// A trial read: unless a full `a-z` is found, the reader goes back to the start and the caller
// reads the first character again as an operand. A reversed range is an error at once, with no
// second try.
Parsed<ClassElement> parse_class_set_range(PatternParserState& s) {
    PatternReader& r = s.reader;
    const PatternReader::Mark before = r.mark();
    KORVA_TRY(a, parse_class_set_character(s));
    // In `[a--b]` the first dash is eaten, but the second cannot be a range end, so everything is
    // rewound and `--` is later seen as subtraction.
    if (*a && r.eat('-')) {
        KORVA_TRY(b, parse_class_set_character(s));
        if (*b) {
            if ((*b)->value < (*a)->value)
                return std::unexpected(regexp_diag::class_range_reversed(
                    Span{(*a)->span.start, (*b)->span.end}, "class set"));
            return ClassElement{ClassRange{Span{(*a)->span.start, (*b)->span.end}, **a, **b}};
        }
    }
    r.restore(before);
    return none<ClassElement>();
}

std::expected<Contents, JsDiagnostic> parse_class_contents(PatternParserState& s);

// Reads a nested class, a class escape, a `\q{...}` list or a single character. It never reads a
// range; parse_class_set_range has to be asked for that beforehand.
Parsed<ClassElement> parse_class_set_operand(PatternParserState& s) {
    PatternReader& r = s.reader;
    const uint32_t start = r.next_start();
    if (r.peek_is('[')) {
        r.advance();
        // Nested classes recurse through parse_class_contents, so they draw on the same depth
        // limit as groups and bound the use of the stack.
        if (s.depth >= kMaxNesting)
            return std::unexpected(regexp_diag::nesting_too_deep(s.span(start, r.offset())));
        ++s.depth;
        auto nested = std::make_unique<CharacterClass>();
        nested->negative = r.eat('^');
        KORVA_TRY(contents, parse_class_contents(s));
        --s.depth;
        if (!r.eat(']'))
            return std::unexpected(
                regexp_diag::construct_unterminated(s.span(start, r.offset()), "nested class"));
        nested->span = s.span(start, r.offset());
        // Has to be worked out before the elements are moved away two lines below, since an empty
        // list answers false.
        nested->strings = contents_strings(*contents);
        nested->kind = contents->kind;
        nested->elements = std::move(contents->elements);
        // Negation is defined over single characters, so a class that may match longer strings has
        // no complement.
        if (nested->negative && nested->strings)
            return std::unexpected(regexp_diag::negated_nested_class_with_strings(nested->span));
        return ClassElement{std::move(nested)};
    }
    if (r.peek_is('\\')) {
        const PatternReader::Mark before = r.mark();
        r.advance();
        if (auto escape = parse_class_escape_kind(s, start)) return ClassElement{*escape};
        KORVA_TRY(property, parse_property_escape(s, start));
        if (*property) return ClassElement{std::move(**property)};
        // Without the brace `\q` is no escape: the reader is rewound below and
        // parse_class_set_character finds nothing either.
        if (r.peek_is('q') && r.peek_is('{', 1)) {
            r.advance();
            r.advance();
            auto disjunction = std::make_unique<ClassStringDisjunction>();
            for (;;) {
                ClassString str;
                const uint32_t str_start = r.offset();
                // Ends at `|` and `}` without extra tests, as both are class set syntax characters
                // and give none.
                for (;;) {
                    KORVA_TRY(c, parse_class_set_character(s));
                    if (!*c) break;
                    if (s.count_node()) return stopped(s);
                    str.characters.push_back(**c);
                }
                str.span = s.span(str_start, r.offset());
                // In `\q{abc|d|}` the lengths are 3, 1 and 0, so the first and the empty last
                // alternative count as strings and `d` does not.
                str.strings = str.characters.size() != 1;
                disjunction->strings = disjunction->strings || str.strings;
                disjunction->alternatives.push_back(std::move(str));
                if (r.eat('|')) continue;
                if (r.eat('}')) break;
                return std::unexpected(regexp_diag::construct_unterminated(
                    s.span(start, r.offset()), "class string disjunction"));
            }
            disjunction->span = s.span(start, r.offset());
            return ClassElement{std::move(disjunction)};
        }
        r.restore(before);
    }
    KORVA_TRY(character, parse_class_set_character(s));
    if (*character) return ClassElement{**character};
    return none<ClassElement>();
}

// Takes over after the first element and reads on until nothing fits, leaving the `]` to the
// caller. An operator cannot join in later: `[ab&&c]` stops at `&&`, and the caller then reports
// the missing bracket.
std::expected<Contents, JsDiagnostic> parse_class_union(PatternParserState& s, ClassElement first) {
    Contents out;
    out.elements.push_back(std::move(first));
    for (;;) {
        // One count for each element: the last round, which finds nothing, makes up for `first`,
        // so three elements take three rounds.
        if (s.count_node()) return stopped(s);
        // The range goes first, because an operand would take the `a` of `a-z` and leave the dash
        // behind.
        KORVA_TRY(range, parse_class_set_range(s));
        if (*range) {
            out.elements.push_back(std::move(**range));
            continue;
        }
        KORVA_TRY(operand, parse_class_set_operand(s));
        if (!*operand) break;
        out.elements.push_back(std::move(**operand));
    }
    return out;
}

// Operands separated by a doubled operator character (`&&` or `--`).
std::expected<Contents, JsDiagnostic> parse_class_operation(PatternParserState& s,
                                                            ClassElement first,
                                                            ClassContentsKind kind) {
    PatternReader& r = s.reader;
    const bool intersection = kind == ClassContentsKind::Intersection;
    const char op = intersection ? '&' : '-';
    const std::string_view where = intersection ? "class intersection" : "class subtraction";
    Contents out;
    out.kind = kind;
    out.elements.push_back(std::move(first));
    for (;;) {
        // Only the closing bracket ends the list. Anything else must be the same operator again,
        // so `[a&&b--c]` fails at the `--`.
        if (r.peek_is(']')) return out;
        if (s.count_node()) return stopped(s);
        if (!r.peek_is(op) || !r.peek_is(op, 1))
            return std::unexpected(
                regexp_diag::class_set_operator_expected(s.span(r.offset(), r.offset()), where));
        r.advance();
        r.advance();
        // Without this check the third `&` of `[a&&&b]` would be read as a literal operand.
        if (intersection && r.peek_is('&')) {
            const uint32_t third = r.next_start();
            r.advance();
            return std::unexpected(
                regexp_diag::class_set_third_ampersand(s.span(third, r.offset())));
        }
        // An operand is not a range, so `[\w--a-z]` fails after the `a`; the range needs its own
        // brackets, as in `[\w--[a-z]]`.
        KORVA_TRY(operand, parse_class_set_operand(s));
        if (!*operand)
            return std::unexpected(
                regexp_diag::class_set_operator_expected(s.span(r.offset(), r.offset()), where));
        out.elements.push_back(std::move(**operand));
    }
}

// Settles the kind of the whole class from its first element and what follows it. A leading range
// can only open a union, so `[a-z&&b]` is not read as an intersection.
std::expected<Contents, JsDiagnostic> parse_class_set_expression(PatternParserState& s) {
    PatternReader& r = s.reader;
    KORVA_TRY(range, parse_class_set_range(s));
    if (*range) return parse_class_union(s, std::move(**range));
    KORVA_TRY(operand, parse_class_set_operand(s));
    if (!*operand)
        return std::unexpected(regexp_diag::class_set_empty(s.span(r.offset(), r.offset())));
    if (r.peek_is('&') && r.peek_is('&', 1))
        return parse_class_operation(s, std::move(**operand), ClassContentsKind::Intersection);
    if (r.peek_is('-') && r.peek_is('-', 1))
        return parse_class_operation(s, std::move(**operand), ClassContentsKind::Subtraction);
    return parse_class_union(s, std::move(**operand));
}

std::expected<Contents, JsDiagnostic> parse_class_contents(PatternParserState& s) {
    PatternReader& r = s.reader;
    // `[]` and `[^]` are valid and have no elements. They must be caught here, as
    // parse_class_set_expression reports an empty set as an error.
    if (r.at_end() || r.peek_is(']')) return Contents{};
    return s.unicode_sets_mode ? parse_class_set_expression(s) : parse_class_ranges(s);
}

}  // namespace

// Reads an outermost class, and gives none with nothing consumed when no `[` follows. Unlike a
// nested class it does not add to the depth.
Parsed<CharacterClass> parse_character_class(PatternParserState& s) {
    PatternReader& r = s.reader;
    if (!r.peek_is('[')) return none<CharacterClass>();
    const uint32_t open = r.next_start();
    r.advance();
    CharacterClass cls;
    cls.negative = r.eat('^');
    KORVA_TRY(contents, parse_class_contents(s));
    if (!r.eat(']'))
        return std::unexpected(
            regexp_diag::construct_unterminated(s.span(open, r.offset()), "character class"));
    cls.span = s.span(open, r.offset());
    // Read before the elements are moved out, for the same reason as in parse_class_set_operand.
    cls.strings = contents_strings(*contents);
    cls.kind = contents->kind;
    cls.elements = std::move(contents->elements);
    if (cls.negative && cls.strings)
        return std::unexpected(regexp_diag::negated_class_with_strings(cls.span));
    return cls;
}

// Reads flags stored when each node was finished, so it does not walk down into nested classes
// again. Characters, ranges and escapes like `\d` match one character and answer false.
bool ClassElement::strings() const {
    switch (kind()) {
        case ClassElementKind::UnicodePropertyEscape:
            return std::get<UnicodePropertyEscape>(node).strings;
        case ClassElementKind::NestedClass:
            return std::get<std::unique_ptr<CharacterClass>>(node)->strings;
        case ClassElementKind::ClassStringDisjunction:
            return std::get<std::unique_ptr<ClassStringDisjunction>>(node)->strings;
        default:
            return false;
    }
}

Span ClassElement::span() const {
    return span_of_node(node);
}

}  // namespace korva::js_regexp_syntax
