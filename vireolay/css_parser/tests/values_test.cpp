/*
 * Checks the helpers that work on grouped values: lower-casing identifiers, removing whitespace,
 * searching for var() and writing values back as text. Most cases group a short text, apply one
 * helper and compare the serialized result, so a failure in the serializer can show up in the
 * whitespace tests too.
 */
#include "vireolay/css_parser/values.h"

#include <gtest/gtest.h>

#include <string>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {
namespace {

std::vector<ComponentValue> grouped(std::string_view text) {
    // Whitespace tokens are kept, so the tests can strip them through remove_whitespace and see
    // its effect.
    return parse_component_values(text, kGroup);
}

TEST(IdentText, LowerCasesAsciiExceptCustomNames) {
    EXPECT_EQ(ident_text(grouped("AuTo")[0]), "auto");
    EXPECT_EQ(ident_text(grouped("--MyVar")[0]), "--MyVar");
    // Neither a string token nor a function is an identifier, whatever its text; both give an
    // empty result.
    EXPECT_EQ(ident_text(grouped("\"auto\"")[0]), "");
    EXPECT_EQ(ident_text(grouped("AUTO(")[0]), "");
    // Only A to Z change.
    EXPECT_EQ(ident_text(grouped("\xC3\x89T\xC3\x89")[0]), "\xC3\x89t\xC3\x89");
}

TEST(RemoveWhitespace, StripsNestedWhitespace) {
    auto values = grouped("a ( b , c )");
    // Both levels shrink: the outer whitespace goes, and the block keeps only b, the comma and c.
    remove_whitespace(values, false);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].text, "a");
    ASSERT_EQ(values[1].kind, css_kind::kParenBlock);
    ASSERT_EQ(values[1].children.size(), 3u);
    EXPECT_EQ(values[1].children[1].kind, css_kind::kComma);
}

TEST(RemoveWhitespace, ComparisonSpacesStayOnlyWhenAsked) {
    auto kept = grouped("(width < = 10px) (a > = b) (c = < d)");
    remove_whitespace(kept, true);
    // A space stays between "<" or ">" and a following "=", where dropping it would make the text
    // read as "<=" or ">=". The reverse order, "= <", is closed up.
    EXPECT_EQ(serialize_component_values(kept, -1, false), "(width< =10px)(a> =b)(c=<d)");
    auto dropped = grouped("(width < = 10px)");
    remove_whitespace(dropped, false);
    EXPECT_EQ(serialize_component_values(dropped, -1, false), "(width<=10px)");
}

TEST(RemoveWhitespace, ShortListsSeeTheRemainingNeighboursLongListsTheOriginalOnes) {
    // "<" ws comment ws "=": in a short list the second whitespace, once the
    // first is gone, has "<" before it and stays; in a long list it had a
    // whitespace token before it and goes.
    const std::string pair = "< /**/ =";
    auto short_list = css_tokenizer::tokenize(pair);
    // The comment leaves no token, so two whitespace tokens stand side by side between "<" and
    // "=".
    ASSERT_EQ(short_list.size(), 4u);
    remove_whitespace(short_list, true);
    EXPECT_EQ(serialize_component_values(short_list, -1, false), "< =");

    std::string long_text = pair;
    // Each " x" adds two tokens: 4 + 60 = 64, past the 50 checked below.
    for (int i = 0; i < 30; ++i) long_text += " x";
    auto long_list = css_tokenizer::tokenize(long_text);
    ASSERT_GT(long_list.size(), 50u);
    remove_whitespace(long_list, true);
    // Only the first two values are written, which shows that both whitespace tokens after "<" are
    // gone.
    EXPECT_EQ(serialize_component_values(long_list, 2, false), "<=");
}

TEST(ContainsVar, FindsVarAtAnyDepthInAnyCase) {
    EXPECT_TRUE(contains_var(grouped("calc(1px + (VAR(--x)))")));
    EXPECT_TRUE(contains_var(grouped("[{var(--y)}]")));
    // A bare identifier is not a function, and a name that merely starts with "var" does not
    // match.
    EXPECT_FALSE(contains_var(grouped("var")));
    EXPECT_FALSE(contains_var(grouped("vars(--x) variable(--y)")));
}

// With strip set, whitespace is removed before writing; separate is handed to the serializer,
// which then puts spaces around operators and commas, as in "f(a , b)".
struct SerializeCase {
    const char* text;
    bool strip;
    bool separate;
    const char* expected;
};

TEST(Serialize, WritesTokensAsWrittenAndValuesFromTheirParts) {
    const SerializeCase cases[] = {
        {"calc( 1px + 2px )", false, false, "calc( 1px + 2px )"},
        {"calc( 1px + 2px )", true, true, "calc(1px + 2px)"},
        {"a/* c */b", false, false, "ab"},
        {"\\41 x 1.50E1px #AbC 'q\\'' url( u )", false, false,
         "\\41 x 1.50E1px #AbC 'q\\'' url( u )"},
        {"[a]{b}(c)", false, false, "[a]{b}(c)"},
        {"f(a,b)", true, true, "f(a , b)"},
        {"(unclosed", false, false, "(unclosed)"},
    };
    for (const SerializeCase& c : cases) {
        auto values = grouped(c.text);
        if (c.strip) remove_whitespace(values, false);
        EXPECT_EQ(serialize_component_values(values, -1, c.separate), c.expected) << c.text;
    }
}

TEST(Serialize, CountSelectsTheFirstValues) {
    const auto values = grouped("a b c");
    EXPECT_EQ(serialize_component_values(values, 0, true), "");
    // Whitespace counts as a value: the first three are a, a space and b, and c has index 4.
    EXPECT_EQ(serialize_component_values(values, 3, false), "a b");
    EXPECT_EQ(serialize_component_value(values[4], false), "c");
}

TEST(SerializeDeathTest, CountPastTheListStopsTheProcess) {
    const auto values = grouped("a");
    // The list has one value, so a count of 2 is out of range; the death test runs the call in a
    // child process.
    EXPECT_DEATH(serialize_component_values(values, 2, false), "count past the list");
}

TEST(Serialize, CreatedTokensSerialiseAsTheirValue) {
    // A value rewritten with a created token writes that token, not nothing.
    auto values = grouped("calc(1px + 2px) x");
    // The created token replaces the whole calc() function and has no source text; "3px" comes
    // from its number and unit.
    values[0] = css_tokenizer::make_token(css_kind::kDimension, "px", 3);
    EXPECT_EQ(serialize_component_values(values, -1, false), "3px x");
}

}  // namespace
}  // namespace vireolay::css_parser
