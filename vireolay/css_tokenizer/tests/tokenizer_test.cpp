/*
 * Checks the tokenizer against tables of CSS snippets and with tests that call it directly. Each
 * table row is preprocessed, tokenized and turned into a one-line description, so a new case needs
 * just an input and its expected description. The direct tests hand raw bytes to the tokenizer and
 * look at offsets, repr, text and numbers. Others go the opposite way, building tokens with
 * make_token and reading their repr back, or check which fields survive a copy of a
 * ComponentValue.
 */
#include "vireolay/css_tokenizer/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_tokenizer/tests/describe.h"

namespace vireolay::css_tokenizer {
namespace {

// Both fields are C strings, so a row cannot hold a NUL byte: the input would end there. A NUL
// case has to pass an explicit length, as the preprocessing test below does.
struct TokenCase {
    const char* input;
    const char* expected;
};

class Tokenize : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokenize, GivesTheTokens) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(describe(tokenize(css_parser::preprocess(c.input))), c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(Comments, Tokenize,
                         testing::Values(TokenCase{"a/**/b", "ident(a) ident(b)"},
                                         TokenCase{"/* open", ""},
                                         TokenCase{"/**//**/x/*", "ident(x)"},
                                         TokenCase{"a /* c */ b", "ident(a) ws ws ident(b)"}));

// The "n" marks a number written with a fraction or an exponent, so 1e3 has it although its value
// is whole. In "10\70x" the escape is hex 70, the letter p, which makes the unit px. The long
// fraction is too small for a float on its own; it gives 1e+09 because the exponent is applied
// before narrowing.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Tokenize,
    testing::Values(TokenCase{"12px", "dim(12,px)"}, TokenCase{"1.5e2%", "pct(150)"},
                    TokenCase{"1e3", "num(1000,n)"}, TokenCase{"+.5", "num(0.5,n)"},
                    TokenCase{"-7", "num(-7)"}, TokenCase{"1e", "dim(1,e)"},
                    TokenCase{"1e+", "dim(1,e) '+'"}, TokenCase{"3.", "num(3) '.'"},
                    TokenCase{"1.5.5", "num(1.5,n) num(0.5,n)"}, TokenCase{"10\\70x", "dim(10,px)"},
                    TokenCase{"2-x", "dim(2,-x)"}, TokenCase{"1e400", "num(inf,n)"},
                    TokenCase{"1e-400", "num(0,n)"},
                    TokenCase{"0.000000000000000000000000000000000000000000000000001e60",
                              "num(1e+09,n)"},
                    TokenCase{"U+26", "ident(U) num(26)"}));

// What follows a sign decides its token: "-x" is a name, "-7" a number, "-->" a token of its own
// and "- " a lone character. An escape can start a name too, so "-\41" reads as -A. A digit
// cannot, so "@1" leaves the at sign alone.
INSTANTIATE_TEST_SUITE_P(
    Signs, Tokenize,
    testing::Values(TokenCase{"-->", "cdc"}, TokenCase{"<!--", "cdo"},
                    TokenCase{"<!-", "'<' '!' '-'"}, TokenCase{"-x", "ident(-x)"},
                    TokenCase{"- ", "'-' ws"}, TokenCase{"--custom", "ident(--custom)"},
                    TokenCase{"-\\41", "ident(-A)"}, TokenCase{"+ .", "'+' ws '.'"},
                    TokenCase{"@media", "at(media)"}, TokenCase{"@-x", "at(-x)"},
                    TokenCase{"@ x", "'@' ws ident(x)"}, TokenCase{"@1", "'@' num(1)"}));

// The one space after a hex escape belongs to the escape, so "\41 B" is the single name AB.
// Escapes for zero, for surrogates and for values past 10FFFF give U+FFFD. A backslash before a
// line break is no escape and stands alone. "#123" is a hash without the id mark because a digit
// cannot start an identifier.
INSTANTIATE_TEST_SUITE_P(
    Names, Tokenize,
    testing::Values(TokenCase{"\\41 B", "ident(AB)"}, TokenCase{"\\0", "ident(\xEF\xBF\xBD)"},
                    TokenCase{"\\110000x", "ident(\xEF\xBF\xBDx)"},
                    TokenCase{"\\d800", "ident(\xEF\xBF\xBD)"},
                    TokenCase{"a\\", "ident(a\xEF\xBF\xBD)"},
                    TokenCase{"\\\nx", "'\\' ws ident(x)"}, TokenCase{"#123", "hash(123)"},
                    TokenCase{"#abc", "hash(abc,id)"}, TokenCase{"#-a", "hash(-a,id)"},
                    TokenCase{"#", "'#'"}, TokenCase{"# a", "'#' ws ident(a)"},
                    TokenCase{"caf\xC3\xA9", "ident(caf\xC3\xA9)"},
                    TokenCase{"rgb(1)", "func(rgb) num(1) ')'"}));

// In "'a\nb'" the line break ends the bad string and becomes whitespace, and the last quote then
// opens a new, empty string. A quoted argument makes url( an ordinary function, with one
// whitespace token kept before the string. In the last row the first backslash escapes the second,
// so the first parenthesis closes the url and the next is a token by itself.
INSTANTIATE_TEST_SUITE_P(
    StringsAndUrls, Tokenize,
    testing::Values(TokenCase{"'a\"b'", "string(a\"b)"}, TokenCase{"\"open", "string(open)"},
                    TokenCase{"'a\nb'", "bad-string ws ident(b) string()"},
                    TokenCase{"'a\\\nb'", "string(ab)"}, TokenCase{"'a\\", "string(a)"},
                    TokenCase{"'\\41'", "string(A)"}, TokenCase{"url( a.png )", "url(a.png)"},
                    TokenCase{"url( 'a.png' )", "func(url) ws string(a.png) ws ')'"},
                    TokenCase{"URL(\"x\")", "func(URL) string(x) ')'"},
                    TokenCase{"url(a b)", "bad-url"},
                    TokenCase{"url(a\"b) x", "bad-url ws ident(x)"},
                    TokenCase{"url(a\\)b)", "url(a)b)"}, TokenCase{"url(a(b)", "bad-url"},
                    TokenCase{"url(a\\\n)", "bad-url"}, TokenCase{"url(", "url()"},
                    TokenCase{"url(x", "url(x)"}, TokenCase{"url(a\x01)", "bad-url"},
                    TokenCase{"url(a\\\\))", "url(a\\) ')'"}));

INSTANTIATE_TEST_SUITE_P(
    Punctuation, Tokenize,
    testing::Values(TokenCase{"a:b;c,d", "ident(a) ':' ident(b) ';' ident(c) ',' ident(d)"},
                    TokenCase{"{[()]}", "'{' '[' '(' ')' ']' '}'"},
                    TokenCase{"\t \n x", "ws ident(x)"},
                    TokenCase{"a\r\nb\fc", "ident(a) ws ident(b) ws ident(c)"},
                    TokenCase{"\xE2\x82\xAC", "ident(\xE2\x82\xAC)"}, TokenCase{"!", "'!'"}));

TEST(Tokenizer, ReprIsTheExactSourceOfEachToken) {
    const std::string text = "a/*c*/ 12px url( x ) 'y'";
    Tokenizer tokenizer(text);
    ComponentValue token;
    std::vector<std::pair<size_t, std::string>> seen;
    while (tokenizer.next(token)) seen.emplace_back(tokenizer.token_start(), token.repr);
    // The offsets jump from 0 to 6 because the five bytes of the comment, 1 to 5, belong to no
    // token.
    const std::vector<std::pair<size_t, std::string>> expected = {
        {0, "a"}, {6, " "}, {7, "12px"}, {11, " "}, {12, "url( x )"}, {20, " "}, {21, "'y'"}};
    EXPECT_EQ(seen, expected);
}

TEST(Tokenizer, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
    // A lone continuation byte, a truncated sequence, an overlong form and a
    // surrogate: each byte reads as U+FFFD and the source bytes stay in repr.
    const std::string text = "a\x80 b\xE2\x82 \xC0\xAF \xED\xA0\x80 \xFF'\x80'";
    const auto tokens = tokenize(text);
    std::string joined;
    for (const auto& t : tokens) joined += t.repr;
    // This holds only for input without comments, whose bytes are in no repr.
    EXPECT_EQ(joined, text);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].kind, css_kind::kIdent);
    // U+FFFD counts as a name code point, so the stray byte continues the name instead of ending
    // it.
    EXPECT_EQ(tokens[0].text, "a\xEF\xBF\xBD");
    EXPECT_EQ(tokens.back().kind, css_kind::kString);
    EXPECT_EQ(tokens.back().text, "\xEF\xBF\xBD");
}

TEST(Tokenizer, PreprocessingFoldsLineBreaksAndNul) {
    // The length is given because the literal holds a NUL. The expected text is split before the
    // e, which would otherwise be read as one more hex digit of the escape \xBD.
    EXPECT_EQ(css_parser::preprocess(std::string("a\r\nb\rc\fd\0e", 10)),
              "a\nb\nc\nd\xEF\xBF\xBD"
              "e");
    // The first CR stands alone and the second pairs with the LF, so three bytes become two line
    // feeds.
    EXPECT_EQ(css_parser::preprocess("\r\r\n"), "\n\n");
}

struct ReprCase {
    ComponentValue token;
    const char* repr;
};

TEST(MakeToken, CreatedTokensReadBackAsThemselves) {
    // The escapes keep a repr from reading as something else. A plain "2e3" would be the number
    // 2000, so the e is written as \65, and the space after it keeps the 3 out of the escape. In
    // the same way \31 stands for the 1 that could not start an identifier.
    const ReprCase cases[] = {
        {make_token(css_kind::kDimension, "px", 7, 1), "7px"},
        {make_token(css_kind::kDimension, "e3", 2), "2\\65 3"},
        {make_token(css_kind::kPercentage, "", 12.5f), "12.5%"},
        {make_token(css_kind::kNumber, "", -0.25f, 1), "-0.25"},
        {make_token(css_kind::kHash, "ff0000ff"), "#ff0000ff"},
        {make_token(css_kind::kIdent, "a b"), "a\\ b"},
        {make_token(css_kind::kIdent, "1x"), "\\31 x"},
        {make_token(css_kind::kString, "say \"hi\""), "\"say \\\"hi\\\"\""},
        {make_token(css_kind::kComma, ""), ","},
    };
    for (const ReprCase& c : cases) {
        EXPECT_EQ(c.token.repr, c.repr);
        // Reading the repr gives the same token back.
        const auto read = tokenize(c.token.repr);
        // Checked with ASSERT because the lines after it index the first token.
        ASSERT_EQ(read.size(), 1u) << c.repr;
        EXPECT_EQ(read[0].kind, c.token.kind) << c.repr;
        EXPECT_EQ(read[0].text, c.token.text) << c.repr;
        EXPECT_EQ(read[0].number, c.token.number) << c.repr;
    }
    EXPECT_EQ(make_token(css_kind::kHash, "abc").hash_is_id, 1);
    EXPECT_EQ(make_token(css_kind::kHash, "00ff00ff").hash_is_id, 0);
}

// A copy depends on the kind: number, hash_is_id and children are set here on an identifier, which
// uses none of them, and come out of the copy at their defaults.
TEST(ComponentValueCopy, KeepsOnlyTheFieldsOfItsKind) {
    ComponentValue ident;
    ident.kind = css_kind::kIdent;
    ident.text = "a";
    ident.repr = "a";
    ident.number = 3;
    ident.hash_is_id = 1;
    ident.children.emplace_back();
    const ComponentValue copy = ident;
    EXPECT_EQ(copy.text, "a");
    EXPECT_EQ(copy.repr, "a");
    EXPECT_EQ(copy.number, 0);
    EXPECT_EQ(copy.hash_is_id, 0);
    EXPECT_TRUE(copy.children.empty());

    const auto values = css_parser::parse_component_values("f(1px #ab)", css_parser::kGroup);
    ASSERT_EQ(values.size(), 1u);
    ComponentValue deep;
    // Assignment to an existing value, where the copy above was a construction. The children are
    // 1px, the whitespace and #ab, and each must keep the fields of its own kind.
    deep = values[0];
    ASSERT_EQ(deep.children.size(), 3u);
    EXPECT_EQ(deep.children[0].number, 1);
    EXPECT_EQ(deep.children[2].hash_is_id, 1);
}

}  // namespace
}  // namespace vireolay::css_tokenizer

namespace vireolay::css_tokenizer {
namespace {

// Numbers read as the correctly rounded double of their text, then as f32,
// whether they take the short path (few digits, no exponent) or not.
TEST(TokenizerNumbers, ValuesAreTheRoundedDoubleOfTheText) {
    // 99999999999999.9 has 15 digits and takes the short path; one more nine gives 16 digits and
    // the long one. 16777217 is 2^24 + 1, exact as a double but not as a float, so it checks the
    // second rounding.
    for (const char* text :
         {"0.1", "123.456", "-0.3", "+.5", "99999999999999.9", "999999999999999.9", "1.5e3",
          "0.000000000000001", "3.14159265358979", "7", "-0", "16777217", "0.30000000000000004",
          "2.5e-3", "1234567890123456789"}) {
        const std::vector<ComponentValue> tokens = tokenize(text);
        ASSERT_EQ(tokens.size(), 1u) << text;
        EXPECT_EQ(tokens[0].number, static_cast<float>(std::strtod(text, nullptr))) << text;
        // Negative zero compares equal to zero, so only the sign bit shows that "-0" kept its
        // sign.
        EXPECT_EQ(std::signbit(tokens[0].number), text[0] == '-') << text;
    }
}

}  // namespace
}  // namespace vireolay::css_tokenizer
