/*
 * Feeds short HTML strings to the tokenizer and checks the tokens and parse errors that come back.
 * One helper drives the tokenizer up to Eof, switching its state after start tags as tree
 * construction would, and renders the tokens as compact strings. The parameterized tables compare
 * those strings and the numeric error kinds, in order, with expected lists. The tests after the
 * tables look at what the strings leave out: spans, positions, error details, state visit counts,
 * attribute lookups and the kind checks of the accessors.
 */
#include "vireolay/html_parser/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8/utf8.h"
#include "vireolay/html_parser/tests/text_states.h"

namespace vireolay::html_parser {
namespace {

using testing_support::text_state_after;

// A negative code point gives an empty string, because the cast to uint32_t would otherwise turn
// -1, the value an Eof token carries, into a huge code point.
std::string utf8(int32_t cp) {
    std::string s;
    if (cp >= 0) platform::utf8::append(s, static_cast<uint32_t>(cp));
    return s;
}

// Renders a token as a prefix and its payload, the notation the tables are written in. A doctype
// becomes name|public|system with "-" for an identifier whose flag is off, so an absent identifier
// and an empty one look different: "D:html|-|s" against "D:html||s". An attribute without a value
// and one with an empty value look the same, "b=". Changing the format means changing the expected
// strings in the tables.
std::string describe(const HtmlToken& t) {
    switch (t.kind) {
        case HtmlTokenKind::Doctype: {
            // The name is dereferenced without a check. DoctypeTokenHasAllStringsPresent pins the
            // guarantee this relies on: all three strings exist even for a bare "<!DOCTYPE>".
            const DoctypeData& d = as_doctype(t);
            return "D:" + *d.name + "|" + (d.has_public_identifier ? *d.public_identifier : "-") +
                   "|" + (d.has_system_identifier ? *d.system_identifier : "-") +
                   (d.force_quirks ? "|quirks" : "");
        }
        case HtmlTokenKind::StartTag: {
            const StartTagData& s = as_start_tag(t);
            // A tag outside the known set shows as "?", so "<foo-bar>" gives "S:?" and the tables
            // don't check the spelling of such a name.
            std::string out =
                "S:" + (s.tag == tag::kUnknown ? std::string("?") : std::string(tag::name(s.tag)));
            for (const ParseAttribute& a : s.attributes) out += " " + a.name + "=" + a.value;
            if (s.is_self_closing) out += " /";
            return out;
        }
        case HtmlTokenKind::EndTag:
            return "E:" + std::string(tag::name(as_end_tag(t).tag));
        case HtmlTokenKind::Comment:
            return "C:" + std::get<CommentData>(t.payload).text;
        case HtmlTokenKind::Whitespace:
            return "w:" + utf8(std::get<CharacterData>(t.payload).code_point);
        case HtmlTokenKind::Character:
            return "c:" + utf8(std::get<CharacterData>(t.payload).code_point);
        case HtmlTokenKind::Cdata:
            return "d:" + utf8(std::get<CharacterData>(t.payload).code_point);
        case HtmlTokenKind::Null:
            return "n:";
        case HtmlTokenKind::Eof:
            return "EOF";
    }
    // Reached only if kind holds a value that no case names. As the switch has no default, a
    // compiler that warns about unhandled enumerators can point out a newly added kind.
    return "?";
}

// Result of one run. tokens and described run in parallel, so described[i] is the rendering of
// tokens[i], and error_kinds[i] is the kind of errors.errors[i]. The Eof token is included as the
// last entry.
struct TokenRun {
    std::vector<HtmlToken> tokens;
    std::vector<std::string> described;
    std::vector<uint32_t> error_kinds;
    ParseErrorList errors;
};

// Settings for a run. initial_state has to stay the first member, because the case
// rcdata_without_last_start_tag sets it by position with {kStateRcdata}; the CDATA cases name
// their member instead.
struct Options {
    uint32_t initial_state = kStateData;
    // With this default, an end tag met in a text state before any start tag matches nothing:
    // starting in kStateRcdata, "</title>" comes out as eight characters.
    uint32_t last_start_tag = tag::kLast;
    bool cdata_allowed = false;
};

// Runs the tokenizer over the input until Eof. The last start tag is set once, before the loop,
// and is not updated here: a case such as "<title>a&amp;b</title>" ends in E:title only because
// the tokenizer notes the start tags it emits by itself.
TokenRun tokenize(std::string_view input, Options options = {}) {
    TokenRun run;
    Tokenizer tokenizer(input, run.errors);
    tokenizer.set_state(options.initial_state);
    tokenizer.set_last_start_tag(options.last_start_tag);
    // The bound ends the loop if the tokenizer never reaches Eof. The run then lacks its final
    // "EOF", so a table case fails instead of hanging.
    for (int guard = 0; guard < 10000; ++guard) {
        tokenizer.cdata_allowed = options.cdata_allowed ? 1 : 0;
        HtmlToken token;
        tokenizer.next_token(token);
        run.described.push_back(describe(token));
        // This has to happen before the next call, which already reads the element's text. Without
        // it, "<style>a&amp;b</style>" would be read as ordinary data and "&amp;" would come out
        // as a single "&". For tags without a text state of their own this sets kStateData.
        if (token.kind == HtmlTokenKind::StartTag)
            tokenizer.set_state(text_state_after(as_start_tag(token).tag));
        // Read before the token is moved from on the next step; the rendering above is also taken
        // before the move.
        const bool eof = token.kind == HtmlTokenKind::Eof;
        run.tokens.push_back(std::move(token));
        if (eof) break;
    }
    for (const ParseError& e : run.errors.errors) run.error_kinds.push_back(e.kind);
    return run;
}

using Tokens = std::vector<std::string>;
using Kinds = std::vector<uint32_t>;

// One row of a table. The input is a std::string and not a char pointer so that it can hold NUL
// bytes: those rows pass an explicit length, as in std::string("<a\0b>", 5), where a bare literal
// would end at the NUL. A wrong length would cut the input short or read past the literal.
struct TokenCase {
    const char* name;
    std::string input;
    Tokens tokens;
    Kinds errors;
    Options options = {};
};

class TokenizeTest : public testing::TestWithParam<TokenCase> {};

// Both lists are compared whole, so an extra, missing or reordered entry fails the case. Tokens
// and errors are separate lists; where an error falls between two tokens is not checked here.
TEST_P(TokenizeTest, YieldsTokensAndErrors) {
    const TokenCase& c = GetParam();
    const TokenRun run = tokenize(c.input, c.options);
    EXPECT_EQ(run.described, c.tokens);
    EXPECT_EQ(run.error_kinds, c.errors);
}

// Makes the row's name part of the test name. GoogleTest requires such names to be unique within a
// suite instantiation and to consist of ASCII letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<TokenCase>& info) {
    return info.param.name;
}

// A tag cut off by the end of input yields no token, just an error: "ab<a x=\"1" gives a, b, EOF.
// Of two equal attribute names the first wins. A legacy reference without a semicolon is decoded
// in text, so "&notit;" becomes the not sign followed by "it;", but "&copy=1" inside an attribute
// value stays as written because an equals sign follows. In "?a=1&b=2" unquoted, error 21 appears
// twice, once for each equals sign inside the value.
INSTANTIATE_TEST_SUITE_P(
    DataAndTags, TokenizeTest,
    testing::Values(
        TokenCase{"empty", "", {"EOF"}, {}},
        TokenCase{"less_than_digit", "a<3", {"c:a", "c:<", "c:3", "EOF"}, {10}},
        TokenCase{"less_than_space", "< a>", {"c:<", "w: ", "c:a", "c:>", "EOF"}, {10}},
        TokenCase{"less_than_at_end", "<", {"c:<", "EOF"}, {10}},
        // The replay reads the bad byte again; it is reported once.
        TokenCase{"less_than_bad_byte", "<\xFF", {"c:<", "c:\uFFFD", "EOF"}, {0, 10}},
        TokenCase{"reference_then_bad_byte", "&\xFF", {"c:&", "c:\uFFFD", "EOF"}, {0}},
        TokenCase{"reference", "x&amp;y", {"c:x", "c:&", "c:y", "EOF"}, {}},
        TokenCase{"reference_two_points", "&NotEqualTilde;", {"c:\u2242", "c:\u0338", "EOF"}, {}},
        TokenCase{"no_reference", "a & b", {"c:a", "w: ", "c:&", "w: ", "c:b", "EOF"}, {}},
        TokenCase{
            "legacy_reference_in_text", "&notit;", {"c:\u00AC", "c:i", "c:t", "c:;", "EOF"}, {6}},
        TokenCase{"numeric_reference", "&#128;", {"c:\u20AC", "EOF"}, {5}},
        TokenCase{"numeric_cr_is_whitespace", "&#13;\t", {"w:\r", "w:\t", "EOF"}, {5}},
        TokenCase{"nul_in_data", std::string("a\0", 2), {"c:a", "n:", "EOF"}, {2}},
        TokenCase{"start_and_end_tag", "<p>x</p>", {"S:p", "c:x", "E:p", "EOF"}, {}},
        TokenCase{"unknown_tag", "<foo-bar>", {"S:?", "EOF"}, {}},
        TokenCase{"case_folding", "<DIV Class=X>", {"S:div class=X", "EOF"}, {}},
        TokenCase{"nul_in_tag_name", std::string("<a\0b>", 5), {"S:?", "EOF"}, {2}},
        TokenCase{
            "nul_in_attribute_name", std::string("<p \0x=1>", 8), {"S:p \uFFFDx=1", "EOF"}, {2}},
        TokenCase{"duplicate_attribute", "<a href=x href=y>", {"S:a href=x", "EOF"}, {24}},
        TokenCase{"duplicate_without_value", "<a x=1 x y=2>", {"S:a x=1 y=2", "EOF"}, {24}},
        TokenCase{"attribute_without_value", "<a b='1' c>", {"S:a b=1 c=", "EOF"}, {}},
        TokenCase{"eof_in_quoted_value", "ab<a x=\"1", {"c:a", "c:b", "EOF"}, {17}},
        TokenCase{"eof_in_single_quoted_value", "<a x='1", {"EOF"}, {18}},
        TokenCase{"eof_in_unquoted_value", "<a x=1", {"EOF"}, {19}},
        TokenCase{"eof_in_tag_name", "<abc", {"EOF"}, {9}},
        TokenCase{"eof_in_attribute_name", "<a b", {"EOF"}, {15}},
        TokenCase{"eof_after_quoted_value", "<a b=''", {"EOF"}, {22}},
        TokenCase{"eof_after_solidus", "<a/", {"EOF"}, {25}},
        TokenCase{"self_closing", "<br/>", {"S:br /", "EOF"}, {}},
        TokenCase{"solidus_not_before_gt", "<br/ >", {"S:br", "EOF"}, {26}},
        TokenCase{"reference_in_quoted_value", "<a title='&amp;'>", {"S:a title=&", "EOF"}, {}},
        TokenCase{"no_reference_in_unquoted_value",
                  "<a href=?a=1&b=2>",
                  {"S:a href=?a=1&b=2", "EOF"},
                  {21, 21}},
        TokenCase{"legacy_name_in_value_stays",
                  "<a href='?x&copy=1'>",
                  {"S:a href=?x&copy=1", "EOF"},
                  {}},
        TokenCase{"gt_ends_unquoted_reference", "<a x=&>", {"S:a x=&", "EOF"}, {}},
        TokenCase{"missing_space_after_value", "<a x='1'y>", {"S:a x=1 y=", "EOF"}, {23}},
        TokenCase{"quote_in_attribute_name", "<a b\"c=1>", {"S:a b\"c=1", "EOF"}, {16}},
        TokenCase{"equals_starts_attribute_name", "<a =b>", {"S:a =b=", "EOF"}, {16}},
        TokenCase{"bad_character_in_unquoted_value", "<a b=c`d>", {"S:a b=c`d", "EOF"}, {21}},
        TokenCase{"missing_value", "<a b=>", {"S:a b=", "EOF"}, {20}},
        TokenCase{"end_tag_drops_attributes", "</p foo=bar/>", {"E:p", "EOF"}, {}},
        TokenCase{"end_tag_open_digit", "</3>", {"C:3", "EOF"}, {13}},
        TokenCase{"end_tag_open_nul", std::string("</\0>", 4), {"C:\uFFFD", "EOF"}, {13}},
        TokenCase{"empty_end_tag", "</>x", {"c:x", "EOF"}, {11}},
        TokenCase{"eof_after_end_tag_open", "</", {"c:<", "c:/", "EOF"}, {12}},
        TokenCase{"processing_instruction", "<?xml ?>", {"C:?xml ?", "EOF"}, {8}}),
    case_name);

// In a text state an end tag counts only if its name equals that of the last start tag, ignoring
// case; "</tit>" or "</titlex>" in a title is replayed as characters. In script_double_escape,
// "<!--" followed by "<script>" makes the first "</script>" plain text, "-->" then leaves the
// escaped part, and the second "</script>" ends the element. With no inner "<script>", as in
// script_escaped_end_tag, the first "</script>" already ends it, even though the "<!--" is still
// open.
INSTANTIATE_TEST_SUITE_P(
    TextStates, TokenizeTest,
    testing::Values(
        TokenCase{"rcdata_reference_and_end",
                  "<title>a&amp;b</title>",
                  {"S:title", "c:a", "c:&", "c:b", "E:title", "EOF"},
                  {}},
        TokenCase{"rawtext_no_reference",
                  "<style>a&amp;b</style>",
                  {"S:style", "c:a", "c:&", "c:a", "c:m", "c:p", "c:;", "c:b", "E:style", "EOF"},
                  {}},
        TokenCase{"rcdata_longer_name_is_text",
                  "<title></titlex>",
                  {"S:title", "c:<", "c:/", "c:t", "c:i", "c:t", "c:l", "c:e", "c:x", "c:>", "EOF"},
                  {}},
        TokenCase{
            "rcdata_end_tag_with_space", "<title></TITLE >", {"S:title", "E:title", "EOF"}, {}},
        TokenCase{"rcdata_shorter_name_is_text",
                  "<title></tit>",
                  {"S:title", "c:<", "c:/", "c:t", "c:i", "c:t", "c:>", "EOF"},
                  {}},
        TokenCase{"rcdata_other_end_tag",
                  "<textarea></title>x</textarea>",
                  {"S:textarea", "c:<", "c:/", "c:t", "c:i", "c:t", "c:l", "c:e", "c:>", "c:x",
                   "E:textarea", "EOF"},
                  {}},
        TokenCase{"rcdata_nul", std::string("<title>\0", 8), {"S:title", "c:\uFFFD", "EOF"}, {2}},
        TokenCase{"rcdata_without_last_start_tag",
                  "</title>",
                  {"c:<", "c:/", "c:t", "c:i", "c:t", "c:l", "c:e", "c:>", "EOF"},
                  {},
                  {kStateRcdata}},
        TokenCase{"script_less_than", "<script>a<b", {"S:script", "c:a", "c:<", "c:b", "EOF"}, {}},
        TokenCase{"script_double_escape",
                  "<script><!--<script>x</script>-->y</script>",
                  {"S:script", "c:<", "c:!", "c:-", "c:-", "c:<", "c:s", "c:c",      "c:r", "c:i",
                   "c:p",      "c:t", "c:>", "c:x", "c:<", "c:/", "c:s", "c:c",      "c:r", "c:i",
                   "c:p",      "c:t", "c:>", "c:-", "c:-", "c:>", "c:y", "E:script", "EOF"},
                  {}},
        TokenCase{"script_escaped_end_tag",
                  "<script><!--x</script>",
                  {"S:script", "c:<", "c:!", "c:-", "c:-", "c:x", "E:script", "EOF"},
                  {}},
        TokenCase{"script_escaped_eof",
                  "<script><!--x",
                  {"S:script", "c:<", "c:!", "c:-", "c:-", "c:x", "EOF"},
                  {14}},
        TokenCase{"script_escaped_dash_eof",
                  "<script><!--x-",
                  {"S:script", "c:<", "c:!", "c:-", "c:-", "c:x", "c:-", "EOF"},
                  {14}},
        TokenCase{"script_double_escaped_eof",
                  "<script><!--<script>",
                  {"S:script", "c:<", "c:!", "c:-", "c:-", "c:<", "c:s", "c:c", "c:r", "c:i", "c:p",
                   "c:t", "c:>", "EOF"},
                  {14}},
        TokenCase{"script_nul", std::string("<script>\0", 9), {"S:script", "c:\uFFFD", "EOF"}, {2}},
        TokenCase{"plaintext_never_ends",
                  "<plaintext></plaintext>",
                  {"S:plaintext", "c:<", "c:/", "c:p", "c:l", "c:a", "c:i", "c:n", "c:t", "c:e",
                   "c:x", "c:t", "c:>", "EOF"},
                  {}},
        TokenCase{"rawtext_eof_in_end_tag",
                  "<xmp></xm",
                  {"S:xmp", "c:<", "c:/", "c:x", "c:m", "EOF"},
                  {}}),
    case_name);

// A doctype cut short keeps what was read: 'ab closed by ">" still gives the identifier "ab", with
// quirks forced. Stray text after a public identifier forces quirks, while the same text after a
// system identifier reports error 35 and leaves the flag off. The DOCTYPE keyword matches in any
// case, but "[CDATA[" must be in capitals: "<![cdata[x]]>" becomes a comment even where CDATA is
// allowed. In "<!--a--!-->" the "--!" turns into comment text because a dash follows, and the
// later "-->" closes it.
INSTANTIATE_TEST_SUITE_P(
    Markup, TokenizeTest,
    testing::Values(
        TokenCase{"empty_comment", "<!---->x", {"C:", "c:x", "EOF"}, {}},
        TokenCase{"abrupt_comment", "<!-->", {"C:", "EOF"}, {29}},
        TokenCase{"abrupt_comment_dash", "<!--->", {"C:", "EOF"}, {29}},
        TokenCase{"comment_end_bang", "<!--a--!>", {"C:a", "EOF"}, {30}},
        TokenCase{"comment_end_bang_dash", "<!--a--!-->", {"C:a--!", "EOF"}, {30}},
        TokenCase{"triple_dash", "<!--a---b-->", {"C:a---b", "EOF"}, {31, 29}},
        TokenCase{"eof_in_comment", "<!--a", {"C:a", "EOF"}, {28}},
        TokenCase{"eof_in_comment_end", "<!--a--", {"C:a", "EOF"}, {28}},
        TokenCase{"eof_after_comment_end_bang", "<!--a--!", {"C:a", "EOF"}, {30, 33}},
        TokenCase{"nul_in_comment", std::string("<!--a\0-->", 9), {"C:a\uFFFD", "EOF"}, {2}},
        TokenCase{"dash_in_comment", "<!--a-b-->", {"C:a-b", "EOF"}, {}},
        TokenCase{"bogus_markup", "<!>", {"C:", "EOF"}, {27}},
        TokenCase{"bogus_markup_text", "<!x>", {"C:x", "EOF"}, {27}},
        TokenCase{"bogus_comment_to_eof", "<!x", {"C:x", "EOF"}, {27}},
        TokenCase{"doctype", "<!DOCTYPE html>", {"D:html|-|-", "EOF"}, {}},
        TokenCase{"doctype_public",
                  "<!doctype HTML PUBLIC '-//W3C//DTD HTML 4.01//EN'>",
                  {"D:html|-//W3C//DTD HTML 4.01//EN|-", "EOF"},
                  {}},
        TokenCase{"doctype_public_system",
                  "<!DOCTYPE html PUBLIC \"p\" \"s\">",
                  {"D:html|p|s", "EOF"},
                  {}},
        TokenCase{"doctype_system", "<!DOCTYPE html SYSTEM 's'>", {"D:html|-|s", "EOF"}, {}},
        TokenCase{"doctype_empty", "<!DOCTYPE>", {"D:|-|-|quirks", "EOF"}, {36, 37}},
        TokenCase{"doctype_no_space", "<!DOCTYPEhtml>", {"D:html|-|-", "EOF"}, {36}},
        TokenCase{"doctype_nul_name",
                  std::string("<!DOCTYPE \0>", 12),
                  {"D:\uFFFD|-|-|quirks", "EOF"},
                  {2}},
        TokenCase{"doctype_nul_then_letter",
                  std::string("<!DOCTYPE \0x>", 13),
                  {"D:\uFFFDx|-|-", "EOF"},
                  {2}},
        TokenCase{"doctype_eof", "<!DOCTYPE html", {"D:html|-|-|quirks", "EOF"}, {34}},
        TokenCase{"doctype_eof_in_identifier",
                  "<!DOCTYPE html PUBLIC 'ab",
                  {"D:html|ab|-|quirks", "EOF"},
                  {34}},
        TokenCase{"doctype_gt_in_identifier",
                  "<!DOCTYPE html SYSTEM 'ab>",
                  {"D:html|-|ab|quirks", "EOF"},
                  {39}},
        TokenCase{"doctype_public_keyword_glued",
                  "<!DOCTYPE html PUBLICx>",
                  {"D:html|-|-|quirks", "EOF"},
                  {35}},
        TokenCase{"doctype_public_unquoted",
                  "<!DOCTYPE html PUBLIC x>",
                  {"D:html|-|-|quirks", "EOF"},
                  {35}},
        TokenCase{"doctype_between_garbage",
                  "<!DOCTYPE html PUBLIC 'a' x>",
                  {"D:html|a|-|quirks", "EOF"},
                  {35}},
        TokenCase{"doctype_after_system_garbage",
                  "<!DOCTYPE html SYSTEM 'a' x>",
                  {"D:html|-|a", "EOF"},
                  {35}},
        TokenCase{"doctype_after_both_garbage",
                  "<!DOCTYPE html PUBLIC 'a' 'b' x>",
                  {"D:html|a|b", "EOF"},
                  {35}},
        TokenCase{
            "doctype_public_gt", "<!DOCTYPE html PUBLIC>", {"D:html|-|-|quirks", "EOF"}, {37}},
        TokenCase{
            "doctype_system_gt", "<!DOCTYPE html SYSTEM>", {"D:html|-|-|quirks", "EOF"}, {39}},
        TokenCase{"doctype_bad_keyword",
                  "<!DOCTYPE html FOO>x",
                  {"D:html|-|-|quirks", "c:x", "EOF"},
                  {38}},
        TokenCase{"doctype_quote_glued_to_public",
                  "<!DOCTYPE html PUBLIC'p'>",
                  {"D:html|p|-", "EOF"},
                  {35}},
        TokenCase{"cdata_not_allowed", "<![CDATA[x]]>", {"C:[CDATA[x]]", "EOF"}, {27}},
        TokenCase{"cdata_allowed",
                  "<![CDATA[x\t]]>y",
                  {"d:x", "d:\t", "c:y", "EOF"},
                  {},
                  {.cdata_allowed = true}},
        TokenCase{"cdata_nul",
                  std::string("<![CDATA[\0]]>", 13),
                  {"n:", "EOF"},
                  {},
                  {.cdata_allowed = true}},
        TokenCase{"cdata_to_eof", "<![CDATA[x", {"d:x", "EOF"}, {}, {.cdata_allowed = true}},
        TokenCase{"cdata_keyword_case_sensitive",
                  "<![cdata[x]]>",
                  {"C:[cdata[x]]", "EOF"},
                  {27},
                  {.cdata_allowed = true}}),
    case_name);

// Returns the source bytes a token was read from. An offset equal to the input length is valid and
// gives "", which is the case for Eof; a larger one makes substr throw.
std::string span_text(std::string_view input, const HtmlToken& t) {
    return std::string(input.substr(t.source_span.offset, t.source_span.length));
}

// Each token has to start where the previous one ended. Here "x" covers byte 11, so "&amp;" must
// start at 12, and its five bytes put "y" at 17. Eof closes the row with an empty span at 35, the
// length of the input.
TEST(Tokenizer, SpansCoverTheInputWithoutGaps) {
    const std::string input = "<p class=a>x&amp;y</p><!--c--><br/>";
    const TokenRun run = tokenize(input);
    std::vector<std::string> spans;
    uint32_t next = 0;
    for (const HtmlToken& t : run.tokens) {
        ASSERT_EQ(t.source_span.present, 1u);
        EXPECT_EQ(t.source_span.offset, next);
        EXPECT_EQ(t.position.offset, next);
        next = t.source_span.offset + t.source_span.length;
        spans.push_back(span_text(input, t));
    }
    EXPECT_EQ(spans, (Tokens{"<p class=a>", "x", "&amp;", "y", "</p>", "<!--c-->", "<br/>", ""}));
}

// One reference can yield two tokens. The first takes all 15 source bytes and the second gets an
// empty span at 15, just after them, so no byte is counted twice.
TEST(Tokenizer, SecondCodePointOfAReferenceHasAnEmptySpan) {
    const TokenRun run = tokenize("&NotEqualTilde;");
    ASSERT_EQ(run.tokens.size(), 3u);
    EXPECT_EQ(run.tokens[0].source_span, SourceSpan::of(0, 15));
    EXPECT_EQ(run.tokens[1].source_span, SourceSpan::of(15, 0));
}

// The tokenizer has to read as far as ">" to learn that "</tit>" doesn't close the title. The
// characters it then hands out must still point at their own bytes, not at the whole sequence.
TEST(Tokenizer, ReplayedCharactersHaveOneByteSpans) {
    const std::string input = "<title></tit>";
    const TokenRun run = tokenize(input);
    Tokens spans;
    // Skips the start tag at the front and Eof at the back. Writing i + 1 < size() avoids the
    // unsigned wraparound that size() - 1 would have on an empty list.
    for (size_t i = 1; i + 1 < run.tokens.size(); ++i)
        spans.push_back(span_text(input, run.tokens[i]));
    EXPECT_EQ(spans, (Tokens{"<", "/", "t", "i", "t", ">"}));
}

TEST(Tokenizer, CarriageReturnsAndPositions) {
    const TokenRun run = tokenize("a\r\nb");
    ASSERT_EQ(run.tokens.size(), 4u);
    EXPECT_EQ(run.tokens[0].source_span, SourceSpan::of(0, 1));
    EXPECT_EQ(run.described[1], "w:\n");
    EXPECT_EQ(run.tokens[1].position.line, 1u);
    EXPECT_EQ(run.tokens[2].position, (SourcePosition{2, 1, 3}));

    const TokenRun lone = tokenize("a\rb");
    EXPECT_EQ(lone.described[1], "w:\n");
    EXPECT_EQ(lone.tokens[1].source_span.length, 0u);
}

// Calling on after the end is allowed: every further call gives Eof again, with code point -1 and
// an empty span at the end of the input.
TEST(Tokenizer, EofRepeatsWithAnEmptySpan) {
    ParseErrorList errors;
    Tokenizer tokenizer("x", errors);
    HtmlToken token;
    tokenizer.next_token(token);
    for (int i = 0; i < 3; ++i) {
        tokenizer.next_token(token);
        EXPECT_EQ(token.kind, HtmlTokenKind::Eof);
        EXPECT_EQ(std::get<CharacterData>(token.payload).code_point, -1);
        EXPECT_EQ(token.source_span, SourceSpan::of(1, 0));
    }
}

// Lines and columns count from 1, offsets from 0.
TEST(Tokenizer, EmptyInputYieldsEofAtTheStart) {
    const TokenRun run = tokenize("");
    EXPECT_EQ(run.tokens[0].source_span, SourceSpan::of(0, 0));
    EXPECT_EQ(run.tokens[0].position, (SourcePosition{1, 1, 0}));
}

// Unlike the Eof token itself, the error piles up: two calls at the end of the input leave two
// entries. A caller that wants it once has to stop at the first Eof, as tokenize does.
TEST(Tokenizer, EofInEscapedScriptIsReportedOnEveryCall) {
    ParseErrorList errors;
    Tokenizer tokenizer("", errors);
    tokenizer.set_state(kStateScriptEscaped);
    HtmlToken token;
    tokenizer.next_token(token);
    tokenizer.next_token(token);
    EXPECT_EQ(token.kind, HtmlTokenKind::Eof);
    ASSERT_EQ(errors.errors.size(), 2u);
    EXPECT_EQ(errors.errors[1].kind, kErrorEofInEscapedScript);
}

TEST(Tokenizer, AttributeSpansAndPositions) {
    const std::string input = "<a b='1' c d=&amp;x e>";
    const TokenRun run = tokenize(input);
    const StartTagData& tag = as_start_tag(run.tokens[0]);
    ASSERT_EQ(tag.attributes.size(), 4u);
    // The value span takes in the quotes, which the value itself lacks. End positions lie one past
    // the last byte: the opening quote is at column 6, the closing one at 8, so value_end is at 9.
    const ParseAttribute& b = tag.attributes[0];
    EXPECT_EQ(input.substr(b.name_span.offset, b.name_span.length), "b");
    EXPECT_EQ(input.substr(b.value_span.offset, b.value_span.length), "'1'");
    EXPECT_EQ(b.name_start.column, 4u);
    EXPECT_EQ(b.value_start.column, 6u);
    EXPECT_EQ(b.value_end.column, 9u);
    // An attribute without a value reuses its name span as value span and leaves value_start all
    // zero. That can't be mistaken for a real position, since lines and columns start at 1.
    const ParseAttribute& c = tag.attributes[1];
    EXPECT_EQ(c.value_span, c.name_span);
    EXPECT_EQ(c.value_start, (SourcePosition{0, 0, 0}));
    // An unquoted value that begins with a reference spans the reference too.
    const ParseAttribute& d = tag.attributes[2];
    // Spans measure the source, not the decoded text: the value has two characters and its span
    // six bytes.
    EXPECT_EQ(d.value, "&x");
    EXPECT_EQ(input.substr(d.value_span.offset, d.value_span.length), "&amp;x");
}

TEST(Tokenizer, DuplicateAttributeErrorDetail) {
    const TokenRun run = tokenize("<a href=x HREF=y>");
    ASSERT_EQ(run.errors.errors.size(), 1u);
    const ParseError& e = run.errors.errors[0];
    // Offset 10 is where the second name, HREF, begins. Names are lowercased before they are
    // compared, so it collides with href, and the detail holds the lowercase form.
    EXPECT_EQ(e.source_offset, 10u);
    EXPECT_EQ(std::get<DuplicateAttributeDetail>(e.detail),
              (DuplicateAttributeDetail{"href", 0, 1}));
}

TEST(Tokenizer, TokenizerErrorDetail) {
    const TokenRun run = tokenize("ab<3");
    ASSERT_EQ(run.errors.errors.size(), 1u);
    const ParseError& e = run.errors.errors[0];
    // The error points at the character that made "<" invalid, the "3" at offset 3 and column 4,
    // not at the "<" itself. The std::get below throws, and so fails the test, if the detail holds
    // another alternative.
    EXPECT_EQ(e.source_offset, 3u);
    EXPECT_EQ(e.position.column, 4u);
    EXPECT_EQ(std::get<TokenizerDetail>(e.detail), (TokenizerDetail{'3', 6}));
}

TEST(Tokenizer, DoctypeTokenHasAllStringsPresent) {
    const TokenRun run = tokenize("<!DOCTYPE>");
    const DoctypeData& d = as_doctype(run.tokens[0]);
    // The strings are present even when the source has no such part, so a non-null pointer says
    // nothing about presence; has_public_identifier and has_system_identifier do.
    ASSERT_TRUE(d.name && d.public_identifier && d.system_identifier);
    EXPECT_EQ(*d.name, "");
    EXPECT_EQ(d.force_quirks, 1);
    EXPECT_EQ(d.has_public_identifier, 0);
}

TEST(Tokenizer, CdataSectionSpans) {
    const std::string input = "<![CDATA[x]]>y";
    const TokenRun run = tokenize(input, {.cdata_allowed = true});
    // The first character's span also takes in the "<![CDATA[" before it, ten bytes in all. The
    // closing "]]>" at bytes 10 to 12 belongs to neither token, as "y" starts at 13, so spans
    // leave a gap here.
    EXPECT_EQ(span_text(input, run.tokens[0]), "<![CDATA[x");
    EXPECT_EQ(run.tokens[1].source_span.offset, 13u);
}

TEST(Tokenizer, CountsStateVisits) {
    ParseErrorList errors;
    Tokenizer tokenizer("<!x--y>ab", errors);
    HtmlToken token;
    do tokenizer.next_token(token);
    while (token.kind != HtmlTokenKind::Eof);
    // The bogus comment is read in a single visit, however long it is. The data state is visited
    // four times: for "<", "a", "b" and the end of input.
    EXPECT_EQ(tokenizer.state_visits()[kStateBogusComment], 1u);
    EXPECT_EQ(tokenizer.state_visits()[kStateData], 4u);
}

// Names and quoted values are read a run of plain bytes at a time; what
// that leaves is what one character at a time leaves: the lowercased names,
// the values, the spans and positions, the errors and the state visits.
TEST(Tokenizer, NameAndValueRunsLeaveWhatCharactersWould) {
    // The four counters are the expected visits to the tag name, attribute name and two quoted
    // value states, as if each character were read singly.
    struct Case {
        std::string input;
        std::string described;
        uint32_t tag_name, attribute_name, double_quoted, single_quoted;
        size_t errors;
    };
    // A name's first letter is read in the state before it, but the character that ends the name
    // counts: "DiV" and its space give 3, for i, V and the space. A reference counts once, at its
    // "&", so "a b&amp;c" with its closing quote gives 6. A two-byte character is one visit. The
    // dropped duplicate B still adds its visits. The literal is split after \xA9 because A and b
    // are hex digits and would be taken into the escape.
    const Case cases[] = {
        {"<DiV Data-X=\"a b&amp;c\" t='q\"r'>", "S:div data-x=a b&c t=q\"r", 3, 7, 6, 4, 0},
        {"<BLOCKQUOTE>", "S:blockquote", 10, 0, 0, 0, 0},
        {"<x\xC3\xA9Yz a\"B=1>", "S:? a\"b=1", 4, 3, 0, 0, 1},
        {"<a title=\"x\ny\tZ\" \xC3\xA9"
         "Ab=''>",
         "S:a title=x\ny\tZ \xC3\xA9"
         "ab=",
         1, 8, 6, 1, 0},
        {std::string("<a b=\"1\" B='2' c=\"x\0y\">", 23), "S:a b=1 c=x\xEF\xBF\xBDy", 1, 3, 6, 2,
         2},
    };
    for (const Case& c : cases) {
        ParseErrorList errors;
        Tokenizer tokenizer(c.input, errors);
        HtmlToken token;
        tokenizer.next_token(token);
        ASSERT_EQ(token.kind, HtmlTokenKind::StartTag) << c.input;
        EXPECT_EQ(describe(token), c.described) << c.input;
        EXPECT_EQ(span_text(c.input, token), c.input) << c.input;
        const auto& visits = tokenizer.state_visits();
        EXPECT_EQ(visits[kStateTagName], c.tag_name) << c.input;
        EXPECT_EQ(visits[kStateAttributeName], c.attribute_name) << c.input;
        EXPECT_EQ(visits[kStateAttributeValueDoubleQuoted], c.double_quoted) << c.input;
        EXPECT_EQ(visits[kStateAttributeValueSingleQuoted], c.single_quoted) << c.input;
        EXPECT_EQ(errors.errors.size(), c.errors) << c.input;
        // Positions and spans are stored separately, so this checks that both agree for each
        // attribute after a run.
        for (const ParseAttribute& a : as_start_tag(token).attributes) {
            EXPECT_EQ(a.name_end.offset, a.name_span.offset + a.name_span.length) << c.input;
            EXPECT_EQ(a.name_start.offset, a.name_span.offset) << c.input;
        }
    }
    // Positions after a run: columns count every byte, lines every LF.
    const std::string input = "<a LONGNAME=\"abc\ndef ghi\" z>";
    const TokenRun run = tokenize(input);
    const ParseAttribute& a = as_start_tag(run.tokens[0]).attributes.at(0);
    EXPECT_EQ(a.name, "longname");
    EXPECT_EQ(a.name_end.column, 12u);
    EXPECT_EQ(a.value_start.column, 13u);
    EXPECT_EQ(a.value_end.line, 2u);
    EXPECT_EQ(a.value_end.column, 9u);
    EXPECT_EQ(input.substr(a.value_span.offset, a.value_span.length), "\"abc\ndef ghi\"");
    const ParseAttribute& z = as_start_tag(run.tokens[0]).attributes.at(1);
    EXPECT_EQ(z.name_start.line, 2u);
    EXPECT_EQ(z.name_start.column, 10u);
}

TEST(Tokenizer, AttributeLookups) {
    const TokenRun run = tokenize("<a id=1 class=2 xmlns=x>");
    const std::vector<ParseAttribute>& attributes = as_start_tag(run.tokens[0]).attributes;
    // Lookups ignore the case of the name asked for, while values are compared exactly. An
    // attribute that is missing doesn't equal the empty string, so "href" with "" is false.
    EXPECT_EQ(find_attribute(attributes, "Class"), 1u);
    EXPECT_EQ(find_attribute(attributes, "style"), std::nullopt);
    EXPECT_TRUE(attribute_value_equals(attributes, "XMLNS", "x"));
    EXPECT_FALSE(attribute_value_equals(attributes, "xmlns", "X"));
    EXPECT_FALSE(attribute_value_equals(attributes, "href", ""));
}

// Each EXPECT_DEATH runs its statement in a child process, so the test goes on after the accessor
// aborts. The 3 in the messages is the numeric value of HtmlTokenKind::Comment; reordering that
// enum changes the expected text. take_start_tag has a message of its own, without the number.
TEST(TokenizerDeathTest, AccessorsCheckTheKind) {
    HtmlToken token;
    token.kind = HtmlTokenKind::Comment;
    token.payload = CommentData{};
    EXPECT_DEATH(as_start_tag(token), "a token of type 3 read as a start tag");
    EXPECT_DEATH(as_end_tag(token), "a token of type 3 read as an end tag");
    EXPECT_DEATH(as_doctype(token), "a token of type 3 read as a doctype");
    EXPECT_DEATH(take_start_tag(token), "a token read as a start tag");
}

}  // namespace
}  // namespace vireolay::html_parser
