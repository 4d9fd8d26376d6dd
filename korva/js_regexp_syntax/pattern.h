#pragma once
// The syntax checker of regular-expression patterns: one entry point that
// checks a pattern text and its flags text and yields either the pattern tree
// or the first error as a JsDiagnostic.
//
// Every span in the tree and in the diagnostic is absolute: the caller's span
// offset of the text plus a byte offset inside it. Group and property names
// in the tree are slices of the pattern text, so a tree must not outlive it.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_span/span.h"

namespace korva {
class Arena;
}

namespace korva::js_regexp_syntax {

struct Disjunction;
struct Term;
struct CharacterClass;

enum class CharacterForm : uint8_t {
    ControlLetterEscape = 0,  // \cJ
    HexEscape = 1,            // \x41
    IdentityEscape = 2,       // \.
    NulEscape = 3,            // \0
    LegacyOctal1 = 4,
    LegacyOctal2 = 5,
    LegacyOctal3 = 6,
    ControlEscape = 7,  // \n, and \b or \- inside a class
    Literal = 8,
    UnicodeEscape = 9,  // \u0041, \u{41}
};

struct Character {
    Span span;
    uint32_t value = 0;  // a code point, or one surrogate half
    CharacterForm form = CharacterForm::Literal;
};

enum class BoundaryKind : uint8_t { Start = 0, End = 1, WordBoundary = 2, NotWordBoundary = 3 };
struct BoundaryAssertion {
    Span span;
    BoundaryKind kind = BoundaryKind::Start;
};

struct Dot {
    Span span;
};

enum class ClassEscapeKind : uint8_t {
    Digit = 0,
    NotDigit = 1,
    Space = 2,
    NotSpace = 3,
    Word = 4,
    NotWord = 5
};
struct CharacterClassEscape {
    Span span;
    ClassEscapeKind kind = ClassEscapeKind::Digit;
};

struct UnicodePropertyEscape {
    Span span;
    bool negative = false;
    bool strings = false;   // a property of strings
    std::string_view name;  // as written, or "General_Category" for a lone value
    std::optional<std::string_view> value;
};

struct IndexedReference {
    Span span;
    uint32_t index = 0;
};

struct NamedReference {
    Span span;
    std::string_view name;  // as written
};

struct ClassRange {
    Span span;
    Character min;
    Character max;
};

struct ClassString {
    Span span;
    bool strings = false;  // its length is not exactly one character
    std::vector<Character> characters;
};

struct ClassStringDisjunction {
    Span span;
    bool strings = false;
    std::vector<ClassString> alternatives;
};

// Tag order: ClassRange 0, CharacterClassEscape 1, UnicodePropertyEscape 2,
// Character 3, NestedClass 4, ClassStringDisjunction 5.
enum class ClassElementKind : uint8_t {
    ClassRange = 0,
    CharacterClassEscape = 1,
    UnicodePropertyEscape = 2,
    Character = 3,
    NestedClass = 4,
    ClassStringDisjunction = 5,
};
struct ClassElement {
    std::variant<ClassRange, CharacterClassEscape, UnicodePropertyEscape, Character,
                 std::unique_ptr<CharacterClass>, std::unique_ptr<ClassStringDisjunction>>
        node;

    ClassElementKind kind() const { return static_cast<ClassElementKind>(node.index()); }
    // Whether the element may match a string that is not one character.
    bool strings() const;
    Span span() const;
};

enum class ClassContentsKind : uint8_t { Union = 0, Intersection = 1, Subtraction = 2 };
struct CharacterClass {
    Span span;
    bool negative = false;
    bool strings = false;
    ClassContentsKind kind = ClassContentsKind::Union;
    std::vector<ClassElement> elements;
};

struct Alternative {
    Span span;
    std::vector<Term> terms;
};

struct Disjunction {
    Span span;
    std::vector<Alternative> alternatives;  // at least one
};

enum class LookAroundKind : uint8_t {
    Lookahead = 0,
    NegativeLookahead = 1,
    Lookbehind = 2,
    NegativeLookbehind = 3
};
struct LookAroundAssertion {
    Span span;
    LookAroundKind kind = LookAroundKind::Lookahead;
    Disjunction body;
};

struct CapturingGroup {
    Span span;
    std::optional<std::string_view> name;  // as written
    Disjunction body;
};

// Bit 1 = i, 2 = m, 4 = s.
struct Modifiers {
    Span span;
    uint8_t enabling = 0;
    uint8_t disabling = 0;
};

struct IgnoreGroup {
    Span span;
    std::optional<Modifiers> modifiers;
    Disjunction body;
};

struct Quantifier;

enum class TermKind : uint8_t {
    BoundaryAssertion = 0,
    LookAroundAssertion = 1,
    Quantifier = 2,
    Character = 3,
    Dot = 4,
    CharacterClassEscape = 5,
    UnicodePropertyEscape = 6,
    CharacterClass = 7,
    CapturingGroup = 8,
    IgnoreGroup = 9,
    IndexedReference = 10,
    NamedReference = 11,
};

// A term is two words and its tag: the larger nodes are held by pointer, so
// that a long run of characters takes little room.
struct Term {
    std::variant<BoundaryAssertion, std::unique_ptr<LookAroundAssertion>,
                 std::unique_ptr<Quantifier>, Character, Dot, CharacterClassEscape,
                 std::unique_ptr<UnicodePropertyEscape>, std::unique_ptr<CharacterClass>,
                 std::unique_ptr<CapturingGroup>, std::unique_ptr<IgnoreGroup>, IndexedReference,
                 NamedReference>
        node;

    TermKind kind() const { return static_cast<TermKind>(node.index()); }
    Span span() const;
};

struct Quantifier {
    Span span;
    uint64_t min = 0;
    std::optional<uint64_t> max;  // absent = unbounded
    bool greedy = true;
    Term body;
};

struct Pattern {
    Span span;
    Disjunction body;
};

// The caller's check of a long pattern: asked before the reader takes
// memory for the pattern's units (with their bytes) and once every
// kNodesPerPoll terms, class elements and class-string characters (with 0).
// An answer of true stops the check with `regexp_diag::check_stopped`.
struct PatternPoll {
    void* data = nullptr;
    bool (*stop)(void* data, uint64_t bytes) = nullptr;
};
inline constexpr uint32_t kNodesPerPoll = 4096;

struct PatternInput {
    Arena* arena = nullptr;  // the caller's arena; the tree does not live in it
    std::string_view pattern;
    std::optional<std::string_view> flags;  // absent: no flags check at all
    uint32_t pattern_span_offset = 0;
    uint32_t flags_span_offset = 0;
    PatternPoll poll;
};

// Groups, lookarounds and nested classes nest at most this deep.
constexpr uint32_t kMaxNesting = 256;

// Checks one pattern and its flags; stops at the first error.
std::expected<Pattern, JsDiagnostic> parse_pattern(const PatternInput& input);

}  // namespace korva::js_regexp_syntax
