// Character classes: class ranges without `v`, class set expressions with it.
#include <gtest/gtest.h>

#include "korva/js_regexp_syntax/tests/check_fixture.h"

namespace korva::js_regexp_syntax {
namespace {

using testing::check;
using testing::err;

// Works only if the pattern's first term is a class: `at` throws on an empty body and `std::get`
// on another kind of node. The reference points into `p`, so the Pattern must outlive it.
const CharacterClass& first_class(const Pattern& p) {
    return *std::get<std::unique_ptr<CharacterClass>>(p.body.alternatives.at(0).terms.at(0).node);
}

std::vector<ClassElementKind> kinds(const CharacterClass& c) {
    std::vector<ClassElementKind> out;
    for (const ClassElement& e : c.elements) out.push_back(e.kind());
    return out;
}

using K = ClassElementKind;

// Checks how a class was split, which a verdict cannot show: `[\d-z]` must come out as a set and
// two characters, not as a range.
TEST(RegExpClassRanges, ElementsWithoutTheSetsFlag) {
    struct Case {
        const char* pattern;
        const char* flags;
        std::vector<K> elements;
    };
    // The counts tell how a fallback was read. `[\c*]` gives three characters, the backslash, `c`
    // and `*`, while `[\c1]` gives one control character. Without `u`, `[\p{L}a]` is five: `p`,
    // `{`, `L`, `}` and `a`.
    const Case cases[] = {
        {"[]", "", {}},
        {"[^]", "u", {}},
        {"[a-]", "", {K::Character, K::Character}},
        {"[-a]", "", {K::Character, K::Character}},
        {"[a-b-c]", "", {K::ClassRange, K::Character, K::Character}},
        {"[\\d-z]", "", {K::CharacterClassEscape, K::Character, K::Character}},
        {"[a-\\w]", "", {K::Character, K::Character, K::CharacterClassEscape}},
        {"[\\b\\-]", "u", {K::Character, K::Character}},
        {"[\\cJ]", "", {K::Character}},
        {"[\\c1]", "", {K::Character}},
        {"[\\c*]", "", {K::Character, K::Character, K::Character}},
        {"[\\k]", "", {K::Character}},
        {"[\\p{L}a]", "", {K::Character, K::Character, K::Character, K::Character, K::Character}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto r = check(c.pattern, std::string_view(c.flags));
        ASSERT_TRUE(r.has_value()) << r.error().message();
        EXPECT_EQ(kinds(first_class(*r)), c.elements);
    }
    // An offset other than zero shows that it is added to inner spans as well. In `x[b-y]` the
    // class covers indexes 1 to 6 and the range 2 to 5, so with 20 added they are {21, 26} and
    // {22, 25}.
    auto range = check("x[b-y]", "", 20);
    ASSERT_TRUE(range.has_value());
    const auto& cls =
        *std::get<std::unique_ptr<CharacterClass>>(range->body.alternatives[0].terms[1].node);
    EXPECT_EQ(cls.span, (Span{21, 26}));
    const ClassRange& r = std::get<ClassRange>(cls.elements.at(0).node);
    EXPECT_EQ(r.span, (Span{22, 25}));
    EXPECT_EQ(r.min.value, uint32_t('b'));
    EXPECT_EQ(r.max.value, uint32_t('y'));
}

TEST(RegExpClassRanges, Errors) {
    // A reversed range that ends in a dash, `[b--]`, has its own message, apart from the one for
    // `[z-a]`. An unclosed class is labelled from its bracket to the end of the pattern, but an
    // invalid escape only at its backslash, one character wide.
    testing::expect_errors({
        err("[z-a]", "", "Character class atom range out of order", 1, 4),
        err("[b--]", "", "Character class range out of order", 1, 4),
        err("[\\d-z]", "u", "Character class range with invalid atom", 1, 5),
        err("[a-\\p{L}]", "u", "Character class range with invalid atom", 1, 8),
        err("[a", "", "Unterminated character class", 0, 2),
        err("[", "u", "Unterminated character class", 0, 1),
        err("[\\", "", "Invalid class atom", 1, 2),
        err("[\\k]", "u", "Invalid class atom", 1, 2),
        err("(?<n>x)[\\k]", "", "Invalid class atom"),
        err("[\\1]", "u", "Invalid class atom"),
    });
}

// `strings` says whether the class may match something other than a single character. It follows
// the operator: all operands must have strings for an intersection, the first one for a
// subtraction, and any one for a union.
TEST(RegExpClassSets, ShapesAndStrings) {
    struct Case {
        const char* pattern;
        ClassContentsKind kind;
        bool strings;
        std::vector<K> elements;
    };
    // `[\q{abc}&&a]` is false because `a` has no strings, and `[a--\q{ab}]` because its first
    // operand has none. In `[a-z\d[b]\q{}]` the empty string alone makes the union true. `\q{a|b}`
    // holds only single characters, so it can stand in a negated class.
    const Case cases[] = {
        {"[\\p{RGI_Emoji}--\\q{x}]",
         ClassContentsKind::Subtraction,
         true,
         {K::UnicodePropertyEscape, K::ClassStringDisjunction}},
        {"[\\q{abc|d}&&\\p{Basic_Emoji}]",
         ClassContentsKind::Intersection,
         true,
         {K::ClassStringDisjunction, K::UnicodePropertyEscape}},
        {"[\\q{abc}&&a]",
         ClassContentsKind::Intersection,
         false,
         {K::ClassStringDisjunction, K::Character}},
        {"[a--\\q{ab}]",
         ClassContentsKind::Subtraction,
         false,
         {K::Character, K::ClassStringDisjunction}},
        {"[a-z\\d[b]\\q{}]",
         ClassContentsKind::Union,
         true,
         {K::ClassRange, K::CharacterClassEscape, K::NestedClass, K::ClassStringDisjunction}},
        {"[^\\q{a|b}]", ClassContentsKind::Union, false, {K::ClassStringDisjunction}},
        {"[[a&&b]--[^c]]", ClassContentsKind::Subtraction, false, {K::NestedClass, K::NestedClass}},
        {"[\\(\\-\\&!\\b]",
         ClassContentsKind::Union,
         false,
         {K::Character, K::Character, K::Character, K::Character, K::Character}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto r = check(c.pattern, "v");
        ASSERT_TRUE(r.has_value()) << r.error().message();
        const CharacterClass& cls = first_class(*r);
        EXPECT_EQ(cls.kind, c.kind);
        EXPECT_EQ(cls.strings, c.strings);
        EXPECT_EQ(kinds(cls), c.elements);
    }
    // An empty `\q{}` is one alternative with no characters, not a list of none. Were it dropped,
    // the class would lose the empty string it matches and `strings` would be false.
    auto empty = check("[\\q{}]", "v");
    ASSERT_TRUE(empty.has_value());
    const auto& d =
        *std::get<std::unique_ptr<ClassStringDisjunction>>(first_class(*empty).elements.at(0).node);
    ASSERT_EQ(d.alternatives.size(), 1u);
    EXPECT_TRUE(d.alternatives[0].characters.empty());
    EXPECT_TRUE(d.strings);
}

// The message depends on how far the contents were read. After `&&` or `--` the class is committed
// to that operator, and anything else is reported where the operator or operand was due, with an
// empty label: {5, 5} in `[a&&b--c]`, just after `b`.
TEST(RegExpClassSets, Errors) {
    // A union simply ends at what it cannot take, and the missing `]` is then reported: `[a-z&&b]`
    // is unterminated with the label {0, 4}, which covers `[a-z`. In `[[a]` the inner class is
    // closed and the outer one open; in `[[a` the inner one is reported, from its own bracket at
    // 1.
    testing::expect_errors({
        err("[^\\q{ab}]", "v", "Invalid character class with strings unicode property", 0, 9),
        err("[^\\p{RGI_Emoji}]", "v", "Invalid character class with strings unicode property"),
        err("[[^\\q{ab}]]", "v", "Invalid class operands inside of character class contents", 1,
            10),
        err("[a&&&b]", "v", "Unexpected `&` inside of class intersection", 4, 5),
        err("[a&&b--c]", "v", "Unexpected character inside of class intersection", 5, 5),
        err("[a--b&&c]", "v", "Unexpected character inside of class subtraction", 5, 5),
        err("[a&&]", "v", "Unexpected character inside of class intersection", 4, 4),
        err("[a&&b", "v", "Unexpected character inside of class intersection", 5, 5),
        err("[&&a]", "v", "Expected nonempty class set expression", 1, 1),
        err("[a-z&&b]", "v", "Unterminated character class", 0, 4),
        err("[z-a]", "v", "Character class set range out of order", 1, 4),
        err("[(]", "v", "Expected nonempty class set expression"),
        err("[!!]", "v", "Expected nonempty class set expression"),
        err("[a-]", "v", "Unterminated character class"),
        err("[ab--c]", "v", "Unterminated character class"),
        err("[[a]", "v", "Unterminated character class"),
        err("[[a", "v", "Unterminated nested class", 1, 3),
        err("[\\q{a", "v", "Unterminated class string disjunction", 1, 5),
        err("[\\q{(}]", "v", "Unterminated class string disjunction"),
        err("[\\u{110000}]", "v", "Invalid unicode escape sequence"),
    });
    // Near neighbours of the rejected rows: an escaped parenthesis, a single punctuator and
    // single-character strings under negation.
    testing::expect_accepted({{"[\\(]", "v"},
                              {"[!]", "v"},
                              {"[^\\q{a|b}]", "v"},
                              {"[&]", "v"},
                              {"[a&b]", "v"},
                              {"[]", "v"},
                              {"[^]", "v"}});
}

TEST(RegExpClassSets, NestingIsBounded) {
    // One level short of the limit. The pair of brackets added below makes exactly `kMaxNesting`
    // levels, the deepest that is accepted.
    const std::string ok = std::string(kMaxNesting - 1, '[') + std::string(kMaxNesting - 1, ']');
    EXPECT_TRUE(check("[" + ok + "]", "v").has_value());
    // None of these brackets is closed, yet the nesting message must come first, not the one for
    // an unterminated class: the limit is met on the way in, before the end of the pattern.
    auto deep = check(std::string(100000, '['), "v");
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().message(),
              "Invalid regular expression: Groups and classes are nested too deeply");
    // Without `v`, `[` inside a class is an ordinary character.
    EXPECT_TRUE(check("[" + std::string(100000, '[') + "]", "u").has_value());
}

}  // namespace
}  // namespace korva::js_regexp_syntax
