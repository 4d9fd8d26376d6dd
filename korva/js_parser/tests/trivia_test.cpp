/*
 * Checks what the lexer does with comments between tokens, and the scans a caller must request
 * explicitly: regular expressions and JSX names and text. Comments gather in a list on the lexer,
 * with their position, newline flags and annotation, while the tokens carry on_new_line. A regular
 * expression starts as a slash token that is passed back to next_regex, and a hyphenated JSX name
 * starts as an ordinary token that is then continued. The list outlives a rewind, so re-reading
 * tokens must not add to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "korva/js_parser/tests/lex_fixture.h"

namespace korva::js_parser {
namespace {

using testing::Lexed;
using K = Kind;
using A = CommentAnnotation;

TEST(CommentTest, AttachmentToTokens) {
    {
        Lexed lx("a = 1; // x\nb");
        ASSERT_EQ(lx.lexer.comments.size(), 1u);
        const Comment& c = lx.lexer.comments[0];
        EXPECT_EQ(c.kind, CommentKind::Line);
        EXPECT_EQ(c.position, CommentPosition::Trailing);
        // A trailing comment keeps 0 here; the offset of a following token is stored for leading
        // ones.
        EXPECT_EQ(c.attached_to, 0u);
        EXPECT_TRUE(c.newlines & Comment::kFollowedByNewline);
        EXPECT_EQ(lx.slice(Token{c.start, c.end}), "// x");
    }
    {
        // A newline follows this comment too, but after `(` it leads the next token instead of
        // trailing the previous one.
        Lexed lx("f( // x\nb)");
        const Comment& c = lx.lexer.comments[0];
        EXPECT_EQ(c.position, CommentPosition::Leading);
        EXPECT_EQ(c.attached_to, 8u);  // `b`
    }
    {
        Lexed lx("/* a */ b");
        const Comment& c = lx.lexer.comments[0];
        EXPECT_EQ(c.kind, CommentKind::SingleLineBlock);
        EXPECT_EQ(c.position, CommentPosition::Leading);
        EXPECT_EQ(c.attached_to, 8u);
        // The start of the source counts as a preceding newline.
        EXPECT_TRUE(c.newlines & Comment::kPrecededByNewline);
    }
    {
        Lexed lx("a /* x */\nb");
        const Comment& c = lx.lexer.comments[0];
        EXPECT_EQ(c.position, CommentPosition::Trailing);
        EXPECT_TRUE(c.newlines & Comment::kFollowedByNewline);
        EXPECT_TRUE(lx.tokens[1].on_new_line);
    }
    {
        Lexed lx("a /* x\n y */ b");
        const Comment& c = lx.lexer.comments[0];
        EXPECT_EQ(c.kind, CommentKind::MultiLineBlock);
        // The line break inside the comment is enough to put `b` on a new line, which matters for
        // automatic semicolon insertion.
        EXPECT_TRUE(lx.tokens[1].on_new_line);
        EXPECT_EQ(c.attached_to, 13u);
    }
}

// The rows come in near pairs that fix the limits of each match. PURE needs a # or @ before its
// underscores, and the word webpack alone is not enough. A doc comment with a legal tag gets the
// combined value, and in the shortest three-star comment the last star belongs to the closer, so
// it is not a doc comment.
TEST(CommentTest, Annotations) {
    struct Case {
        const char* text;
        CommentAnnotation annotation;
    } cases[] = {
        {"/*#__PURE__*/ f()", A::Pure},
        {"/* @__PURE__ */ f()", A::Pure},
        {"/* __PURE__ */ f()", A::None},
        {"/*#__NO_SIDE_EFFECTS__*/ function f() {}", A::NoSideEffects},
        {"/*! keep */", A::Legal},
        {"// @license MIT", A::Legal},
        {"/* see @license here */", A::Legal},
        {"/** @preserve */", A::DocLegal},
        {"/** docs */", A::Doc},
        {"/***/", A::None},
        {"/* webpackChunkName: \"x\" */", A::Webpack},
        {"/* webpack chunk */", A::None},
        {"/* @vite-ignore */", A::Vite},
        {"/* istanbul ignore next */", A::CoverageIgnore},
        {"// v8 ignore next", A::CoverageIgnore},
        {"/* c8 ignore start */", A::CoverageIgnore},
        {"/* node:coverage disable */", A::CoverageIgnore},
    };
    for (const Case& c : cases) {
        Lexed lx(c.text);
        ASSERT_EQ(lx.lexer.comments.size(), 1u) << c.text;
        EXPECT_EQ(lx.lexer.comments[0].annotation, c.annotation) << c.text;
    }
}

TEST(CommentTest, PureMarkerIsVisibleWhileTheNextTokenIsCurrent) {
    Arena arena;
    const std::string text = "x /*#__PURE__*/ f() g";
    Lexer lexer(arena, text, {}, std::nullopt);
    lexer.first_token();
    EXPECT_FALSE(lexer.pure_comment_index);
    lexer.next_token();  // f
    // Index 0 is a real comment, so presence must be tested on the optional and not on its value.
    // The next token clears it.
    EXPECT_EQ(lexer.pure_comment_index, 0u);
    lexer.next_token();  // (
    EXPECT_FALSE(lexer.pure_comment_index);
}

TEST(CommentTest, RewindDoesNotRecordACommentTwice) {
    Arena arena;
    const std::string text = "a /* one */ /*#__PURE__*/ b // two\nc";
    Lexer lexer(arena, text, {}, std::nullopt);
    lexer.first_token();
    const LexerCheckpoint cp = lexer.checkpoint();
    lexer.next_token();
    lexer.next_token();
    ASSERT_EQ(lexer.comments.size(), 3u);
    lexer.rewind(cp);
    lexer.next_token();  // b again
    // Reading `b` again passes the first two comments. A list cut back by the rewind would hold 2
    // here, and one that appended again would hold 5.
    EXPECT_EQ(lexer.comments.size(), 3u);
    // The marker still names the comment that holds it.
    ASSERT_TRUE(lexer.pure_comment_index);
    EXPECT_EQ(lexer.comments[*lexer.pure_comment_index].annotation, A::Pure);
    lexer.next_token();
    EXPECT_EQ(lexer.comments.size(), 3u);
}

TEST(CommentTest, LineTerminatorsEndComments) {
    Lexed ls("a // x\u2028b");
    EXPECT_EQ(ls.kinds(), (std::vector<Kind>{K::Ident, K::Ident, K::Eof}));
    EXPECT_TRUE(ls.tokens[1].on_new_line);
    EXPECT_EQ(ls.lexer.comments[0].end, 6u);

    // U+2030 is E2 80 B0 and U+2028 is E2 80 A8, so the third byte has to be checked. Here `b`
    // stays inside the comment and the second identifier is `c`.
    Lexed other("a // \u2030 b\nc");  // 0xE2 that is not a line separator
    EXPECT_EQ(other.kinds(), (std::vector<Kind>{K::Ident, K::Ident, K::Eof}));

    Lexed block("a /* \u2029 */ b");
    // A Unicode separator does not make the block multi-line, yet the token after it is still on a
    // new line.
    EXPECT_EQ(block.lexer.comments[0].kind, CommentKind::SingleLineBlock);
    EXPECT_TRUE(block.tokens[1].on_new_line);

    Lexed crlf("a // x\r\nb");
    EXPECT_EQ(crlf.kinds(), (std::vector<Kind>{K::Ident, K::Ident, K::Eof}));
}

TEST(CommentTest, UnterminatedBlockComment) {
    Lexed lx("a /* b");
    EXPECT_EQ(lx.kinds(), (std::vector<Kind>{K::Ident, K::Eof}));
    EXPECT_EQ(lx.messages(), (std::vector<std::string>{"Unterminated multiline comment"}));
    Lexed multi("a /* b\n c *");
    EXPECT_EQ(multi.messages(), (std::vector<std::string>{"Unterminated multiline comment"}));
}

struct RegExpCase {
    const char* text;
    const char* token;
    // Bits of the accepted flags; a repeated or unknown flag adds none.
    uint8_t flags;
    std::vector<std::string> errors;
};

// A slash inside a class or after a backslash does not end the body. Bad flags are reported one by
// one and stay in the token, so `/a/gx_` keeps its full text with G alone set. In the unterminated
// rows the token covers the rest of the source, even past a newline.
TEST(RegExpTokenTest, BodiesAndFlags) {
    const RegExpCase cases[] = {
        {"/a[/]b/gi;", "/a[/]b/gi", RegExpFlags::G | RegExpFlags::I, {}},
        {"/\\//dgimsuvy", "/\\//dgimsuvy", 0xFF, {}},
        {"/=x/ ", "/=x/", 0, {}},
        {"/a/gg",
         "/a/gg",
         RegExpFlags::G,
         {"Flag g is mentioned twice in regular expression literal"}},
        {"/a/gx_",
         "/a/gx_",
         RegExpFlags::G,
         {"Unexpected flag x in regular expression literal",
          "Unexpected flag _ in regular expression literal"}},
        {"/a\nb/", "/a\nb/", 0, {"Unterminated regular expression"}},
        {"/a\\", "/a\\", 0, {"Unterminated regular expression"}},
        {"/[/", "/[/", 0, {"Unterminated regular expression"}},
    };
    for (const RegExpCase& c : cases) {
        Arena arena;
        const std::string text = c.text;
        Lexer lexer(arena, text, {}, std::nullopt);
        const Token slash = lexer.first_token();
        // A body that begins with `=` arrives as SlashEq, so callers must accept both kinds.
        ASSERT_TRUE(slash.kind == K::Slash || slash.kind == K::SlashEq) << c.text;
        const RegExpToken re = lexer.next_regex(slash);
        EXPECT_EQ(re.token.kind, K::RegExp) << c.text;
        EXPECT_EQ(text.substr(re.token.start, re.token.end - re.token.start), c.token) << c.text;
        EXPECT_EQ(re.flags.bits, c.flags) << c.text;
        // Set for flag errors alone: an unterminated body reports an error but leaves it false.
        // The rfind call at position 0 is a prefix test.
        EXPECT_EQ(re.flag_error, !c.errors.empty() && c.errors[0].rfind("Unterminated", 0) != 0)
            << c.text;
        std::vector<std::string> messages;
        for (const JsDiagnostic& d : lexer.errors) messages.emplace_back(d.message());
        EXPECT_EQ(messages, c.errors) << c.text;
    }
}

TEST(JsxTest, NamesWithHyphensAndChildText) {
    Arena arena;
    const std::string text = "data-foo-bar=x";
    Lexer lexer(arena, text, {}, std::nullopt);
    const Token name = lexer.continue_jsx_identifier(lexer.first_token());
    EXPECT_EQ(name.kind, K::Ident);
    EXPECT_EQ(text.substr(name.start, name.end - name.start), "data-foo-bar");
    EXPECT_EQ(lexer.next_token().kind, K::Eq);

    const std::string child = " text {x}<b";
    Lexer c(arena, child, {}, std::nullopt);
    const Token t = c.next_jsx_child();
    EXPECT_EQ(t.kind, K::JSXText);
    EXPECT_EQ(child.substr(t.start, t.end - t.start), " text ");
    EXPECT_EQ(c.next_jsx_child().kind, K::LCurly);

    const std::string bad = "a > b";
    Lexer b(arena, bad, {}, std::nullopt);
    // The stray `>` is reported once and does not split the text or stop the scan before the end.
    EXPECT_EQ(b.next_jsx_child().kind, K::Eof);
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_EQ(b.errors[0].message(), "Unexpected token. Did you mean `{'>'}` or `&gt;`?");
}

}  // namespace
}  // namespace korva::js_parser
