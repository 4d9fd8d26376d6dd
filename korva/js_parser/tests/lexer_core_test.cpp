/*
 * Tests the lexer's general behaviour on short texts: token kinds, offsets, line flags, comments,
 * and the errors it collects while it goes on. Most tests lex everything at once through Lexed,
 * but those for re-lexing and rewinding drive a Lexer step by step, since these operations move
 * its cursor between two tokens. The interrupt tests pass in a hook that counts its calls, to pin
 * how often the lexer polls. The last test stands apart and checks UTF-8 validation on raw bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "korva/js_parser/tests/lex_fixture.h"

namespace korva::js_parser {
namespace {

using testing::Lexed;
using K = Kind;

// Pins the first and last number of each group of kinds at compile time. A kind added or moved
// inside a group shifts these numbers and stops the build, which protects code that walks a group
// by number, such as the keyword loop in identifier_test.cpp from 5 to 91.
static_assert(static_cast<int>(Kind::Await) == 5 && static_cast<int>(Kind::Null) == 91);
static_assert(static_cast<int>(Kind::Amp) == 92 && static_cast<int>(Kind::Arrow) == 148);
static_assert(static_cast<int>(Kind::Decimal) == 149 && static_cast<int>(Kind::HexBigInt) == 159);
static_assert(static_cast<int>(Kind::Str) == 160 && static_cast<int>(Kind::At) == 168);

TEST(KindTest, DisplayTexts) {
    EXPECT_EQ(to_str(Kind::Namespace), "namaespace");
    EXPECT_EQ(to_str(Kind::Eof), "EOF");
    // The backslash keeps the two question marks and the equals sign from forming a trigraph,
    // which older C++ standards would turn into `#`.
    EXPECT_EQ(to_str(Kind::Question2Eq), "?\?=");
    EXPECT_EQ(to_str(Kind::ShiftRight3Eq), ">>>=");
    EXPECT_EQ(to_str(Kind::NegativeExponential), "float");
    EXPECT_EQ(to_str(Kind::TemplateMiddle), "${expr}");
    EXPECT_EQ(kind_name(Kind::QuestionDot), "QuestionDot");
}

// kinds lists the whole expected stream, with the closing Eof.
struct KindsCase {
    const char* text;
    std::vector<Kind> kinds;
};

TEST(LexerCoreTest, PunctuatorsAreLongestMatches) {
    // In a?.5:b the digit after the dot makes `?` and .5 separate tokens, so the text stays a
    // conditional; a?.b has QuestionDot. Two dots are two Dot tokens, as only three join. A `>` is
    // never joined with what follows, so `>>=` gives RAngle, RAngle and Eq.
    const KindsCase cases[] = {
        {"a?.5:b", {K::Ident, K::Question, K::Float, K::Colon, K::Ident, K::Eof}},
        {"a?.b", {K::Ident, K::QuestionDot, K::Ident, K::Eof}},
        {"a ?? b ?\?= c", {K::Ident, K::Question2, K::Ident, K::Question2Eq, K::Ident, K::Eof}},
        {"!== != ! === == = =>",
         {K::Neq2, K::Neq, K::Bang, K::Eq3, K::Eq2, K::Eq, K::Arrow, K::Eof}},
        {"&&= && &= & ||= || |= |",
         {K::Amp2Eq, K::Amp2, K::AmpEq, K::Amp, K::Pipe2Eq, K::Pipe2, K::PipeEq, K::Pipe, K::Eof}},
        {"**= ** *= * ++ += + -- -= -",
         {K::Star2Eq, K::Star2, K::StarEq, K::Star, K::Plus2, K::PlusEq, K::Plus, K::Minus2,
          K::MinusEq, K::Minus, K::Eof}},
        {"<<= << <= < >>= >",
         {K::ShiftLeftEq, K::ShiftLeft, K::LtEq, K::LAngle, K::RAngle, K::RAngle, K::Eq, K::RAngle,
          K::Eof}},
        {"... . %= % ^= ^ ~ @",
         {K::Dot3, K::Dot, K::PercentEq, K::Percent, K::CaretEq, K::Caret, K::Tilde, K::At,
          K::Eof}},
        {"({[;,]})",
         {K::LParen, K::LCurly, K::LBrack, K::Semicolon, K::Comma, K::RBrack, K::RCurly, K::RParen,
          K::Eof}},
        {"a..b", {K::Ident, K::Dot, K::Dot, K::Ident, K::Eof}},
        {"x=", {K::Ident, K::Eq, K::Eof}},
        {"?", {K::Question, K::Eof}},
    };
    for (const KindsCase& c : cases) {
        Lexed lx(c.text);
        EXPECT_EQ(lx.kinds(), c.kinds) << c.text;
        EXPECT_TRUE(lx.lexer.errors.empty()) << c.text;
    }
}

TEST(LexerCoreTest, EmptyAndBlankTexts) {
    Lexed empty("");
    ASSERT_EQ(empty.tokens.size(), 1u);
    EXPECT_EQ(empty.tokens[0].start, 0u);
    Lexed space(" ");
    ASSERT_EQ(space.tokens.size(), 1u);
    EXPECT_EQ(space.tokens[0].kind, Kind::Eof);
    // Eof starts at the end of the text, after the blank, not where the blank began.
    EXPECT_EQ(space.tokens[0].start, 1u);
}

TEST(LexerCoreTest, TokenOffsetsAndNewLineFlags) {
    Lexed lx("a\n  b c\r\nd");
    ASSERT_EQ(lx.tokens.size(), 5u);
    EXPECT_TRUE(lx.tokens[0].on_new_line);  // the first token counts as on a new line
    EXPECT_TRUE(lx.tokens[1].on_new_line);
    // The line break is at 1 and the two spaces at 2 and 3, so b starts at 4; skipped blanks
    // belong to no token.
    EXPECT_EQ(lx.tokens[1].start, 4u);
    EXPECT_FALSE(lx.tokens[2].on_new_line);
    EXPECT_TRUE(lx.tokens[3].on_new_line);
    EXPECT_EQ(lx.slice(lx.tokens[3]), "d");
}

TEST(LexerCoreTest, Hashbang) {
    Lexed lx("#!/usr/bin/env node\nx");
    ASSERT_EQ(lx.tokens.size(), 3u);
    EXPECT_EQ(lx.tokens[0].kind, Kind::HashbangComment);
    // The token stops before the line break, which is then skipped like any other and puts x on a
    // new line.
    EXPECT_EQ(lx.slice(lx.tokens[0]), "#!/usr/bin/env node");
    EXPECT_TRUE(lx.tokens[1].on_new_line);
    Lexed only("#!");
    EXPECT_EQ(only.kinds(), (std::vector<Kind>{K::HashbangComment, K::Eof}));
}

TEST(LexerCoreTest, InvalidControlCharacterContinues) {
    // The explicit length is needed because a string built from the bare literal would end at the
    // NUL. The expected message below is 21 bytes long for the same reason, with the NUL as its
    // 20th.
    Lexed lx(std::string("a\0b", 3));
    EXPECT_EQ(lx.kinds(), (std::vector<Kind>{K::Ident, K::Undetermined, K::Ident, K::Eof}));
    ASSERT_EQ(lx.messages().size(), 1u);
    EXPECT_EQ(lx.messages()[0], std::string("Invalid Character `\0`", 21));
}

TEST(LexerCoreTest, HtmlLikeComments) {
    struct Case {
        const char* text;
        ModuleKind module;
        std::vector<Kind> kinds;
        size_t errors;
        // With ModuleKind::Auto the comment that is an error in a module is recorded here and not
        // in errors.
        size_t module_only;
    } cases[] = {
        {"<!-- x\ny", ModuleKind::Script, {K::Ident, K::Eof}, 0, 0},
        {"<!-- x\ny", ModuleKind::Module, {K::Ident, K::Eof}, 1, 0},
        {"<!-- x\ny", ModuleKind::Auto, {K::Ident, K::Eof}, 0, 1},
        {"a <!--b",
         ModuleKind::Module,
         {K::Ident, K::LAngle, K::Bang, K::Minus2, K::Ident, K::Eof},
         0,
         0},
        {"a\n--> c\nd", ModuleKind::Script, {K::Ident, K::Ident, K::Eof}, 0, 0},
        {"a\n--> c", ModuleKind::Module, {K::Ident, K::Minus2, K::RAngle, K::Ident, K::Eof}, 0, 0},
        {"a --> b", ModuleKind::Script, {K::Ident, K::Minus2, K::RAngle, K::Ident, K::Eof}, 0, 0},
    };
    // A `-->` opens a comment only in a script and only at the start of a line: in a --> b it is
    // read as `--` and `>`, and so it is in a module even after a line break.
    for (const Case& c : cases) {
        Lexed lx(c.text, SourceType{Language::JavaScript, c.module, 0, 8});
        EXPECT_EQ(lx.kinds(), c.kinds) << c.text;
        EXPECT_EQ(lx.lexer.errors.size(), c.errors) << c.text;
        EXPECT_EQ(lx.lexer.module_only_errors.size(), c.module_only) << c.text;
    }
    Lexed module("<!-- x", SourceType{Language::JavaScript, ModuleKind::Module, 0, 8});
    EXPECT_EQ(module.messages(),
              (std::vector<std::string>{"HTML comments are not allowed in modules"}));
    // Though reported as an error, the text is still kept as a comment.
    EXPECT_EQ(module.lexer.comments.size(), 1u);
}

TEST(LexerCoreTest, ReLexRightAngle) {
    Arena arena;
    const std::string text = "x >>= 1; y >>> 2; z >= 3";
    Lexer lexer(arena, text, {}, std::nullopt);
    std::vector<std::pair<Kind, std::string>> got;
    for (Token t = lexer.first_token(); t.kind != Kind::Eof; t = lexer.next_token()) {
        // The lexer hands out a single `>`, and the join has to be asked for before the next token
        // is read. It also moves the cursor: got[2] is the number after `>>=`, not a leftover `>`
        // or `=`.
        if (t.kind == Kind::RAngle) t = lexer.re_lex_right_angle(t);
        got.emplace_back(t.kind, text.substr(t.start, t.end - t.start));
    }
    EXPECT_EQ(got[1], (std::pair<Kind, std::string>{K::ShiftRightEq, ">>="}));
    EXPECT_EQ(got[2].first, K::Decimal);
    EXPECT_EQ(got[5], (std::pair<Kind, std::string>{K::ShiftRight3, ">>>"}));
    EXPECT_EQ(got[9], (std::pair<Kind, std::string>{K::GtEq, ">="}));
}

TEST(LexerCoreTest, TypeScriptAngleSplits) {
    Arena arena;
    const std::string text = "A<B<C>>=";
    Lexer lexer(arena, text, {}, std::nullopt);
    lexer.first_token();  // A
    Token lt = lexer.next_token();
    // A token that is already a single `<` is accepted as it stands.
    EXPECT_TRUE(lexer.re_lex_as_typescript_l_angle(lt));
    EXPECT_EQ(lt.kind, K::LAngle);
    lexer.next_token();  // B
    EXPECT_EQ(lexer.next_token().kind, K::LAngle);
    lexer.next_token();  // C
    Token gt = lexer.next_token();
    EXPECT_EQ(gt.kind, K::RAngle);  // never joined by the lexer
    Token joined = lexer.re_lex_right_angle(gt);
    EXPECT_EQ(joined.kind, K::ShiftRightEq);
    // Splitting undoes the join. The token spans 5 to 8 in the text, the split leaves 5 to 6, and
    // the cursor returns to 6, so the next two tokens are the second `>` and the `=`. The token
    // passed in is built by hand with the kind ShiftRight.
    Token split =
        lexer.re_lex_as_typescript_r_angle(Token{joined.start, joined.end, K::ShiftRight});
    EXPECT_EQ(split.kind, K::RAngle);
    EXPECT_EQ(split.end, split.start + 1);
    EXPECT_EQ(lexer.next_token().kind, K::RAngle);
    EXPECT_EQ(lexer.next_token().kind, K::Eq);

    const std::string shifts = "<<= x";
    Lexer l2(arena, shifts, {}, std::nullopt);
    Token t = l2.first_token();
    EXPECT_EQ(t.kind, K::ShiftLeftEq);
    // The token is changed in place: `<<=` shrinks to its first `<`, and the remaining `<=` is
    // read afresh as LtEq.
    EXPECT_TRUE(l2.re_lex_as_typescript_l_angle(t));
    EXPECT_EQ(t.end, 1u);
    EXPECT_EQ(l2.next_token().kind, K::LtEq);
    // A token that does not begin with `<` gives false.
    Token other{0, 1, K::Plus};
    EXPECT_FALSE(l2.re_lex_as_typescript_l_angle(other));
}

TEST(LexerCoreTest, CheckpointRewindRestoresCursorAndErrors) {
    Arena arena;
    const std::string text = "a \x01 b \x02 c";
    Lexer lexer(arena, text, {}, std::nullopt);
    lexer.first_token();
    // Taken after a, before any error; the two checkpoints below are taken after the first error.
    const LexerCheckpoint empty = lexer.checkpoint();
    EXPECT_EQ(lexer.next_token().kind, K::Undetermined);
    const LexerCheckpoint one = lexer.checkpoint();
    const LexerCheckpoint saved = lexer.checkpoint_saving_errors();
    EXPECT_EQ(lexer.next_token().kind, K::Ident);
    EXPECT_EQ(lexer.next_token().kind, K::Undetermined);
    EXPECT_EQ(lexer.errors.size(), 2u);

    // Rewinding takes back both the cursor and the errors reported since, so the list drops from
    // two to one and b is read again.
    lexer.rewind(one);
    EXPECT_EQ(lexer.errors.size(), 1u);
    Token b = lexer.next_token();
    EXPECT_EQ(text.substr(b.start, b.end - b.start), "b");

    // Going back to before the first error clears the list. The three reads that follow report
    // both errors again, and rewinding to saved must then bring back exactly the one it was taken
    // with.
    lexer.rewind(empty);
    EXPECT_TRUE(lexer.errors.empty());
    EXPECT_EQ(lexer.next_token().kind, K::Undetermined);
    lexer.next_token();
    lexer.next_token();
    lexer.rewind(saved);
    ASSERT_EQ(lexer.errors.size(), 1u);
    EXPECT_EQ(lexer.errors[0].message(), "Invalid Character `\x01`");
}

struct CountingHook {
    uint32_t calls = 0;
    uint32_t answer_true_on = 0;  // 0: never
    // Static, with the object passed as void*, because the hook table holds a plain function
    // pointer.
    static bool check(void* data) {
        auto* self = static_cast<CountingHook*>(data);
        ++self->calls;
        // Once the chosen call is reached, each later call answers true as well.
        return self->answer_true_on != 0 && self->calls >= self->answer_true_on;
    }
    static constexpr InterruptOps kOps{&CountingHook::check};
    // The hook points to this object, so the counter has to outlive the lexer that polls it.
    InterruptHook hook() { return InterruptHook{this, &kOps}; }
};

TEST(LexerInterruptTest, PolledOncePer4096ShortTokens) {
    std::string text;
    for (int i = 0; i < 4096 * 3; ++i) text += "a ";
    CountingHook counter;
    Lexed lx(text, {}, counter.hook());
    EXPECT_EQ(lx.tokens.size(), 4096u * 3 + 1);
    // The 12288 names give polls at tokens 4096, 8192 and 12288; the final Eof starts a new count
    // and does not reach a fourth.
    EXPECT_EQ(counter.calls, 3u);
    EXPECT_FALSE(lx.lexer.interrupted);
}

TEST(LexerInterruptTest, LongStringIsReadWithoutAPoll) {
    const std::string text = "\"" + std::string(200 * 1024, 'x') + "\"; y";
    CountingHook counter;
    Arena arena;
    Lexer lexer(arena, text, {}, counter.hook());
    EXPECT_EQ(lexer.first_token().kind, K::Str);
    EXPECT_EQ(counter.calls, 0u);
    EXPECT_EQ(lexer.next_token().kind, K::Semicolon);  // starts past 64 KiB
    // Polling happens between tokens, so the string of 204802 bytes with its quotes is read in one
    // go. The overdue poll comes once with the next token, not once for each 64 KiB passed, and y
    // adds none.
    EXPECT_EQ(counter.calls, 1u);
    EXPECT_EQ(lexer.next_token().kind, K::Ident);
    EXPECT_EQ(counter.calls, 1u);
}

TEST(LexerInterruptTest, HookAnsweringTrueEndsTheTokenStream) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "a;";
    // Sets calls to 0 and answer_true_on to 1, so the first poll already asks to stop. The text
    // holds 10000 tokens, enough to reach that poll.
    CountingHook counter{0, 1};
    Lexed lx(text, {}, counter.hook());
    EXPECT_TRUE(lx.lexer.interrupted);
    EXPECT_EQ(lx.tokens.size(), 4096u);  // the polled token is already Eof
    // The Eof is placed at the end of the text, not where lexing stopped.
    EXPECT_EQ(lx.tokens.back().start, text.size());
    // Sticky: every later token polls again and stays at the end.
    EXPECT_EQ(lx.lexer.next_token().kind, K::Eof);
}

}  // namespace
}  // namespace korva::js_parser

namespace korva::js_parser {
namespace {

// The invalid sequences sit at the edges of the encoding: E0 80 AF would spell U+002F in three
// bytes, ED A0 80 is U+D800, and F4 90 80 80 is U+110000, one past the last code point.
TEST(SourceTest, Utf8Validation) {
    struct Case {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", true},
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x80", false},          // truncated at the end
        {"\x80", false},              // stray continuation byte
        {"\xF5\x80\x80\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid)
            << ::testing::PrintToString(std::string(c.bytes));
    // The same sequences at every offset of a word of ASCII text and
    // followed by more: ASCII around a sequence changes no answer.
    for (const Case& c : cases) {
        // Up to 17 letters in front shift each sequence across more than two 8-byte words. The
        // truncated case stays invalid with text after it, because b is not a continuation byte.
        for (size_t before = 0; before < 18; ++before) {
            for (size_t after : {size_t{0}, size_t{9}}) {
                const std::string text =
                    std::string(before, 'a') + std::string(c.bytes) + std::string(after, 'b');
                EXPECT_EQ(is_valid_utf8(text), c.valid)
                    << ::testing::PrintToString(text) << " after " << before;
            }
        }
    }
}

}  // namespace
}  // namespace korva::js_parser
