/*
 * Checks how the lexer reads string literals and template chunks: token kind, flags, decoded value
 * and reported errors. The table tests give one source text per row to a Lexed fixture, which
 * holds all tokens at once, and then look up the decoded text by token or by start offset. Tests
 * that set a context or re-read a brace drive a Lexer directly, calling first_token before
 * next_token. Templates with substitutions need that route, because a closing brace is first read
 * as punctuation and must be handed back to become a middle or tail chunk.
 */
#include <gtest/gtest.h>

#include <string>

#include "korva/js_parser/tests/lex_fixture.h"

namespace korva::js_parser {
namespace {

using testing::Lexed;
using K = Kind;

std::string string_value(const Lexed& lx, const Token& t) {
    return std::string(lx.lexer.string_value(t).view());
}

TEST(StringTest, Values) {
    struct Case {
        const char* text;
        std::string value;
        // Also true for line continuations and invalid escapes, which add no character to the
        // value.
        bool escaped;
        bool lone;
        std::vector<std::string> errors;
    } cases[] = {
        {"'abc'", "abc", false, false, {}},
        {"\"a\\\nb\"", "ab", true, false, {}},
        {"'a\\\r\nb'", "ab", true, false, {}},
        {"'\\b\\f\\n\\r\\t\\v'", "\b\f\n\r\t\v", true, false, {}},
        {"'\\x41\\u0042\\u{43}'", "ABC", true, false, {}},
        {"'\\x4'", "", true, false, {"Invalid escape sequence"}},
        {"'\\101'", "A", true, false, {}},
        {"'\\400'", " 0", true, false, {}},
        {"'\\08'",
         std::string("\0"
                     "8",
                     2),
         true,
         false,
         {}},
        {"'\\0'", std::string("\0", 1), true, false, {}},
        {"'\\9'", "9", true, false, {}},
        {"'\\q\\\u00E9'", "q\u00E9", true, false, {}},
        {"'a\u2028b'", "a\u2028b", false, false, {}},
        {"\"\\uD800\"",
         "\uFFFD"
         "d800",
         true,
         true,
         {}},
        {"\"\\uFFFD\\uD800\"",
         "\uFFFD"
         "fffd\uFFFD"
         "d800",
         true,
         true,
         {}},
        {"\"\uFFFD\\uDC00\uFFFD\"",
         "\uFFFD"
         "fffd\uFFFD"
         "dc00\uFFFD"
         "fffd",
         true,
         true,
         {}},
        {"\"\\uD83D\\uDE00\"", "\U0001F600", true, false, {}},
        {"\"\\u{D83D}\\u{DE00}\"", "\U0001F600", true, false, {}},
        {"\"\\uD83Dx\"",
         "\uFFFD"
         "d83dx",
         true,
         true,
         {}},
        {"'\\u{110000}'", "0}", true, false, {"Invalid escape sequence"}},
        {"'\\u12'", "", true, false, {"Invalid escape sequence"}},
    };
    for (const Case& c : cases) {
        Lexed lx(c.text);
        ASSERT_EQ(lx.tokens.size(), 2u) << c.text;
        const Token t = lx.tokens[0];
        EXPECT_EQ(t.kind, K::Str) << c.text;
        EXPECT_EQ(t.has_escape, c.escaped) << c.text;
        EXPECT_EQ(t.has_lone_surrogate, c.lone) << c.text;
        EXPECT_EQ(string_value(lx, t), c.value) << c.text;
        EXPECT_EQ(lx.messages(), c.errors) << c.text;
    }
}

TEST(StringTest, Unterminated) {
    struct Case {
        const char* text;
        std::vector<Kind> kinds;
        // Runs from the opening quote through the line break that ended the scan: in the first row
        // the break is at offset 2, so the span ends at 3 and lexing resumes with `b`.
        Span span;
    } cases[] = {
        {"\"a\nb", {K::Undetermined, K::Ident, K::Eof}, {0, 3}},
        {"'abc", {K::Undetermined, K::Eof}, {0, 4}},
        {"'a\\nb", {K::Undetermined, K::Eof}, {0, 5}},
        {"'a\\n\nb", {K::Undetermined, K::Ident, K::Eof}, {0, 5}},
        {"'a\\", {K::Undetermined, K::Eof}, {0, 3}},
    };
    for (const Case& c : cases) {
        Lexed lx(c.text);
        EXPECT_EQ(lx.kinds(), c.kinds) << c.text;
        ASSERT_EQ(lx.messages(), (std::vector<std::string>{"Unterminated string"})) << c.text;
        const auto& label = (*lx.lexer.errors[0].labels())[0];
        EXPECT_EQ((Span{label.offset, label.offset + label.length}), c.span) << c.text;
    }
}

TEST(StringTest, InvalidEscapeIsReportedAndTheStringStillEnds) {
    Lexed lx("'a\\x4g' b");
    EXPECT_EQ(lx.kinds(), (std::vector<Kind>{K::Str, K::Ident, K::Eof}));
    ASSERT_EQ(lx.lexer.errors.size(), 1u);
    const auto& label = (*lx.lexer.errors[0].labels())[0];
    // Offsets 2 to 5 are the \x4 alone; `g` is no hex digit, so it is left for the value.
    EXPECT_EQ(label.offset, 2u);
    EXPECT_EQ(label.length, 3u);
    EXPECT_EQ(string_value(lx, lx.tokens[0]), "ag");
}

TEST(StringTest, JsxAttributeStringsKeepBackslashes) {
    Arena arena;
    const std::string text = "\"a\\nb\" 'x";
    Lexer lexer(arena, text, {}, std::nullopt);
    // Must be set before the first token is read. In this context a backslash is an ordinary
    // character, and an unterminated string gives Eof plus an error instead of an Undetermined
    // token.
    lexer.context = LexerContext::JsxAttributeValue;
    const Token t = lexer.first_token();
    EXPECT_EQ(t.kind, K::Str);
    EXPECT_FALSE(t.has_escape);
    EXPECT_EQ(text.substr(t.start, t.end - t.start), "\"a\\nb\"");
    EXPECT_EQ(lexer.next_token().kind, K::Eof);
    ASSERT_EQ(lexer.errors.size(), 1u);
    EXPECT_EQ(lexer.errors[0].message(), "Unterminated string");
}

// Lexes a template, re-reading every `}` that closes a substitution.
std::vector<Token> lex_template(Lexer& lexer) {
    std::vector<Token> out;
    int depth = 0;
    for (Token t = lexer.first_token(); t.kind != K::Eof; t = lexer.next_token()) {
        // The brace is re-read before the kind checks below, so a tail found this way lowers the
        // depth, while a middle chunk leaves it unchanged. The depth counts templates, not braces,
        // so inputs must not put an object literal or block inside a substitution.
        if (t.kind == K::RCurly && depth > 0) t = lexer.next_template_substitution_tail(t);
        if (t.kind == K::TemplateHead) ++depth;
        if (t.kind == K::TemplateTail) --depth;
        out.push_back(t);
        if (t.kind == K::Undetermined) break;
    }
    return out;
}

TEST(TemplateTest, ChunksAndSubstitutions) {
    Arena arena;
    const std::string text = "`a${x}b${y}c` `$a` `${x}`";
    Lexer lexer(arena, text, {}, std::nullopt);
    std::vector<Kind> kinds;
    for (const Token& t : lex_template(lexer)) kinds.push_back(t.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{K::TemplateHead, K::Ident, K::TemplateMiddle, K::Ident,
                                        K::TemplateTail, K::NoSubstitutionTemplate, K::TemplateHead,
                                        K::Ident, K::TemplateTail}));
    EXPECT_TRUE(lexer.errors.empty());
}

TEST(TemplateTest, ContinuationChunksAreCookedUnderTheBracePosition) {
    Arena arena;
    const std::string text = "`a${x}\\t\uFFFD\\uDFFF${y}\\q`";
    Lexer lexer(arena, text, {}, std::nullopt);
    const std::vector<Token> tokens = lex_template(lexer);
    ASSERT_EQ(tokens.size(), 5u);
    const Token middle = tokens[2];
    EXPECT_EQ(middle.kind, K::TemplateMiddle);
    EXPECT_EQ(text[middle.start], '}');
    EXPECT_TRUE(middle.has_lone_surrogate);
    // Entries are keyed by the start of the chunk, which for a middle or tail is its `}`. A null
    // pointer means no entry, while an empty optional means the chunk has an invalid escape.
    const std::optional<Atom>* cooked = lexer.escaped_template(middle.start);
    ASSERT_TRUE(cooked && cooked->has_value());
    EXPECT_EQ((*cooked)->view(),
              "\t\uFFFD"
              "fffd\uFFFD"
              "dfff");
    const Token tail = tokens[4];
    EXPECT_EQ(tail.kind, K::TemplateTail);
    EXPECT_FALSE(tail.has_lone_surrogate);
    EXPECT_EQ((*lexer.escaped_template(tail.start))->view(), "q");
}

// CR and CRLF are cooked to LF, so the first row sets has_escape without any backslash. Invalid
// escapes leave the cooked value empty and report nothing in the lexer, because a tagged template
// may contain them. Octal forms and \8 are invalid here, but \0 with no digit after it is NUL.
TEST(TemplateTest, CookedValues) {
    struct Case {
        const char* text;
        std::optional<std::string> cooked;  // nullopt: invalid escape
        bool lone;
    } cases[] = {
        {"`a\r\nb\rc`", "a\nb\nc", false},
        {"`\\uD800`",
         "\uFFFD"
         "d800",
         true},
        {"`\\unicode`", std::nullopt, false},
        {"`\\01`", std::nullopt, false},
        {"`\\1`", std::nullopt, false},
        {"`\\8`", std::nullopt, false},
        {"`\\0`", std::string("\0", 1), false},
        {"`\\x41$b\\``", "A$b`", false},
    };
    for (const Case& c : cases) {
        Lexed lx(c.text);
        ASSERT_EQ(lx.tokens.size(), 2u) << c.text;
        const Token t = lx.tokens[0];
        EXPECT_EQ(t.kind, K::NoSubstitutionTemplate) << c.text;
        EXPECT_TRUE(t.has_escape) << c.text;
        EXPECT_EQ(t.has_lone_surrogate, c.lone) << c.text;
        EXPECT_TRUE(lx.lexer.errors.empty()) << c.text;
        const std::optional<Atom>* entry = lx.lexer.escaped_template(t.start);
        ASSERT_NE(entry, nullptr) << c.text;
        if (c.cooked) {
            ASSERT_TRUE(entry->has_value()) << c.text;
            EXPECT_EQ((*entry)->view(), *c.cooked) << c.text;
        } else {
            EXPECT_FALSE(entry->has_value()) << c.text;
        }
    }
}

TEST(TemplateTest, UnterminatedTemplates) {
    for (const char* text : {"`abc", "`a\\n", "`a\r", "`a\\"}) {
        Arena arena;
        const std::string s = text;
        Lexer lexer(arena, s, {}, std::nullopt);
        const std::vector<Token> tokens = lex_template(lexer);
        ASSERT_FALSE(lexer.errors.empty()) << text;
        EXPECT_EQ(lexer.errors.back().message(), "Unterminated string") << text;
    }
}

}  // namespace
}  // namespace korva::js_parser
