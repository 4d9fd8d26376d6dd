// Terms, assertions, quantifiers, groups and modifiers; escapes, references
// and group names.
#include <gtest/gtest.h>

#include "korva/js_regexp_syntax/tests/check_fixture.h"

namespace korva::js_regexp_syntax {
namespace {

using testing::check;
using testing::err;

// Uses at(), so an empty body throws std::out_of_range and fails the test instead of reading past
// the end. The returned reference points into the caller's Pattern, so that pattern must outlive
// it; callers here pass a named result, not a temporary.
const Term& first_term(const Pattern& p) {
    return p.body.alternatives.at(0).terms.at(0);
}

TEST(RegExpQuantifiers, BracedBounds) {
    // The trailing pair of numbers is the label's start and end: a{2,1} is labelled 1 to 6, the
    // braces without the atom. The largest bound is 9007199254740991 (2^53 - 1), and one more is
    // rejected as a quantifier bound. The twenty-digit number fails earlier, while its digits are
    // being read, so its label covers the digits 2 to 22 and not the brace.
    testing::expect_errors({
        err("a{2,1}", "", "Numbers out of order in braced quantifier", 1, 6),
        err("a{9007199254740992}", "", "Number is too large in braced quantifier", 1, 19),
        err("a{1,9007199254740992}", "u", "Number is too large in braced quantifier", 1, 21),
        // Order is checked before size.
        err("a{9007199254740993,9007199254740992}", "",
            "Numbers out of order in braced quantifier"),
        err("a{99999999999999999999}", "", "Number is too large in decimal digits", 2, 22),
        err("a{,1}", "u", "Could not parse the entire pattern", 1, 1),
        err("a{", "u", "Could not parse the entire pattern"),
        err("a{1", "u", "Could not parse the entire pattern"),
        err("a{1,", "u", "Could not parse the entire pattern"),
        err("a**", "u", "Lone quantifier found, expected with `Atom`", 2, 3),
        err("*a", "u", "Lone quantifier found, expected with `Atom`", 0, 1),
        err("{1}", "u", "Lone quantifier found, expected with `Atom`", 0, 3),
        err("*a", "", "Invalid braced quantifier", 0, 1),
        err("a|+", "", "Invalid braced quantifier", 2, 3),
        err("a{1}{2}", "", "Invalid braced quantifier", 4, 7),
        err("^*", "u", "Lone quantifier found, expected with `Atom`"),
        err("(?<=a)*", "", "Invalid braced quantifier"),
        err("(?=a)*", "u", "Lone quantifier found, expected with `Atom`"),
    });
    // Without `u`, a brace that does not form a quantifier falls back to plain characters, so
    // a{,1} is a run of five characters, while the `u` rows above stop at the brace. A lookahead
    // may be quantified only without `u`; the lookbehind row above is refused even then.
    testing::expect_accepted({
        {"a{9007199254740991}", ""},
        {"a{, a{1, a{,1} a{1,x} }{]", ""},
        {"(?=a)*", ""},
        {"(?!a)+?", ""},
        {"a{0}b{1,}?c{2,3}d*?e+?f??", "u"},
    });
}

// The pattern starts at offset 10, so `a` is 10 to 11 and b{2,}? runs from 11 to 17. The
// quantifier's span therefore takes in its atom and the lazy `?`. An absent max stands for no
// upper bound, which is why it is checked with has_value and not against a number.
TEST(RegExpQuantifiers, TreeCarriesBoundsAndGreediness) {
    auto r = check("ab{2,}?", "", 10);
    ASSERT_TRUE(r.has_value());
    const Term& t = r->body.alternatives[0].terms.at(1);
    ASSERT_EQ(t.kind(), TermKind::Quantifier);
    const Quantifier& q = *std::get<std::unique_ptr<Quantifier>>(t.node);
    EXPECT_EQ(q.min, 2u);
    EXPECT_FALSE(q.max.has_value());
    EXPECT_FALSE(q.greedy);
    EXPECT_EQ(q.span, (Span{11, 17}));
    EXPECT_EQ(q.body.kind(), TermKind::Character);
}

// An unterminated group is labelled from its opening parenthesis to the end of the pattern, as in
// x(?<!a|b at 1 to 8. Modifier labels start after `?` at 2. For unknown modifiers the label ends
// where reading stopped: (?x:a) gives the empty 2 to 2, and (?im-x:a) gives 2 to 5, the text
// `im-`.
TEST(RegExpGroups, UnterminatedGroupsAndModifiers) {
    testing::expect_errors({
        err("(a", "", "Unterminated capturing group", 0, 2),
        err("(?<n>a", "", "Unterminated capturing group", 0, 6),
        err("(?:a", "", "Unterminated ignore group", 0, 4),
        err("(?=a", "", "Unterminated lookaround assertion", 0, 4),
        err("x(?<!a|b", "u", "Unterminated lookaround assertion", 1, 8),
        err("(?i-i:a)", "", "Invalid modifiers", 2, 5),
        err("(?ii:a)", "", "Duplicated modifier", 2, 4),
        err("(?i-ss:a)", "", "Duplicated modifier", 2, 6),
        err("(?-:a)", "", "Empty modifiers", 2, 3),
        err("(?x:a)", "", "Unknown modifiers", 2, 2),
        err("(?im-x:a)", "", "Unknown modifiers", 2, 5),
        err("(?i)", "", "Unknown modifiers", 2, 3),
        err("(?", "", "Unknown modifiers", 2, 2),
        err("(?i-m-s:a)", "", "Unknown modifiers", 2, 5),
        // Duplicates are reported before conflicts.
        err("(?ii-i:a)", "", "Duplicated modifier"),
    });
    // One side of the `-` may be empty as long as the other is not; (?-:a) above fails because
    // both are. The conflict check looks at a single group, so an inner (?-i:b) may turn off what
    // the outer (?i: turned on.
    testing::expect_accepted(
        {{"(?ims-:a)", ""}, {"(?-ims:a)", "u"}, {"(?i:a(?-i:b))", ""}, {"()", ""}, {"(|)", "v"}});
}

// The modifiers are bit masks: `i` is 1, and `m` and `s` together make 2 | 4. For (?ms-i:x) that
// gives 6 enabled and 1 disabled. The span 2 to 6 is the text `ms-i`, without the `?` before it or
// the `:` after it.
TEST(RegExpGroups, ModifiersInTheTree) {
    auto r = check("(?ms-i:x)", "");
    ASSERT_TRUE(r.has_value());
    const auto& g = std::get<std::unique_ptr<IgnoreGroup>>(first_term(*r).node);
    ASSERT_TRUE(g->modifiers.has_value());
    EXPECT_EQ(g->modifiers->enabling, 2 | 4);
    EXPECT_EQ(g->modifiers->disabling, 1);
    EXPECT_EQ(g->modifiers->span, (Span{2, 6}));
}

// The limit is inclusive: exactly kMaxNesting open groups pass and one more fails. Both sides of
// the boundary are built from the constant, so the test follows it when it changes.
TEST(RegExpGroups, NestingIsBoundedWithoutExhaustingTheStack) {
    const std::string deep_ok = std::string(kMaxNesting, '(') + std::string(kMaxNesting, ')');
    EXPECT_TRUE(check(deep_ok, "").has_value());
    for (const char* open : {"(", "(?:", "(?=", "(?<n>"}) {
        std::string deep;
        // The loop runs kMaxNesting + 1 times, one level too deep. The named form is used for the
        // outermost group alone, since nesting the same name again would be a duplicate-name error
        // and hide the depth error under test.
        for (uint32_t i = 0; i <= kMaxNesting; ++i)
            deep += (std::string_view(open) == "(?<n>" && i) ? "(" : open;
        // The groups are closed in full, so depth is the one thing wrong with the pattern and an
        // unterminated-group error cannot take its place.
        deep += std::string(kMaxNesting + 1, ')');
        auto r = check(deep, "");
        ASSERT_FALSE(r.has_value()) << open;
        EXPECT_EQ(r.error().message(),
                  "Invalid regular expression: Groups and classes are nested too deeply");
    }
    // Far past the limit, unbalanced: still one error, no deep recursion.
    auto huge = check(std::string(200000, '('), "u");
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().message(),
              "Invalid regular expression: Groups and classes are nested too deeply");
}

TEST(RegExpEscapes, ReferencesByNumber) {
    // With `u` there is no octal fallback: a number above the group count is an error over the
    // whole escape, 0 to 2 for \3 with two groups. A zero followed by another digit is no escape
    // at all, so parsing stops just after the backslash and the label is the empty 1 to 1.
    testing::expect_errors({
        err("\\3(a)(b)", "u", "Invalid indexed reference", 0, 2),
        err("\\1", "u", "Invalid indexed reference"),
        err("\\01", "u", "Could not parse the entire pattern", 1, 1),
        err("\\99999999999999999999", "u", "Number is too large in decimal digits"),
        err("\\00", "u", "Could not parse the entire pattern"),
        err("\\8", "u", "Invalid indexed reference"),
    });
    // The last two fields do not apply to every row: form is compared for characters alone, and
    // value for characters and indexed references. Other kinds leave them as fillers.
    struct Case {
        const char* pattern;
        const char* flags;
        TermKind kind;
        uint32_t value;  // reference index or character value
        CharacterForm form;
    };
    const Case cases[] = {
        {"\\2(a)(b)", "", TermKind::IndexedReference, 2, {}},
        {"\\3(a)(b)", "", TermKind::Character, 3, CharacterForm::LegacyOctal1},
        {"\\01", "", TermKind::Character, 1, CharacterForm::LegacyOctal2},
        {"\\377", "", TermKind::Character, 0377, CharacterForm::LegacyOctal3},
        {"\\477", "", TermKind::Character, 047, CharacterForm::LegacyOctal2},
        {"\\08", "", TermKind::Character, 0, CharacterForm::LegacyOctal1},
        {"\\0", "u", TermKind::Character, 0, CharacterForm::NulEscape},
        {"\\8", "", TermKind::Character, '8', CharacterForm::IdentityEscape},
        {"\\k", "", TermKind::Character, 'k', CharacterForm::IdentityEscape},
        {"\\cJ", "", TermKind::Character, 10, CharacterForm::ControlLetterEscape},
        {"\\x41", "u", TermKind::Character, 0x41, CharacterForm::HexEscape},
        {"\\x4", "", TermKind::Character, 'x', CharacterForm::IdentityEscape},
        {"\\u0041", "", TermKind::Character, 0x41, CharacterForm::UnicodeEscape},
        {"\\u{41}", "u", TermKind::Character, 0x41, CharacterForm::UnicodeEscape},
        {"\\ud83d\\ude00", "u", TermKind::Character, 0x1F600, CharacterForm::UnicodeEscape},
        {"\\ud83d\\ude00", "", TermKind::Character, 0xD83D, CharacterForm::UnicodeEscape},
        {"\\ud83d", "u", TermKind::Character, 0xD83D, CharacterForm::UnicodeEscape},
        {"\\u{110000}", "", TermKind::Quantifier, 0, {}},
        {"\\/", "u", TermKind::Character, '/', CharacterForm::IdentityEscape},
        {"\\v", "u", TermKind::Character, 11, CharacterForm::ControlEscape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " /" << c.flags);
        auto r = check(c.pattern, std::string_view(c.flags));
        ASSERT_TRUE(r.has_value()) << r.error().message();
        // Text left over after the first term is not compared: for \08 the row checks the \0 and
        // says nothing about the 8 that follows.
        const Term& t = first_term(*r);
        // This has to be an ASSERT and come before the std::get calls, which throw when the
        // variant holds another type.
        ASSERT_EQ(t.kind(), c.kind);
        if (c.kind == TermKind::IndexedReference) {
            EXPECT_EQ(std::get<IndexedReference>(t.node).index, c.value);
        }
        if (c.kind == TermKind::Character) {
            EXPECT_EQ(std::get<Character>(t.node).value, c.value);
            EXPECT_EQ(std::get<Character>(t.node).form, c.form);
        }
    }
    // A reference starts with a non-zero digit: (a)\01 is a legacy octal
    // escape without the Unicode flag and an error with it.
    auto octal = check("(a)\\01", "");
    ASSERT_TRUE(octal.has_value());
    // Term 0 is the group itself. It is there so that index 1 would be valid, which leaves the
    // leading zero as the sole reason why \01 is not a reference.
    ASSERT_EQ(octal->body.alternatives[0].terms[1].kind(), TermKind::Character);
    EXPECT_EQ(std::get<Character>(octal->body.alternatives[0].terms[1].node).value, 1u);
    EXPECT_FALSE(check("(a)\\01", "u").has_value());
}

TEST(RegExpEscapes, BackslashCWithoutALetter) {
    // Without `u`, \c1 is the characters `\`, `c` and `1`.
    auto r = check("\\c1", "");
    ASSERT_TRUE(r.has_value());
    const auto& terms = r->body.alternatives[0].terms;
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(std::get<Character>(terms[0].node).value, uint32_t('\\'));
    // The backslash becomes a term of its own, one byte wide, and `c` is then read again as an
    // ordinary character. A span of 0 to 2 here would mean that the `c` had been swallowed.
    EXPECT_EQ(std::get<Character>(terms[0].node).span, (Span{0, 1}));
    EXPECT_EQ(std::get<Character>(terms[1].node).value, uint32_t('c'));
    testing::expect_errors({
        err("\\c1", "u", "Could not parse the entire pattern"),
        err("a\\", "", "Invalid extended atom escape", 1, 2),
    });
}

TEST(RegExpEscapes, TrailingBackslashIsRejectedInEveryMode) {
    testing::expect_errors({
        err("\\", "u", "Could not parse the entire pattern", 1, 1),
        err("a\\", "v", "Could not parse the entire pattern", 2, 2),
        err("(a\\", "u", "Could not parse the entire pattern", 3, 3),
        err("a\\", "", "Invalid extended atom escape", 1, 2),
    });
}

TEST(RegExpEscapes, UnicodeEscapes) {
    // Two different limits are tested. 110000 can be read as a number but lies above 10FFFF, so
    // the escape is invalid and the label is its `u`. Nine F digits need 36 bits and already fail
    // while the digits are read, with a message of their own.
    testing::expect_errors({
        err("\\u{110000}", "u", "Invalid unicode escape sequence", 1, 2),
        err("\\u{}", "u", "Invalid unicode escape sequence", 1, 2),
        err("\\u12", "u", "Invalid unicode escape sequence", 1, 2),
        err("\\u{FFFFFFFFF}", "u", "Number is too large in hex digits", 2, 11),
    });
    // Hex and decimal overflow also differ in their help: the hex one names the code point range,
    // the decimal one speaks of a maximum value in general.
    auto hex = check("\\u{FFFFFFFFF}", "u");
    ASSERT_FALSE(hex.has_value());
    EXPECT_EQ(hex.error().help(),
              std::optional<std::string_view>("Use a valid code point value (0x0 to 0x10FFFF)"));
    auto dec = check("\\99999999999999999999", "u");
    ASSERT_FALSE(dec.has_value());
    EXPECT_EQ(dec.error().help(),
              std::optional<std::string_view>("The number exceeds the maximum allowed value"));
    // The limit is on the value and not on the digit count, so ten digits with leading zeros still
    // give 0x41. The last two are malformed escapes that pass without `u` because they fall back
    // to the plain letter u.
    testing::expect_accepted(
        {{"\\u{10FFFF}", "u"}, {"\\u{0000000041}", "u"}, {"\\u12", ""}, {"\\u{", ""}});
}

TEST(RegExpEscapes, ReferencesByName) {
    testing::expect_accepted({
        {"(?<a>.)\\k<a>", ""},
        {"\\k<a>(?<a>.)", ""},
        {"\\k<a>", ""},  // no named group and no `u`: identity escape k, then <a>
        {"(?<\\u0061>x)\\k<\\u0061>", ""},
        {"(?<$_\\u200C>x)\\k<$_\\u200C>", "u"},
        {"(?<\xF0\x9D\x92\x9C>x)", ""},  // U+1D49C, an astral identifier start
        {"(?<\\ud835\\udc9c>x)", ""},    // the same through an escaped pair
        {"(?<\\u{1d49c}>x)", ""},
    });
    testing::expect_errors({
        err("(?<b>x)\\k<a>", "", "Invalid named reference", 7, 12),
        err("\\k<a>", "u", "Invalid named reference"),
        err("(?<a>x)\\k", "", "Group specifier is empty", 7, 9),
        err("\\k", "u", "Group specifier is empty"),
        err("(?<>a)", "", "Unterminated capturing group name", 2, 3),
        err("(?<a", "u", "Unterminated capturing group name", 2, 4),
        err("(?<a-b>x)", "", "Unterminated capturing group name", 2, 4),
        err("(?<1a>x)", "", "Unterminated capturing group name"),
        err("(?<a\\x41>x)", "", "Invalid unicode escape sequence", 4, 5),
        err("(?<\\u0031>x)", "", "Invalid unicode escape sequence", 3, 9),
        err("(?<a\\u{110000}>x)", "u", "Invalid unicode escape sequence"),
        err("(?<\xF0\x9F\x98\x80>x)", "", "Invalid surrogate pair", 3, 7),
        err("(?<\xF0\x9F\x98\x80>x)", "u", "Unterminated capturing group name"),
    });
}

TEST(RegExpEscapes, NamedReferenceHelpListsNamesAsWrittenInOrderOfAppearance) {
    auto r = check("(?<b>x)(?<a>y)\\k<c>", "u");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().help(), std::optional<std::string_view>("Valid group names are: b, a"));
    auto none = check("\\k<c>", "u");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().help(),
              std::optional<std::string_view>(
                  "There are no named capturing groups defined in this pattern"));
    // The help quotes the source spelling, so the escape shows up undecoded even though names are
    // matched in decoded form.
    auto written = check("(?<\\u0061b>x)\\k<c>", "");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().help(),
              std::optional<std::string_view>("Valid group names are: \\u0061b"));
}

TEST(RegExpEscapes, GroupNamesCompareDecoded) {
    // A name written with an escape is the same name as the plain one.
    testing::expect_accepted({{"(?<\\u0061>x)\\k<a>", ""}, {"(?<a>x)\\k<\\u{61}>", "u"}});
    auto r = check("(?<\\u0061>x)\\k<a>", "");
    ASSERT_TRUE(r.has_value());
    const auto& group = std::get<std::unique_ptr<CapturingGroup>>(first_term(*r).node);
    // The tree keeps the group's name as written, while the reference holds `a`. Code that pairs
    // references with groups must decode the group's name first, because these two strings differ
    // although the names match.
    EXPECT_EQ(group->name, std::optional<std::string_view>("\\u0061"));
    EXPECT_EQ(std::get<NamedReference>(r->body.alternatives[0].terms[1].node).name, "a");
}

// The wording depends on the count: none, the singular for 1, the plural for 3. Groups after the
// reference count too, as \2(a) reports one group.
TEST(RegExpEscapes, IndexedReferenceHelpByCount) {
    struct Case {
        const char* pattern;
        const char* help;
    };
    const Case cases[] = {
        {"\\1", "There are no capturing groups defined in this pattern"},
        {"\\2(a)", "This pattern only has 1 capturing group"},
        {"\\5(a)(b)(c)", "This pattern only has 3 capturing groups"},
    };
    for (const Case& c : cases) {
        // The `u` flag is needed for an error to appear at all; without it these numbers, being
        // above the group count, would be read as octal escapes.
        auto r = check(c.pattern, "u");
        ASSERT_FALSE(r.has_value()) << c.pattern;
        EXPECT_EQ(r.error().message(), "Invalid regular expression: Invalid indexed reference");
        EXPECT_EQ(r.error().help(), std::optional<std::string_view>(c.help)) << c.pattern;
    }
}

}  // namespace
}  // namespace korva::js_regexp_syntax
