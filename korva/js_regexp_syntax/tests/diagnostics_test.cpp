// The catalogue's words as scripts see them: one failing pattern for each
// message, with its full text and help.
#include <gtest/gtest.h>

#include "korva/js_regexp_syntax/regexp_diagnostics.h"
#include "korva/js_regexp_syntax/tests/check_fixture.h"

namespace korva::js_regexp_syntax {
namespace {

// Holds message and help to the letter, so a change of wording in the catalogue has to be made
// here too. Labels are not compared; the class tests do that for their own messages.
TEST(RegExpDiagnostics, MessagesAndHelp) {
    struct Case {
        const char* pattern;
        const char* flags;
        const char* message;
        // Must not be null, since a `string_view` is built from it. A diagnostic without help
        // therefore cannot be a row of this table.
        const char* help;
    };
    // Shared by the two rows for a quantifier with nothing before it, whose messages differ by
    // mode while the help stays the same.
    const char* quantifier_help =
        "Quantifiers must follow an expression. To match literally, escape it with `\\`";
    // Similar patterns stand side by side where the mode or the form picks the message. `[b-a]` is
    // a "class atom" range with `u` and a "class set" range with `v`. `\p{Lx}` may be a wrong name
    // or a wrong value, so its message says "name and/or value", whereas `\p{sc=Lx}` gets the
    // shorter "name". `Basic_Emoji` fails with `u` because it needs `v`, and with `v` because `\P`
    // negates it.
    const Case cases[] = {
        {"(?<a>x)(?<a>y)", "", "Duplicated capturing group names",
         "Duplicate names must be in different alternatives"},
        {"a)", "", "Could not parse the entire pattern",
         "Check for unbalanced brackets or invalid escape sequences"},
        {"*", "", "Invalid braced quantifier", quantifier_help},
        {"\\", "", "Invalid extended atom escape",
         "Use a valid escape sequence or remove the backslash"},
        {"+", "u", "Lone quantifier found, expected with `Atom`", quantifier_help},
        {"a{1,9007199254740992}", "", "Number is too large in braced quantifier",
         "Use a smaller number in the quantifier"},
        {"a{2,1}", "", "Numbers out of order in braced quantifier",
         "In `{n,m}`, the minimum `n` must be less than or equal to the maximum `m`"},
        {"(?-:a)", "", "Empty modifiers",
         "Use `(?:...)` for non-capturing groups or add modifiers"},
        {"(?i-i:a)", "", "Invalid modifiers", "A modifier cannot be both enabled and disabled"},
        {"(?mm:a)", "", "Duplicated modifier", "Each modifier can only appear once"},
        {"(?u:a)", "", "Unknown modifiers", "Valid modifiers are: i, m, s"},
        {"(?=a", "", "Unterminated lookaround assertion", "Add the missing closing delimiter"},
        {"(?:a", "", "Unterminated ignore group", "Add the missing closing delimiter"},
        {"(?<a", "", "Unterminated capturing group name", "Add the missing closing delimiter"},
        {"[a", "", "Unterminated character class", "Add the missing closing delimiter"},
        {"[[a]", "v", "Unterminated character class", "Add the missing closing delimiter"},
        {"[[a", "v", "Unterminated nested class", "Add the missing closing delimiter"},
        {"[\\q{a", "v", "Unterminated class string disjunction",
         "Add the missing closing delimiter"},
        {"\\p{L", "u", "Unterminated unicode property escape", "Add the missing closing delimiter"},
        {"(?<\xF0\x9F\x98\x80>x)", "", "Invalid surrogate pair",
         "A high surrogate (0xD800-0xDBFF) must be followed by a low surrogate (0xDC00-0xDFFF)"},
        {"\\u{", "u", "Invalid unicode escape sequence",
         "Use `\\uXXXX` or `\\u{XXXXX}` format for unicode escapes"},
        {"\\k", "u", "Group specifier is empty",
         "Provide a name for the capturing group: `(?<name>...)`"},
        {"\\p{Lx}", "u", "Invalid unicode property name and/or value",
         "Check the property name spelling or use a valid Unicode property"},
        {"\\p{sc=Lx}", "u", "Invalid unicode property name",
         "Check the property name spelling or use a valid Unicode property"},
        {"\\p{Basic_Emoji}", "u", "Invalid unicode property `Basic_Emoji`",
         "Enable `UnicodeSetsMode` to use this property"},
        {"\\P{Basic_Emoji}", "v", "Property name `Basic_Emoji` is not allowed here",
         "Negated character classes cannot contain properties that match string related unicode "
         "properties"},
        {"[^\\q{ab}]", "v", "Invalid character class with strings unicode property",
         "Properties that match string related unicode properties require the `v` flag"},
        {"[b--]", "", "Character class range out of order",
         "If you meant to use set subtraction `--`, enable the `v` flag"},
        {"[b-a]", "u", "Character class atom range out of order",
         "In a character range `[a-z]`, the first character must have a smaller code point than "
         "the second"},
        {"[b-a]", "v", "Character class set range out of order",
         "In a character range `[a-z]`, the first character must have a smaller code point than "
         "the second"},
        {"[\\w-a]", "u", "Character class range with invalid atom",
         "Character class ranges must use single characters, not character classes or escape "
         "sequences like `\\d`"},
        {"[&&]", "v", "Expected nonempty class set expression",
         "Add characters or properties to the class set expression"},
        {"[a&&b--c]", "v", "Unexpected character inside of class intersection",
         "Escape this character with `\\` or remove it"},
        {"[a--b&&c]", "v", "Unexpected character inside of class subtraction",
         "Escape this character with `\\` or remove it"},
        {"[a&&&b]", "v", "Unexpected `&` inside of class intersection",
         "A third `&` is not allowed after `&&`. Did you mean `[a&&[b]]`?"},
        {"[[^\\q{ab}]]", "v", "Invalid class operands inside of character class contents",
         "Negated character classes cannot contain string related unicode properties"},
        {"[\\z]", "u", "Invalid class atom",
         "This character or escape sequence is not valid inside a character class"},
    };
    for (const Case& c : cases) {
        // Names the row in every failure below, as the loop reports the same source lines for all
        // of them.
        SCOPED_TRACE(::testing::Message() << "/" << c.pattern << "/" << c.flags);
        auto r = testing::check(c.pattern, std::string_view(c.flags));
        // ASSERT is needed because the lines below read `error()`, which must not be called on an
        // accepted pattern. It ends the whole test, so rows after an accepted one are not run.
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), std::string(testing::kPrefix) + c.message);
        // Comparing optionals makes a missing help text fail as a plain mismatch; nothing is
        // dereferenced.
        EXPECT_EQ(r.error().help(), std::optional<std::string_view>(c.help));
        EXPECT_EQ(r.error().severity(), Severity::Error);
        // Code scope and note have to be unset, not merely empty. A constructor that starts to
        // fill either of them breaks every row that reaches it.
        EXPECT_FALSE(r.error().code_scope().has_value());
        EXPECT_FALSE(r.error().note().has_value());
    }
}

// Calls the constructors directly, without the checker, so only the texts are tested here and not
// when they are raised. The spans are arbitrary and are not compared.
TEST(RegExpDiagnostics, ConstructorsThatNoShortPatternReaches) {
    // Reaching this through the checker would take a pattern with more groups than the capture
    // count allows.
    auto many = regexp_diag::capture_count_exhausted(Span{4, 4});
    EXPECT_EQ(many.message(), "Invalid regular expression: Too many capturing groups");
    EXPECT_EQ(many.help(), std::optional<std::string_view>(
                               "Use non-capturing groups `(?:...)` to reduce the count"));
    // The names are out of alphabetical order on purpose of the comparison: the help must list
    // them as given, "b, a, c", joined by a comma and a space, neither sorted nor reversed.
    auto names = regexp_diag::backreference_name_invalid(Span{0, 5}, {"b", "a", "c"});
    EXPECT_EQ(names.help(), std::optional<std::string_view>("Valid group names are: b, a, c"));
    // Arguments are inserted as they are, braces and backquotes included.
    auto flag = regexp_diag::flag_unknown(Span{0, 2}, "{}");
    // A flag of `{}` would be taken for a placeholder if the finished text were formatted a second
    // time. It has to come out unchanged between the backquotes.
    EXPECT_EQ(flag.message(), "Invalid regular expression: Unknown flag: `{}` found");
}

}  // namespace
}  // namespace korva::js_regexp_syntax
