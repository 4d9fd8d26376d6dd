// Parser entry, statements, expressions, functions and patterns.
#include "mw_paths.h"
#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "korva/js_parser/tests/parse_fixture.h"
#include "korva/js_regexp_syntax/pattern.h"

namespace korva::js_parser {
namespace {

using testing::module_source;
using testing::Parsed;
using namespace js_ast;

// --- entry and result ----------------------------------------------------------

TEST(ParseEntry, EmptyTextGivesEmptyProgram) {
    Parsed p("");
    // An aborted parse also leaves an empty body and a span of 0 to 0, as
    // FatalErrorEmptiesTheProgram shows, so clean() is what tells an empty program from a failed
    // one here.
    EXPECT_TRUE(p.clean());
    EXPECT_EQ(p.result.program.span, (Span{0, 0}));
    EXPECT_EQ(p.result.program.body.size(), 0u);
}

// The value leaves out the two characters of the marker while the span includes them: the first
// text has 2 + 17 characters, so the span runs from 0 to 19 and the value holds the last 17.
TEST(ParseEntry, HashbangValueAndSpan) {
    Parsed only("#!/usr/bin/env node");
    // An ASSERT and not an EXPECT, because the lines below read the hashbang node, which means
    // something only when has_hashbang is set.
    ASSERT_TRUE(only.result.program.has_hashbang);
    EXPECT_EQ(only.result.program.hashbang.value.view(), "/usr/bin/env node");
    EXPECT_EQ(only.result.program.hashbang.span, (Span{0, 19}));
    EXPECT_EQ(only.result.program.body.size(), 0u);

    // The line ends at the carriage return, so the value is "x" without a trailing "\r", and
    // parsing goes on with foo after the whole line break.
    Parsed crlf("#!x\r\nfoo");
    ASSERT_TRUE(crlf.result.program.has_hashbang);
    EXPECT_EQ(crlf.result.program.hashbang.value.view(), "x");
    EXPECT_EQ(crlf.tree(),
              "(Program (Hashbang x) (ExpressionStatement (IdentifierReference foo)))");

    // A hashbang counts only at offset 0. One space before it is enough to lose it; the test asks
    // for the flag alone and leaves open which errors the rest of the text gives.
    Parsed indented(" #!x");
    EXPECT_FALSE(indented.result.program.has_hashbang);
}

TEST(ParseEntry, DirectivesKeepTheirTextAsWritten) {
    // Strings at the head of the program go to the directives list and not to body, so two
    // directives leave body empty.
    Parsed two("\"use strict\"; \"a\";");
    ASSERT_EQ(two.result.program.directives.size(), 2u);
    EXPECT_TRUE(has_use_strict_in_directives(two.result.program.directives));
    EXPECT_EQ(two.result.program.body.size(), 0u);

    // The C++ literal doubles the backslash, so the parser sees the escape \x20 and not a space.
    // The directive keeps those four characters, and the check for use strict compares this raw
    // text: an escaped spelling with the same string value does not switch strict mode on.
    Parsed escaped("'use\\x20strict'");
    ASSERT_EQ(escaped.result.program.directives.size(), 1u);
    EXPECT_EQ(escaped.result.program.directives[0].directive.view(), "use\\x20strict");
    EXPECT_FALSE(has_use_strict_in_directives(escaped.result.program.directives));

    // Parentheses turn the string into an ordinary expression, so the directives list must stay
    // empty although the string comes first in the program.
    EXPECT_EQ(
        Parsed("(\"use strict\");").tree(),
        "(Program (ExpressionStatement (ParenthesizedExpression (StringLiteral \"use strict\"))))");
    // The run of directives ends at the first statement that is not a plain string. Here x ends
    // it, so "a" is a directive and "b", with the same form, is an expression statement.
    EXPECT_EQ(Parsed("\"a\"; x; \"b\";").tree(),
              "(Program (Directive a (StringLiteral \"a\")) (ExpressionStatement "
              "(IdentifierReference x)) "
              "(ExpressionStatement (StringLiteral \"b\")))");
}

TEST(ParseEntry, FatalErrorEmptiesTheProgram) {
    // The statement "a;" is complete before the error, which shows that a fatal error drops
    // finished statements too and does not return a partial tree.
    Parsed p("a; b c");
    EXPECT_TRUE(p.result.aborted);
    EXPECT_EQ(
        p.messages(),
        std::vector<std::string>{
            "Expected a semicolon or an implicit semicolon after a statement, but found none"});
    EXPECT_EQ(p.result.program.body.size(), 0u);
    EXPECT_EQ(p.result.program.span, (Span{0, 0}));
    ASSERT_TRUE(p.result.errors[0].labels());
    // The label sits where the semicolon is missing, right after the previous token: b is at
    // offset 3 and ends at 4, while the unexpected c only starts at 5.
    EXPECT_EQ((*p.result.errors[0].labels())[0].offset, 4u);
}

TEST(ParseEntry, LexerErrorAtTheEndIsReportedAlone) {
    // Comparing the whole list, and not just its first entry, makes sure that the parser adds no
    // error of its own, such as a missing expression or semicolon, after the lexer has failed.
    Parsed p("x = 'abc");
    EXPECT_TRUE(p.result.aborted);
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Unterminated string"});
}

TEST(ParseEntry, SourceLongerThanTheLimitGivesOnlyTheLengthError) {
    static const char bytes[16] = "var x = 1;";
    // The text is never read: a text this long is replaced for the lexer.
    const std::string_view huge(bytes, size_t{1} << 31);
    // This test calls Parser::parse directly. Parsed would copy the view into a std::string and so
    // read 2147483648 bytes from an array of 16.
    Arena arena;
    ParseResult r = Parser::parse(ParseRequest{{}, {}, arena, huge, std::nullopt});
    EXPECT_TRUE(r.aborted);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].message(), "Source length exceeds 4 GiB limit");
    // A length error concerns the text as a whole, so it carries no label; code that shows
    // diagnostics must cope with labels() being empty.
    EXPECT_FALSE(r.errors[0].labels());
}

// Hook state for a parse that is told to stop at once. The parser gets the object as a void
// pointer through InterruptHook, so stop must cast it back to exactly this type.
struct InterruptCounter {
    uint32_t polls = 0;
    static bool stop(void* data) {
        ++static_cast<InterruptCounter*>(data)->polls;
        return true;
    }
};
// The hook keeps only the address of this table, so the table must outlive the parse; at namespace
// scope it does.
const InterruptOps kStopOps{&InterruptCounter::stop};

TEST(ParseEntry, InterruptAtTheFirstPoll) {
    std::string text;
    // 3000 lines of 7 bytes make 21000 bytes, enough for the parser to reach a poll. A text of a
    // few tokens could end before the hook is asked, and the counter would stay at 0.
    for (int i = 0; i < 3000; ++i) text += "x = y;\n";
    InterruptCounter counter;
    Parsed p(text, {}, {}, InterruptHook{&counter, &kStopOps});
    // Exactly one poll: after the hook has said yes the parser must not ask it again while it
    // unwinds.
    EXPECT_EQ(counter.polls, 1u);
    EXPECT_TRUE(p.result.aborted);
    EXPECT_TRUE(p.result.interrupted);
    // An interrupt looks like a fatal error, with aborted set, one message and an empty program.
    // The interrupted flag is what lets a caller tell it from a syntax error.
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Parsing interrupted"});
    EXPECT_EQ(p.result.program.body.size(), 0u);
}

// The decimal value of a huge hex BigInt literal takes long to compute
// inside one token: the conversion asks the interrupt between its steps, so
// a hook that says yes after the lexer's own poll (at the end of the token)
// still stops the parse there.
TEST(ParseEntry, InterruptDuringAHugeBigIntLiteral) {
    struct Hook {
        uint32_t polls = 0;
        // Says no to the first poll and yes from the second on, so the stop has to come from a
        // later poll than the first. With a yes at the first poll the conversion itself would not
        // be tested.
        static bool stop(void* data) { return ++static_cast<Hook*>(data)->polls >= 2; }
    };
    // Static, because the hook holds a pointer to it, and local, because the Hook type is not
    // visible outside this test.
    static const InterruptOps ops{&Hook::stop};
    // 200000 hex digits are 800000 bits, so turning them into decimal text takes many steps. The
    // short second statement is there to show that the parse does not simply run on to the end.
    const std::string text = "x = 0x" + std::string(200000, 'f') + "n;\ny = 1;\n";
    Hook hook;
    Parsed p(text, {}, {}, InterruptHook{&hook, &ops});
    // A lower bound and not an exact count: how often the conversion polls depends on its step
    // size, and the test should not pin that down.
    EXPECT_GE(hook.polls, 2u);
    EXPECT_TRUE(p.result.interrupted);
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Parsing interrupted"});

    // Without an interrupt the value is the decimal text: 16^k - 1.
    Parsed small("x = 0xffffffffffffffffffffffffffffffffn;");
    // The expected digits are 2^128 - 1, the value of 32 hex digits f at 4 bits each. The number
    // is wider than any 64-bit integer, so it checks the conversion across several machine words.
    ASSERT_TRUE(small.clean());
    EXPECT_NE(small.tree().find("340282366920938463463374607431768211455"), std::string::npos)
        << small.tree();
}

TEST(ParseEntry, InvalidUtf8IsAnErrorNotARead) {
    // A truncated sequence at the very end, and a stray continuation byte.
    for (std::string text :
         {std::string("x = 1; \xE2\x82"), std::string("a\x80"), std::string("\"\xF0\x9F\x98")}) {
        // The three texts are a three-byte sequence cut after two bytes, a continuation byte with
        // no lead byte, and a four-byte sequence cut after three bytes inside an open string. In
        // the last one the encoding error must win over the unterminated string.
        Parsed p(text);
        EXPECT_TRUE(p.result.aborted) << text;
        EXPECT_EQ(p.first_message(), "Source text is not valid UTF-8");
    }
}

TEST(ParseEntry, FlowCommentReplacesTheErrors) {
    // The type annotation is an error in plain JavaScript. With the @flow comment at the top, the
    // errors found are dropped and one message stands for them all.
    Parsed flow("// @flow\nlet x: number = 1;");
    EXPECT_TRUE(flow.result.flow_detected);
    EXPECT_EQ(flow.messages(), std::vector<std::string>{"Flow is not supported"});
    // A near miss in the comment must not count: with "@flo" the ordinary errors stay and the flag
    // is not set.
    EXPECT_FALSE(Parsed("// @flo\nlet x: number = 1;").result.flow_detected);
    // The comment alone does no harm. This text parses without errors, so nothing is replaced and
    // flow_detected stays false; the flag tells that errors were replaced, not that the comment
    // was seen.
    Parsed clean("// @flow\nlet x = 1;");
    EXPECT_TRUE(clean.clean());
    EXPECT_FALSE(clean.result.flow_detected);
}

TEST(ParseEntry, ModuleSourcesReadTopLevelAwait) {
    // The same word is an operator in a module and a plain name in a script. In the script text
    // below, await(x) is therefore a call of a function named await with the argument x.
    Parsed module("await x;", module_source());
    EXPECT_TRUE(module.clean());
    EXPECT_EQ(module.tree(),
              "(Program (ExpressionStatement (AwaitExpression (IdentifierReference x))))");
    Parsed script("await(x);");
    EXPECT_EQ(script.tree(),
              "(Program (ExpressionStatement (CallExpression (IdentifierReference await) "
              "(IdentifierReference x))))");
}

// --- valid programs ---------------------------------------------------------------

struct ValidCase {
    const char* source;
    const char* tree;  // null: only check that it parses cleanly
};

// Empty on purpose: it only ties the parameter type to a suite name, so that the three tables
// below, each with its own prefix, run through the same test body.
class ValidProgram : public ::testing::TestWithParam<ValidCase> {};

// The source goes in with the default SourceType and default options. A case that needs a module,
// or another option, cannot be put in these tables and belongs in a test of its own.
TEST_P(ValidProgram, ParsesCleanly) {
    Parsed p(GetParam().source);
    EXPECT_TRUE(p.clean()) << GetParam().source << ": " << p.first_message();
    // A null tree skips the comparison, for texts whose full dump would be long and show little.
    // Such a case proves only that there were no errors, not that the right nodes were built.
    if (GetParam().tree) {
        EXPECT_EQ(p.tree(), GetParam().tree) << GetParam().source;
    }
}

// In a dump, "_" marks an optional child that is absent, such as the missing else or the three
// empty parts of for (;;). Many cases turn on words that are keywords only in some places: "let;"
// is a name but "let" before x on the next line is a declaration, and "for (using of x)" loops
// with a variable named using. Others turn on line breaks: "return" followed by a newline returns
// nothing and x becomes a statement, and "async" followed by a newline is an expression statement
// before an ordinary function.
INSTANTIATE_TEST_SUITE_P(
    Statements, ValidProgram,
    ::testing::Values(
        ValidCase{"{ a; { b } }",
                  "(Program (BlockStatement (ExpressionStatement (IdentifierReference a)) "
                  "(BlockStatement "
                  "(ExpressionStatement (IdentifierReference b)))))"},
        ValidCase{";", "(Program (EmptyStatement))"},
        ValidCase{"if (a) b; else c;",
                  "(Program (IfStatement (IdentifierReference a) (ExpressionStatement "
                  "(IdentifierReference b)) "
                  "(ExpressionStatement (IdentifierReference c))))"},
        ValidCase{"if (a) var b = 1;", nullptr},
        ValidCase{"if (a) let = 1;",
                  "(Program (IfStatement (IdentifierReference a) (ExpressionStatement "
                  "(AssignmentExpression = "
                  "(IdentifierReference let) (NumericLiteral 1))) _))"},
        ValidCase{"if (x) function f() {}", nullptr},
        ValidCase{
            "while (a) b();",
            "(Program (WhileStatement (IdentifierReference a) (ExpressionStatement (CallExpression "
            "(IdentifierReference b)))))"},
        ValidCase{"do x(); while (y) z();",
                  "(Program (DoWhileStatement (ExpressionStatement (CallExpression "
                  "(IdentifierReference x))) "
                  "(IdentifierReference y)) (ExpressionStatement (CallExpression "
                  "(IdentifierReference z))))"},
        ValidCase{"for (;;) {}", "(Program (ForStatement _ _ _ (BlockStatement)))"},
        ValidCase{"for (var i = 0, j; i < n; ++i) ;", nullptr},
        ValidCase{"for (x in o) ;",
                  "(Program (ForInStatement (IdentifierReference x) (IdentifierReference o) "
                  "(EmptyStatement)))"},
        ValidCase{"for (let in obj);",
                  "(Program (ForInStatement (IdentifierReference let) (IdentifierReference obj) "
                  "(EmptyStatement)))"},
        ValidCase{"for (const x of xs);",
                  "(Program (ForOfStatement (VariableDeclaration kind=const (VariableDeclarator "
                  "kind=const "
                  "(BindingIdentifier x) _)) (IdentifierReference xs) (EmptyStatement)))"},
        ValidCase{"for (let [a] in o);", nullptr},
        ValidCase{"for ([a, b] of c);",
                  "(Program (ForOfStatement (ArrayAssignmentTarget (IdentifierReference a) "
                  "(IdentifierReference b)) "
                  "(IdentifierReference c) (EmptyStatement)))"},
        ValidCase{"for (var a = b in c in d);", nullptr},
        ValidCase{"async function f() { for await (x of xs); }", nullptr},
        ValidCase{"for (using of x);",
                  "(Program (ForOfStatement (IdentifierReference using) (IdentifierReference x) "
                  "(EmptyStatement)))"},
        ValidCase{"{ using x = y; }",
                  "(Program (BlockStatement (VariableDeclaration kind=using (VariableDeclarator "
                  "kind=using "
                  "(BindingIdentifier x) (IdentifierReference y)))))"},
        ValidCase{"async function f() { await using x = y; }", nullptr},
        ValidCase{"switch (x) { case 1: case 2: a; break; default: b }", nullptr},
        ValidCase{"try { a } catch (e) { b } finally { c }",
                  "(Program (TryStatement (BlockStatement (ExpressionStatement "
                  "(IdentifierReference a))) (CatchClause "
                  "(CatchParameter (BindingIdentifier e)) (BlockStatement (ExpressionStatement "
                  "(IdentifierReference "
                  "b)))) (BlockStatement (ExpressionStatement (IdentifierReference c)))))"},
        ValidCase{"try {} catch { }",
                  "(Program (TryStatement (BlockStatement) (CatchClause (BlockStatement))))"},
        ValidCase{"try {} catch ({a, b}) {}", nullptr},
        ValidCase{
            "a: b: c;",
            "(Program (LabeledStatement (LabelIdentifier a) (LabeledStatement (LabelIdentifier b) "
            "(ExpressionStatement (IdentifierReference c)))))"},
        ValidCase{"x: while (1) { continue x; }", nullptr},
        ValidCase{"function f() { return; }", nullptr},
        ValidCase{"function f() { return\nx }",
                  "(Program (Function (BindingIdentifier f) (FormalParameters) (FunctionBody "
                  "(ReturnStatement _) "
                  "(ExpressionStatement (IdentifierReference x)))))"},
        ValidCase{"throw e;", "(Program (ThrowStatement (IdentifierReference e)))"},
        ValidCase{"debugger;", "(Program (DebuggerStatement))"},
        ValidCase{"with (o) x;",
                  "(Program (WithStatement (IdentifierReference o) (ExpressionStatement "
                  "(IdentifierReference x))))"},
        ValidCase{"let;", "(Program (ExpressionStatement (IdentifierReference let)))"},
        ValidCase{"let\nx = 1",
                  "(Program (VariableDeclaration kind=let (VariableDeclarator kind=let "
                  "(BindingIdentifier x) "
                  "(NumericLiteral 1))))"},
        ValidCase{"let a = 1\nlet b = 2", nullptr},
        ValidCase{"a \n b",
                  "(Program (ExpressionStatement (IdentifierReference a)) (ExpressionStatement "
                  "(IdentifierReference "
                  "b)))"},
        ValidCase{"async\nfunction f() {}",
                  "(Program (ExpressionStatement (IdentifierReference async)) (Function "
                  "(BindingIdentifier f) "
                  "(FormalParameters) (FunctionBody)))"},
        ValidCase{"import.meta; import(\"x\");", nullptr},
        ValidCase{"var yield, async, of, let, get, set, static;", nullptr}));

// The nesting in the dumps shows how operators group: a ** b ** c groups to the right, a - b - c
// to the left. "a?.5:1" is a conditional with the number .5, because "?." before a digit is not an
// optional chain. Parentheses end a chain, so in (a?.b).c the ChainExpression covers only a?.b.
// The source "a ?\?= d" has a backslash only to keep C++ from reading a trigraph. The last case is
// a name that starts with the letters of class, so keywords must not match as prefixes.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ValidProgram,
    ::testing::Values(
        ValidCase{"a ** b ** c",
                  "(Program (ExpressionStatement (BinaryExpression ** (IdentifierReference a) "
                  "(BinaryExpression ** "
                  "(IdentifierReference b) (IdentifierReference c)))))"},
        ValidCase{"a * b ** c",
                  "(Program (ExpressionStatement (BinaryExpression * (IdentifierReference a) "
                  "(BinaryExpression ** "
                  "(IdentifierReference b) (IdentifierReference c)))))"},
        ValidCase{"a ** b * c",
                  "(Program (ExpressionStatement (BinaryExpression * (BinaryExpression ** "
                  "(IdentifierReference a) "
                  "(IdentifierReference b)) (IdentifierReference c))))"},
        ValidCase{"(-a) ** b", nullptr},
        // Outside async code and generators, `await` and `yield` are names, also
        // before the binary operators that are words.
        ValidCase{
            "x = await instanceof F;",
            "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference x) "
            "(BinaryExpression instanceof (IdentifierReference await) (IdentifierReference F)))))"},
        ValidCase{"x = await in y;",
                  "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference x) "
                  "(BinaryExpression in (IdentifierReference await) (IdentifierReference y)))))"},
        ValidCase{
            "x = yield instanceof F;",
            "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference x) "
            "(BinaryExpression instanceof (IdentifierReference yield) (IdentifierReference F)))))"},
        ValidCase{"x = yield in y; for (yield in o);", nullptr},
        ValidCase{"new (import('')).prop; new (import('').then)();", nullptr},
        ValidCase{"a - b - c",
                  "(Program (ExpressionStatement (BinaryExpression - (BinaryExpression - "
                  "(IdentifierReference a) "
                  "(IdentifierReference b)) (IdentifierReference c))))"},
        ValidCase{"a >> b >>> c >= d",
                  "(Program (ExpressionStatement (BinaryExpression >= (BinaryExpression >>> "
                  "(BinaryExpression >> "
                  "(IdentifierReference a) (IdentifierReference b)) (IdentifierReference c)) "
                  "(IdentifierReference d))))"},
        ValidCase{"a >>= b; a >>>= c", nullptr},
        ValidCase{"a ?? (b || c); (a || b) ?? c; a ?? b ?? c", nullptr},
        ValidCase{"a || b && c | d ^ e & f == g < h << i + j * k",
                  "(Program (ExpressionStatement (LogicalExpression || (IdentifierReference a) "
                  "(LogicalExpression && "
                  "(IdentifierReference b) (BinaryExpression | (IdentifierReference c) "
                  "(BinaryExpression ^ "
                  "(IdentifierReference d) (BinaryExpression & (IdentifierReference e) "
                  "(BinaryExpression == "
                  "(IdentifierReference f) (BinaryExpression < (IdentifierReference g) "
                  "(BinaryExpression << "
                  "(IdentifierReference h) (BinaryExpression + (IdentifierReference i) "
                  "(BinaryExpression * "
                  "(IdentifierReference j) (IdentifierReference k)))))))))))))"},
        ValidCase{"a = b += c",
                  "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference a) "
                  "(AssignmentExpression "
                  "+= (IdentifierReference b) (IdentifierReference c)))))"},
        ValidCase{"a.b = c[d] = e", nullptr},
        ValidCase{"a ||= b; a &&= c; a ?\?= d; a **= 2", nullptr},
        ValidCase{"a ? b : c ? d : e",
                  "(Program (ExpressionStatement (ConditionalExpression (IdentifierReference a) "
                  "(IdentifierReference "
                  "b) (ConditionalExpression (IdentifierReference c) (IdentifierReference d) "
                  "(IdentifierReference "
                  "e)))))"},
        ValidCase{"typeof a; void 0; delete a.b; !a; ~a; +a; -a", nullptr},
        ValidCase{
            "++a; a--; --a.b",
            "(Program (ExpressionStatement (UpdateExpression ++ prefix (IdentifierReference a))) "
            "(ExpressionStatement (UpdateExpression -- (IdentifierReference a))) "
            "(ExpressionStatement "
            "(UpdateExpression -- prefix (StaticMemberExpression (IdentifierReference a) "
            "(IdentifierName b)))))"},
        ValidCase{"a\n++b",
                  "(Program (ExpressionStatement (IdentifierReference a)) (ExpressionStatement "
                  "(UpdateExpression ++ "
                  "prefix (IdentifierReference b))))"},
        ValidCase{"a, b, c",
                  "(Program (ExpressionStatement (SequenceExpression (IdentifierReference a) "
                  "(IdentifierReference b) "
                  "(IdentifierReference c))))"},
        ValidCase{"x = a?.b.c()",
                  "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference x) "
                  "(ChainExpression "
                  "(CallExpression (StaticMemberExpression (StaticMemberExpression optional "
                  "(IdentifierReference a) "
                  "(IdentifierName b)) (IdentifierName c)))))))"},
        ValidCase{"a?.(x); a?.[0]; (a?.b).c",
                  "(Program (ExpressionStatement (ChainExpression (CallExpression optional "
                  "(IdentifierReference a) "
                  "(IdentifierReference x)))) (ExpressionStatement (ChainExpression "
                  "(ComputedMemberExpression optional "
                  "(IdentifierReference a) (NumericLiteral 0)))) (ExpressionStatement "
                  "(StaticMemberExpression "
                  "(ParenthesizedExpression (ChainExpression (StaticMemberExpression optional "
                  "(IdentifierReference a) "
                  "(IdentifierName b)))) (IdentifierName c))))"},
        ValidCase{"a?.5:1",
                  "(Program (ExpressionStatement (ConditionalExpression (IdentifierReference a) "
                  "(NumericLiteral 0.5) "
                  "(NumericLiteral 1))))"},
        ValidCase{"new a.b.c(1)",
                  "(Program (ExpressionStatement (NewExpression (StaticMemberExpression "
                  "(StaticMemberExpression "
                  "(IdentifierReference a) (IdentifierName b)) (IdentifierName c)) (NumericLiteral "
                  "1))))"},
        ValidCase{"new a()()",
                  "(Program (ExpressionStatement (CallExpression (NewExpression "
                  "(IdentifierReference a)))))"},
        ValidCase{"new new A()()",
                  "(Program (ExpressionStatement (NewExpression (NewExpression "
                  "(IdentifierReference A)))))"},
        ValidCase{"new a",
                  "(Program (ExpressionStatement (NewExpression (IdentifierReference a))))"},
        ValidCase{"function f() { new.target }", nullptr},
        ValidCase{"a.if.class.new",
                  "(Program (ExpressionStatement (StaticMemberExpression (StaticMemberExpression "
                  "(StaticMemberExpression (IdentifierReference a) (IdentifierName if)) "
                  "(IdentifierName class)) "
                  "(IdentifierName new))))"},
        ValidCase{"f(a, ...b, c,)",
                  "(Program (ExpressionStatement (CallExpression (IdentifierReference f) "
                  "(IdentifierReference a) "
                  "(SpreadElement (IdentifierReference b)) (IdentifierReference c))))"},
        ValidCase{"[, a, , ...b]",
                  "(Program (ExpressionStatement (ArrayExpression (Elision) (IdentifierReference "
                  "a) (Elision) "
                  "(SpreadElement (IdentifierReference b)))))"},
        ValidCase{"({a, b: 1, [c]: 2, 'd': 3, 4: 5, get: 6, set() {}, get x() {}, set x(v) {}, "
                  "async, await: 7})",
                  nullptr},
        ValidCase{"({get})",
                  "(Program (ExpressionStatement (ParenthesizedExpression (ObjectExpression "
                  "(ObjectProperty shorthand "
                  "(IdentifierName get) (IdentifierReference get))))))"},
        ValidCase{"({async *g() {}, async m() {}, *h() {}})", nullptr},
        ValidCase{
            "`a${b}c${d}e`",
            "(Program (ExpressionStatement (TemplateLiteral (TemplateElement \"a\") "
            "(TemplateElement \"c\") "
            "(TemplateElement \"e\" tail) (IdentifierReference b) (IdentifierReference d))))"},
        ValidCase{"tag`\\unicode`",
                  "(Program (ExpressionStatement (TaggedTemplateExpression (IdentifierReference "
                  "tag) (TemplateLiteral "
                  "(TemplateElement \"\\unicode\" invalid tail)))))"},
        ValidCase{"a.b`c`", nullptr}, ValidCase{"x = /[/]/g; y = /a\\/b/; z = /=/", nullptr},
        ValidCase{
            "x = 1 / 2 / 3",
            "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference x) "
            "(BinaryExpression / "
            "(BinaryExpression / (NumericLiteral 1) (NumericLiteral 2)) (NumericLiteral 3)))))"},
        ValidCase{"0x10 + 1e3 + .5 + 1_000 + 10n + 0b11n", nullptr},
        ValidCase{"'a\\nb' + \"c\"", nullptr}, ValidCase{"this.x; null; true; false", nullptr},
        ValidCase{"yield(x)",
                  "(Program (ExpressionStatement (CallExpression (IdentifierReference yield) "
                  "(IdentifierReference x))))"},
        ValidCase{"await + 1",
                  "(Program (ExpressionStatement (BinaryExpression + (IdentifierReference await) "
                  "(NumericLiteral 1))))"},
        ValidCase{"(a, b)",
                  "(Program (ExpressionStatement (ParenthesizedExpression (SequenceExpression "
                  "(IdentifierReference a) "
                  "(IdentifierReference b)))))"},
        ValidCase{"(x) + 1",
                  "(Program (ExpressionStatement (BinaryExpression + (ParenthesizedExpression "
                  "(IdentifierReference x)) "
                  "(NumericLiteral 1))))"},
        ValidCase{"({a = 1} = x)",
                  "(Program (ExpressionStatement (ParenthesizedExpression (AssignmentExpression = "
                  "(ObjectAssignmentTarget (AssignmentTargetPropertyIdentifier "
                  "(IdentifierReference a) (NumericLiteral "
                  "1))) (IdentifierReference x)))))"},
        ValidCase{"[a, [b], {c}, d = 1, ...e] = x",
                  "(Program (ExpressionStatement (AssignmentExpression = (ArrayAssignmentTarget "
                  "(IdentifierReference "
                  "a) (ArrayAssignmentTarget (IdentifierReference b)) (ObjectAssignmentTarget "
                  "(AssignmentTargetPropertyIdentifier (IdentifierReference c) _)) "
                  "(AssignmentTargetWithDefault "
                  "(IdentifierReference d) (NumericLiteral 1)) (AssignmentTargetRest "
                  "(IdentifierReference e))) "
                  "(IdentifierReference x))))"},
        ValidCase{"[...[x, y]] = z; [...(a)] = z; ({a: b.c, ...d} = e)", nullptr},
        ValidCase{"(a) = 1; (a.b) = 2", nullptr},
        ValidCase{
            "a = b => c => d",
            "(Program (ExpressionStatement (AssignmentExpression = (IdentifierReference a) "
            "(ArrowFunctionExpression expression (FormalParameters kind=arrow (FormalParameter "
            "(BindingIdentifier b))) (FunctionBody (ExpressionStatement (ArrowFunctionExpression "
            "expression "
            "(FormalParameters kind=arrow (FormalParameter (BindingIdentifier c))) (FunctionBody "
            "(ExpressionStatement (IdentifierReference d))))))))))"},
        ValidCase{"x = class\u00e9", nullptr}));

// An arrow with an expression body still gets a FunctionBody that holds one ExpressionStatement;
// the word "expression" in the dump is what tells "() => 1" from a body in braces. "async(x, y)"
// stays a call as long as no arrow follows, while "async (x, y) => x" makes the same start a
// parameter list. A shorthand pattern such as {c} shows c twice, once as the key and once as the
// binding.
INSTANTIATE_TEST_SUITE_P(
    Functions, ValidProgram,
    ::testing::Values(
        ValidCase{
            "function f(a, [b], {c}, d = 1, ...e) {}",
            "(Program (Function (BindingIdentifier f) (FormalParameters (FormalParameter "
            "(BindingIdentifier a)) "
            "(FormalParameter (ArrayPattern (BindingIdentifier b))) (FormalParameter "
            "(ObjectPattern "
            "(BindingProperty shorthand (IdentifierName c) (BindingIdentifier c)))) "
            "(FormalParameter "
            "(BindingIdentifier d) (NumericLiteral 1)) (FormalParameterRest (BindingRestElement "
            "(BindingIdentifier e)))) (FunctionBody)))"},
        ValidCase{"async function* g() { yield* x; yield; await y; }",
                  "(Program (Function generator async (BindingIdentifier g) (FormalParameters) "
                  "(FunctionBody "
                  "(ExpressionStatement (YieldExpression delegate (IdentifierReference x))) "
                  "(ExpressionStatement "
                  "(YieldExpression _)) (ExpressionStatement (AwaitExpression (IdentifierReference "
                  "y))))))"},
        ValidCase{"() => 1",
                  "(Program (ExpressionStatement (ArrowFunctionExpression expression "
                  "(FormalParameters kind=arrow) "
                  "(FunctionBody (ExpressionStatement (NumericLiteral 1))))))"},
        ValidCase{"(a, b,) => a", nullptr}, ValidCase{"({a, b}, [c]) => { return a }", nullptr},
        ValidCase{"(...a) => a",
                  "(Program (ExpressionStatement (ArrowFunctionExpression expression "
                  "(FormalParameters kind=arrow "
                  "(FormalParameterRest (BindingRestElement (BindingIdentifier a)))) (FunctionBody "
                  "(ExpressionStatement (IdentifierReference a))))))"},
        ValidCase{"async x => await x",
                  "(Program (ExpressionStatement (ArrowFunctionExpression expression async "
                  "(FormalParameters "
                  "kind=arrow (FormalParameter (BindingIdentifier x))) (FunctionBody "
                  "(ExpressionStatement "
                  "(AwaitExpression (IdentifierReference x)))))))"},
        ValidCase{"async (x, y) => x",
                  "(Program (ExpressionStatement (ArrowFunctionExpression expression async "
                  "(FormalParameters "
                  "kind=arrow (FormalParameter (BindingIdentifier x)) (FormalParameter "
                  "(BindingIdentifier y))) "
                  "(FunctionBody (ExpressionStatement (IdentifierReference x))))))"},
        ValidCase{"async(x, y)",
                  "(Program (ExpressionStatement (CallExpression (IdentifierReference async) "
                  "(IdentifierReference x) "
                  "(IdentifierReference y))))"},
        ValidCase{"(function(){})", nullptr}, ValidCase{"function* g() { x => yield }", nullptr},
        ValidCase{"(function yield() {})", nullptr},
        ValidCase{"x = function f() { 'use strict'; return this }", nullptr},
        ValidCase{"(a = 1, {b} = {}) => a", nullptr}));

// --- invalid programs ---------------------------------------------------------------

struct InvalidCase {
    const char* source;
    const char* message;  // the first reported error
    // The value expected in result.aborted. False means that the parser reported the error and
    // went on, so a tree exists; true means that it gave up at that point.
    bool fatal;
};

// Shares its table layout with ValidProgram but needs a class of its own, since a
// value-parameterised suite is bound to one parameter type.
class InvalidProgram : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidProgram, ReportsItsMessage) {
    Parsed p(GetParam().source);
    // Only the first message is compared. A case marked as not fatal may give further errors after
    // it, and a change in those goes unnoticed here.
    EXPECT_EQ(p.first_message(), GetParam().message) << GetParam().source;
    EXPECT_EQ(p.result.aborted, GetParam().fatal) << GetParam().source;
}

// A construct that is complete but not allowed in its place is recoverable, as in "if (a) const b
// = 1;". A token without which the parser cannot go on is fatal, as in "{ a". In "for (let of
// xs);" the words "let of" are read as a declaration of a variable named of, so the error is about
// xs, where a semicolon should stand. "(a): b;" fails because a label must be a bare name, and the
// colon is then only an unexpected token after an expression.
INSTANTIATE_TEST_SUITE_P(
    Statements, InvalidProgram,
    ::testing::Values(
        InvalidCase{
            "a b",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        InvalidCase{"if (a) const b = 1;",
                    "Lexical declaration cannot appear in a single-statement context", false},
        InvalidCase{"if (a) let [b] = c;",
                    "Lexical declaration cannot appear in a single-statement context", false},
        InvalidCase{"while (x) class A {}", "Invalid class declaration", false},
        InvalidCase{"try {}", "Missing catch or finally clause", false},
        InvalidCase{"return 1;", "A 'return' statement can only be used within a function body.",
                    false},
        InvalidCase{"throw\ne;", "Illegal newline after throw", false},
        InvalidCase{"switch (x) { foo: ; }", "Expected switch clause", true},
        InvalidCase{"switch (x) { case 1: using y = z; }",
                    "Using declaration cannot appear in the bare case statement.", false},
        InvalidCase{"for (async of xs);",
                    "The left-hand side of a `for...of` statement may not be `async`", false},
        InvalidCase{"for (let of xs);", "Expected `;` but found `Identifier`", true},
        InvalidCase{"for (const x; ;);", "Missing initializer in const declaration", false},
        InvalidCase{"async function f() { for await (;;); }",
                    "await can only be used in conjunction with `for...of` statements", false},
        InvalidCase{"async function f() { for await (x in o); }",
                    "await can only be used in conjunction with `for...of` statements", false},
        InvalidCase{
            "for await (x of xs);",
            "`await` is only allowed within async functions and at the top levels of modules",
            false},
        InvalidCase{
            "(a): b;",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        InvalidCase{"const a;", "Missing initializer in const declaration", false},
        InvalidCase{"let [a];", "Missing initializer in destructuring declaration", false},
        InvalidCase{"var {a};", "Missing initializer in destructuring declaration", false},
        InvalidCase{"{ using x; }", "Using declarations must have an initializer.", false},
        InvalidCase{"{ using {a} = b; }", "Using declarations may not have binding patterns.",
                    false},
        InvalidCase{"for (;;) using x;",
                    "Lexical declaration cannot appear in a single-statement context", false},
        InvalidCase{"for (using x in o);",
                    "The left-hand side of a for...in statement cannot be an using declaration.",
                    false},
        InvalidCase{
            "let a = 1 let b = 2",
            "Expected a semicolon or an implicit semicolon after a statement, but found none",
            true},
        InvalidCase{"x }", "Unexpected token", true},
        InvalidCase{"{ a", "Expected `}` but found `EOF`", true},
        InvalidCase{"if (a b", "Expected `)` but found `Identifier`", true},
        InvalidCase{"if (x) async function f() {}",
                    "Async functions can only be declared at the top level or inside a block",
                    false},
        InvalidCase{"if (x) function* g() {}",
                    "Generators can only be declared at the top level or inside a block", false},
        InvalidCase{"function () {}", "Expected function name", false},
        InvalidCase{"function if() {}", "Expected `Identifier` but found `if`", true},
        InvalidCase{"\\u0069f (x) {}", "Keywords cannot contain escape characters", false},
        InvalidCase{"<<<<<<< HEAD\na\n=======\nb\n>>>>>>> branch", "Encountered diff marker",
                    true}));

// Neighbouring cases often differ in one detail. "a?. 5" has a space, so "?." is a token and 5
// cannot follow it, unlike the valid "a?.5:1". "({...{a}} = x)" is recoverable because the
// argument is a pattern, though not one allowed after the dots, while "({...f()} = x)" is fatal
// because a call can never be assigned to. "new import('').prop" is refused, whereas the valid
// table has the same import in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Expressions, InvalidProgram,
    ::testing::Values(
        InvalidCase{"-a ** b", "Unexpected exponentiation expression", false},
        InvalidCase{"async function f() { await a ** b }", "Unexpected exponentiation expression",
                    false},
        InvalidCase{"a ?? b || c", "Logical expressions and coalesce expressions cannot be mixed",
                    false},
        InvalidCase{"a || b ?? c", "Logical expressions and coalesce expressions cannot be mixed",
                    false},
        InvalidCase{"x\n=> x", "Line terminator not permitted before arrow", false},
        InvalidCase{"({a = 1})", "Invalid assignment in object literal", false},
        InvalidCase{"[...a, b] = x", "Spread must be last element", true},
        InvalidCase{"new a?.b", "Invalid optional chain from new expression.", true},
        InvalidCase{"/x/gg", "Flag g is mentioned twice in regular expression literal", true},
        InvalidCase{"/x/gq", "Unexpected flag q in regular expression literal", true},
        InvalidCase{"/a\nb/", "Unterminated regular expression", true},
        InvalidCase{"/x/uv",
                    "The 'u' and 'v' regular expression flags cannot be enabled at the same time",
                    false},
        InvalidCase{"`\\unicode`", "Bad escape sequence in untagged template literal", false},
        InvalidCase{"a ? b", "Expected `:` but found `EOF`", true},
        InvalidCase{"yield x", "A 'yield' expression is only allowed in a generator body.", false},
        InvalidCase{"function* g() { var yield; }",
                    "Cannot use `yield` as an identifier in a generator context", false},
        InvalidCase{"async function f() { var await; }",
                    "Cannot use `await` as an identifier in an async context", false},
        InvalidCase{
            "function f() { await x }",
            "`await` is only allowed within async functions and at the top levels of modules",
            false},
        InvalidCase{"async await => 1", "Cannot use `await` as an identifier in an async context",
                    false},
        InvalidCase{"1 = 2", "Cannot assign to this expression", true},
        InvalidCase{"a + b = c", "Cannot assign to this expression", true},
        InvalidCase{"++f()", "Cannot assign to this expression", true},
        InvalidCase{"([a]) = 1", "Cannot assign to this expression", true},
        InvalidCase{"[a += 1] = x", "Only '=' operator can be used for specifying default value.",
                    false},
        InvalidCase{"[a, ...b,] = x",
                    "A rest parameter or binding pattern may not have a trailing comma.", false},
        InvalidCase{"({...{a}} = x)", "Invalid rest operator's argument.", false},
        InvalidCase{"({...f()} = x)", "Invalid rest operator's argument.", true},
        InvalidCase{"a?.;", "Identifier expected after '?.'", true},
        InvalidCase{"a?. 5", "Unexpected token", true},
        InvalidCase{"f(a.[0])", "Unexpected token", true},
        InvalidCase{"a.[b] = 1", "Unexpected token", true},
        InvalidCase{"new a.[0]()", "Unexpected token", true},
        InvalidCase{"a?.b.[0]", "Unexpected token", true},
        InvalidCase{"a.`x`", "Unexpected token", true},
        InvalidCase{"a?.b`c`", "Tagged template expressions are not permitted in an optional chain",
                    false},
        InvalidCase{"new.foo", "The only valid meta property for new is new.target", true},
        InvalidCase{"import.foo", "The only valid meta property for import is import.meta", true},
        InvalidCase{"new import('x')", "Cannot use new with dynamic import", false},
        InvalidCase{"new import('').prop", "Cannot use new with dynamic import", false},
        InvalidCase{"new import('').then()", "Cannot use new with dynamic import", false},
        InvalidCase{"new import('')[k].x()", "Cannot use new with dynamic import", false},
        InvalidCase{"new import.defer('').prop", "Cannot use new with dynamic import", false},
        InvalidCase{"new import.source('').then()", "Cannot use new with dynamic import", false},
        InvalidCase{"function f() { new super() }", "'new super()' is not allowed", false},
        InvalidCase{"super", "'super' can only be used with function calls or in property accesses",
                    false},
        InvalidCase{"()", "Empty parenthesized expression", true},
        InvalidCase{"(a, )", "Parenthesized expressions may not have a trailing comma.", true},
        InvalidCase{"[a b]", "Expected `,` or `]` but found `Identifier`", true},
        InvalidCase{"({a b})", "Expected `,` or `}` but found `Identifier`", true},
        InvalidCase{"f(a b)", "Expected `,` or `)` but found `Identifier`", true},
        InvalidCase{"({#a: 1})", "Private identifier '#a' is not allowed in property names", false},
        InvalidCase{"#x in #y in z", "Unexpected private identifier", true},
        InvalidCase{"#x", "Expected `in` but found `EOF`", true},
        InvalidCase{"x as T", "Type assertion expressions can only be used in TypeScript files.",
                    false},
        InvalidCase{"x satisfies T",
                    "Type satisfaction expressions can only be used in TypeScript files.", false},
        InvalidCase{"a = <div/>", "Unexpected JSX expression", true},
        InvalidCase{"import()", "import() requires a specifier.", true},
        InvalidCase{"import(a, b, c)",
                    "Dynamic imports can only accept a module specifier and an optional set of "
                    "attributes as arguments",
                    true},
        InvalidCase{"({async a: 1})", "'async' modifier cannot be used here.", false},
        InvalidCase{"({static m() {}})", "'static' modifier cannot be used here.", false},
        InvalidCase{"1e", "Unexpected end of file", true}));

// A comma after a rest element is recoverable, but another element after it is fatal: compare "(a,
// ...b,) => a" with "(...a, b) => a". Words that cannot be bound fail as shorthand, since {if}
// could only be a key, and so the parser asks for the colon and a binding after it.
INSTANTIATE_TEST_SUITE_P(
    Functions, InvalidProgram,
    ::testing::Values(
        InvalidCase{"(a, ...b,) => a",
                    "A rest parameter or binding pattern may not have a trailing comma.", false},
        InvalidCase{"(...a, b) => a", "A rest parameter must be last in a parameter list", true},
        InvalidCase{"(...a = []) => a", "A rest element cannot have an initializer.", false},
        InvalidCase{"function f(a b) {}", "Expected `,` or `)` but found `Identifier`", true},
        InvalidCase{"function* g() { (function* yield() {}) }",
                    "Cannot use `yield` as an identifier in a generator context", false},
        InvalidCase{"({get x(...a) {}})", "A 'get' accessor must not have any formal parameters.",
                    false},
        InvalidCase{"({set x(...a) {}})", "A 'set' accessor cannot have rest parameter.", false},
        InvalidCase{"({set x() {}})", "A 'set' accessor must have exactly one parameter.", false},
        InvalidCase{"async function f() { ({await}) }", "Expected `:` but found `}`", true},
        InvalidCase{"let [...a, b] = x", "A rest element must be last in a destructuring pattern",
                    true},
        InvalidCase{"let [a, ...b,] = x",
                    "A rest parameter or binding pattern may not have a trailing comma.", false},
        InvalidCase{"let {...{a}} = x", "Invalid rest element", true},
        InvalidCase{"let {if} = x", "Expected `:` but found `}`", true},
        InvalidCase{"let true = 1",
                    "Identifier expected. 'true' is a reserved word that cannot be used here.",
                    true},
        InvalidCase{"var 1", "Unexpected token", true}));

// --- details the tables do not show ----------------------------------------------------------

TEST(ParseDetails, LabelsOfTheExpectedErrors) {
    // The error is raised at the end of the text, far from its cause in a long file. So it has two
    // labels: the primary one for the missing brace, and a second one at offset 0, where the block
    // was opened.
    Parsed p("{ a");
    const auto& labels = *p.result.errors[0].labels();
    // Stops the test when a label is missing; the lines below index up to 1 and would otherwise
    // read past the end.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].label, "`}` expected");
    EXPECT_TRUE(labels[0].primary);
    EXPECT_EQ(labels[1].label, "Opened here");
    EXPECT_EQ(labels[1].offset, 0u);
}

TEST(ParseDetails, DiffMarkerLabels) {
    // The number of labels follows the markers found. The full conflict has an opening, a middle
    // and an end marker and gives three labels in one error, not three errors; the text with only
    // the opening marker gives one.
    Parsed full("<<<<<<< HEAD\na\n=======\nb\n>>>>>>> branch");
    ASSERT_EQ(full.result.errors.size(), 1u);
    EXPECT_EQ(full.result.errors[0].labels()->size(), 3u);
    Parsed open_only("<<<<<<< HEAD\na");
    ASSERT_EQ(open_only.result.errors.size(), 1u);
    EXPECT_EQ(open_only.result.errors[0].labels()->size(), 1u);
    // With no end marker the help text takes another form, and the test looks for a single word in
    // it so that the rest of the wording can change.
    EXPECT_NE(open_only.result.errors[0].help()->find("incomplete"), std::string_view::npos);
}

TEST(ParseDetails, EscapedKeywordInLookAheadLeavesNoError) {
    // `l\u0065t` is an identifier here, read once by the let look-ahead.
    Parsed p("\\u0061sync function f() {}");
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Keywords cannot contain escape characters"});
    // As a variable name the same escaped word is fine, because async is not reserved. The error
    // therefore belongs to the use as a keyword and not to the token.
    Parsed plain("var \\u0061sync = 1;");
    EXPECT_TRUE(plain.clean());
}

TEST(ParseDetails, TrialParseIsRememberedAndUndone) {
    // Both parts begin with the same tokens "(a, b)". At the first, the trial as arrow parameters
    // fails when no arrow follows, and it must leave neither errors nor nodes. The second starts
    // at another offset and does become an arrow, so the outcome of the first trial must not be
    // applied to it.
    Parsed p("(a, b); (a, b) => a;");
    EXPECT_TRUE(p.clean()) << p.first_message();
    EXPECT_EQ(
        p.tree(),
        "(Program (ExpressionStatement (ParenthesizedExpression (SequenceExpression "
        "(IdentifierReference a) "
        "(IdentifierReference b)))) (ExpressionStatement (ArrowFunctionExpression expression "
        "(FormalParameters kind=arrow (FormalParameter (BindingIdentifier a)) (FormalParameter "
        "(BindingIdentifier b))) (FunctionBody (ExpressionStatement (IdentifierReference a))))))");
}

// Span ends are exclusive. foo starts at 2 and its closing parenthesis is at 7, so the call is 2
// to 8; the semicolon at 9 belongs to the statement, which makes that 2 to 10.
TEST(ParseDetails, SpansOfNodes) {
    Parsed p("  foo(1) ;");
    ASSERT_EQ(p.result.program.body.size(), 1u);
    auto* s = p.result.program.body[0].as<ExpressionStatement>();
    EXPECT_EQ(s->span, (Span{2, 10}));
    EXPECT_EQ(s->expression.as<CallExpression>()->span, (Span{2, 8}));
    // The program starts at 0 and not at its first statement, so the two leading spaces are part
    // of its span.
    EXPECT_EQ(p.result.program.span, (Span{0, 10}));
}

// With the option off, no ParenthesizedExpression nodes are made and the inner expression takes
// their place in the tree. All that depends on parentheses has to be decided while parsing, since
// the tree no longer shows them.
TEST(ParseDetails, WithoutKeptParentheses) {
    ParseOptions options;
    options.keep_parentheses = false;
    Parsed p("(a); (a, b)", {}, options);
    EXPECT_EQ(p.tree(),
              "(Program (ExpressionStatement (IdentifierReference a)) (ExpressionStatement "
              "(SequenceExpression "
              "(IdentifierReference a) (IdentifierReference b))))");
    auto* seq =
        p.result.program.body[1].as<ExpressionStatement>()->expression.as<SequenceExpression>();
    // The sequence does not grow to cover the parentheses: the opening one is at 5 and the closing
    // one at 10, and the span is 6 to 10.
    EXPECT_EQ(seq->span, (Span{6, 10}));
    // A pattern in parentheses is not a valid target, even when the option has removed the node
    // that would show them. The check must not rely on finding a ParenthesizedExpression.
    EXPECT_EQ(Parsed("({a}) = 1", {}, options).first_message(), "Cannot assign to this expression");
}

// There are two separate ways to allow it: the option, here with the default source type, and a
// CommonJs source, here with default options. With neither, the table of invalid statements
// expects an error for the same text.
TEST(ParseDetails, TopLevelReturnAllowedByOption) {
    ParseOptions options;
    options.top_level_return = true;
    EXPECT_TRUE(Parsed("return 1;", {}, options).clean());
    SourceType commonjs;
    commonjs.module_kind = ModuleKind::CommonJs;
    EXPECT_TRUE(Parsed("return 1;", commonjs).clean());
}

TEST(ParseDetails, AutoSourcesHoldScriptOnlyErrors) {
    SourceType automatic;
    automatic.module_kind = ModuleKind::Auto;
    // The text has no import or export, so it does not settle the kind. While it is open, the
    // error that holds only for scripts has to wait; at the end the source counts as a script and
    // the error is given out.
    Parsed p("for await (x of xs);", automatic);
    EXPECT_EQ(
        p.messages(),
        std::vector<std::string>{
            "`await` is only allowed within async functions and at the top levels of modules"});
    // The program holds the kind that was decided on and not the Auto that was asked for, so later
    // code can rely on it.
    EXPECT_EQ(p.result.program.source_type.module_kind, ModuleKind::Script);
}

TEST(ParseDetails, TemplateRawTextTurnsCarriageReturnsIntoLineFeeds) {
    // A CR LF pair becomes one line feed and a lone CR becomes one too, so the 6 bytes between the
    // backquotes give 5. The raw text is therefore not always a slice of the source, and its
    // length cannot be used to work out spans.
    Parsed p("x = `a\r\nb\rc`");
    auto* assign =
        p.result.program.body[0].as<ExpressionStatement>()->expression.as<AssignmentExpression>();
    auto* t = assign->right.as<TemplateLiteral>();
    EXPECT_EQ(t->quasis[0].raw.view(), "a\nb\nc");
    EXPECT_EQ(t->quasis[0].cooked.view(), "a\nb\nc");
}

TEST(ParseDetails, PureAnnotations) {
    // The annotation belongs to the call right after it and not to the whole sum, so the flag is
    // on the left operand.
    Parsed call("/*#__PURE__*/ f() + b");
    auto* binary =
        call.result.program.body[0].as<ExpressionStatement>()->expression.as<BinaryExpression>();
    EXPECT_TRUE(binary->left.as<CallExpression>()->pure);
    // Here a name and not a call follows, so there is no node to mark. The comment itself is
    // marked PureUnused instead, which makes it possible to tell the user that it had no effect.
    Parsed no_call("/*#__PURE__*/ a + b");
    ASSERT_EQ(no_call.result.program.comments.size(), 1u);
    EXPECT_EQ(no_call.result.program.comments[0].annotation, CommentAnnotation::PureUnused);
    // The other annotation is written before a function and not before a call; on an arrow
    // function it ends up in a flag that is also called pure.
    Parsed arrow("x = /*#__NO_SIDE_EFFECTS__*/ () => {}");
    auto* assign = arrow.result.program.body[0]
                       .as<ExpressionStatement>()
                       ->expression.as<AssignmentExpression>();
    EXPECT_TRUE(assign->right.as<ArrowFunctionExpression>()->pure);
}

// Two keys that are spelled differently can name the same property, so names are compared after
// conversion: 1.0 gives "1" and 0x10 gives "16", while quoted and plain keys give the same text.
TEST(ParseDetails, StaticNamesOfKeys) {
    Parsed p(
        "({ a: 1, \"b\": 2, 1.0: 3, 0x10: 4, 1e21: 5, [a]: 6, __proto__: 7, \"__proto__\": 8 })");
    auto* paren = p.result.program.body[0]
                      .as<ExpressionStatement>()
                      ->expression.as<ParenthesizedExpression>();
    auto* o = paren->expression.as<ObjectExpression>();
    std::vector<std::string> names;
    // The cast fits because the literal has no spread; an element such as ...x in the text would
    // need a check of its kind first. A key in brackets has no name known from the text, so
    // static_name gives nothing and "-" stands in for it.
    for (const ObjectPropertyKind k : o->properties)
        names.push_back(static_name(k.as<ObjectProperty>()->key).value_or("-"));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "1", "16", "1000000000000000000000", "-",
                                               "__proto__", "__proto__"}));
    // Index 7 is the quoted key, which shows that the quotes make no difference to the check for
    // __proto__.
    EXPECT_TRUE(is_proto_key(o->properties[7].as<ObjectProperty>()->key));
}

TEST(ParseDetails, CoverInitializerReportedAfterAFatalError) {
    // The tree is freed on a fatal error; the cover entry is still reported.
    Parsed p("({a = 1}); a b");
    EXPECT_EQ(p.messages(),
              (std::vector<std::string>{
                  "Expected a semicolon or an implicit semicolon after a statement, but found none",
                  "Invalid assignment in object literal"}));
}

// Every text ends or goes wrong right where a name or a pattern element should be. An error that
// spans a declarator with no token of its own must still get a label that lies inside the text.
TEST(ParseDetails, ErrorsAfterAFailedBindingKeepOrderedSpans) {
    // The binding fails before any token is consumed for the declarator.
    for (const char* text : {"const (", "let [", "var {a:", "for (const ; ;);"}) {
        Parsed p(text);
        EXPECT_TRUE(p.result.aborted) << text;
        for (const JsDiagnostic& d : p.result.errors) {
            // A diagnostic may have no labels at all, so the optional is tested before it is
            // dereferenced.
            if (!d.labels()) continue;
            for (const LabeledSpan& l : *d.labels())
                EXPECT_LE(l.offset + l.length, p.text.size()) << text;
        }
    }
}

// Patterns are checked unless the caller switches it off: a text compiled
// for running never carries a pattern that the RegExp constructor refuses.
TEST(ParseDetails, RegExpPatternsCheckedByDefault) {
    // The four patterns fail for different reasons: an unclosed group, a property name that RegExp
    // does not accept, an empty group name, and an unescaped parenthesis in a class under the v
    // flag. Each must give one error and let the parse go on.
    for (const char* text : {"x = /(/;", "x = /\\p{Hyphen}/u;", "x = /(?<>a)/;", "x = /[(]/v;"}) {
        Parsed bad(text);
        ASSERT_EQ(bad.result.errors.size(), 1u) << text;
        EXPECT_FALSE(bad.result.aborted) << text;
        EXPECT_NE(bad.first_message().find("Invalid regular expression"), std::string::npos)
            << bad.first_message();
    }
    // Valid patterns that use the same features must pass, so the check is not simply refusing
    // groups, properties or classes: a back reference with a class range under u, and a string
    // with a set difference under v.
    EXPECT_TRUE(Parsed("x = /(a)\\1[b-c]+/gu;").clean());
    EXPECT_TRUE(Parsed("x = /\\p{Script=Greek}[\\q{ab}--b]/v;").clean());
    // Switched off, two of the refused patterns go through. The lexer still finds the end of each
    // literal, because this needs only the slashes, escapes and class brackets and not a valid
    // pattern.
    ParseOptions off;
    off.validate_regexp = false;
    EXPECT_TRUE(Parsed("x = /(/; y = /(?<>a)/", {}, off).clean());
}

// The checked pattern stays in the node and goes with the tree (the
// sanitizer build checks that nothing leaks); unchecked or failing patterns
// leave the node without one.
TEST(ParseDetails, CheckedRegExpPatternIsKeptInTheNode) {
    ParseOptions options;
    options.validate_regexp = true;
    // Works only for a text whose first statement is an assignment with a regular expression on
    // the right, as in "x = /a/". The result points into the tree of the Parsed it was given and
    // must not be used after that object is gone.
    auto first_regexp = [](const Parsed& p) {
        auto* s = p.result.program.body[0].as<js_ast::ExpressionStatement>();
        auto* a = s->expression.as<js_ast::AssignmentExpression>();
        return a->right.as<js_ast::RegExpLiteral>();
    };
    Parsed checked("x = /(a)(?<n>b|[c-d]+)\\k<n>/g;", {}, options);
    ASSERT_TRUE(checked.clean()) << checked.first_message();
    const js_ast::RegExpPattern* pattern = first_regexp(checked)->parsed_pattern;
    ASSERT_NE(pattern, nullptr);
    // Pattern spans count from the start of the source and not of the literal: the slash is at
    // offset 4, so the pattern starts at 5.
    EXPECT_EQ(pattern->span.start, 5u);
    // The dump doubles the backslash of \k, and the C++ literal doubles each of those again, hence
    // the four in front of k. The word "checked" at the end appears for a node that holds a parsed
    // pattern.
    EXPECT_NE(checked.tree().find("(RegExpLiteral \"(a)(?<n>b|[c-d]+)\\\\k<n>\" g checked)"),
              std::string::npos)
        << checked.tree();
    ParseOptions off;
    off.validate_regexp = false;
    // The temporary Parsed lives until the end of the whole statement, so the node can still be
    // read here. Keeping the node pointer in a variable for a later line would leave it dangling.
    EXPECT_EQ(first_regexp(Parsed("x = /(a)/;", {}, off))->parsed_pattern, nullptr);
    // A pattern error is recoverable, so the node is in the tree even though its check failed, and
    // code that uses parsed_pattern has to expect null.
    Parsed bad("x = /(/;", {}, options);
    EXPECT_EQ(first_regexp(bad)->parsed_pattern, nullptr);
    // Many patterns in one tree, and the tree dropped by a later fatal error.
    std::string many;
    // The loop counter goes into each pattern, so the 200 patterns all differ and each needs a
    // parse result of its own.
    for (int i = 0; i < 200; ++i) many += "x = /(a|b" + std::to_string(i) + ")+[x-z]/u;\n";
    EXPECT_TRUE(Parsed(many, {}, options).clean());
    // The text is the clean one plus a missing semicolon at the end. By then 200 checked patterns
    // hang on the tree that the fatal error throws away, and they have to be released with it.
    Parsed dropped(many + "a b", {}, options);
    EXPECT_TRUE(dropped.result.aborted);
    EXPECT_TRUE(dropped.result.program.body.empty());
}

TEST(ParseDetails, RecoverableErrorsKeepTheTree) {
    // The const is refused as the body of the if but still read to its end. Two statements remain,
    // the if and c; a parser that stopped at the error or split off the const would give another
    // count.
    Parsed p("if (a) const b = 1; c;");
    EXPECT_FALSE(p.result.aborted);
    EXPECT_EQ(p.result.program.body.size(), 2u);
}

// --- nesting -------------------------------------------------------------------------

// Items of all lists being built share one stack per kind: a list nested in
// another, and a trial parse that is rewound, must leave the outer list's
// items where they were.
TEST(ParseDetails, NestedListsKeepTheirOwnItems) {
    // Most cases put an item after the inner list, like d after { c; }. If the inner list took too
    // many or too few items from the shared stack, the outer list would lose c's neighbours or
    // gain c itself, and the dump would differ.
    const struct {
        const char* source;
        const char* tree;
    } cases[] = {
        {"a; { b; { c; } d; } e;",
         "(Program (ExpressionStatement (IdentifierReference a)) (BlockStatement "
         "(ExpressionStatement (IdentifierReference b)) "
         "(BlockStatement (ExpressionStatement (IdentifierReference c))) (ExpressionStatement "
         "(IdentifierReference d))) "
         "(ExpressionStatement (IdentifierReference e)))"},
        {"function f(){ \"x\"; function g(){ \"y\"; z; } \"w\"; }",
         "(Program (Function (BindingIdentifier f) (FormalParameters) (FunctionBody (Directive x "
         "(StringLiteral \"x\")) "
         "(Function (BindingIdentifier g) (FormalParameters) (FunctionBody (Directive y "
         "(StringLiteral \"y\")) "
         "(ExpressionStatement (IdentifierReference z)))) (ExpressionStatement (StringLiteral "
         "\"w\")))))"},
        {"class A { m(){ class B { p; static { q; } } } n; }",
         "(Program (Class (BindingIdentifier A) _ (ClassBody (MethodDefinition (IdentifierName m) "
         "(Function type=expression "
         "(FormalParameters kind=unique) (FunctionBody (Class (BindingIdentifier B) _ (ClassBody "
         "(PropertyDefinition "
         "(IdentifierName p) _) (StaticBlock (ExpressionStatement (IdentifierReference q)))))))) "
         "(PropertyDefinition "
         "(IdentifierName n) _))))"},
        {"switch (a) { case 1: { b; } c; default: d; }",
         "(Program (SwitchStatement (IdentifierReference a) (SwitchCase (NumericLiteral 1) "
         "(BlockStatement (ExpressionStatement "
         "(IdentifierReference b))) (ExpressionStatement (IdentifierReference c))) (SwitchCase _ "
         "(ExpressionStatement "
         "(IdentifierReference d)))))"},
        // The head is first read as arrow parameters, then again as an expression.
        {"y; (a = function(){ x; }, b); z;",
         "(Program (ExpressionStatement (IdentifierReference y)) (ExpressionStatement "
         "(ParenthesizedExpression "
         "(SequenceExpression (AssignmentExpression = (IdentifierReference a) (Function "
         "type=expression (FormalParameters) "
         "(FunctionBody (ExpressionStatement (IdentifierReference x))))) (IdentifierReference "
         "b)))) (ExpressionStatement "
         "(IdentifierReference z)))"},
        {"(a = function(){ x; }) => { w; }; v;",
         "(Program (ExpressionStatement (ArrowFunctionExpression (FormalParameters kind=arrow "
         "(FormalParameter "
         "(BindingIdentifier a) (Function type=expression (FormalParameters) (FunctionBody "
         "(ExpressionStatement "
         "(IdentifierReference x)))))) (FunctionBody (ExpressionStatement (IdentifierReference "
         "w))))) (ExpressionStatement "
         "(IdentifierReference v)))"},
    };
    // Only the trees are compared. A fatal error empties the program, so it would show up here as
    // a wrong tree and not as a message.
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.source).tree(), c.tree) << c.source;

    // A top-level statement parsed again lands at its own index, after
    // statements that held lists of their own.
    SourceType automatic;
    // With Auto, "await (x)" can be a call or an await expression when it is first read. The later
    // export makes the source a module, so this statement is read again, and the result must
    // replace index 2 and leave the call, the block and the export around it alone.
    automatic.module_kind = ModuleKind::Auto;
    EXPECT_EQ(Parsed("f(); { g(); } await (x); export {};", automatic).tree(),
              "(Program (ExpressionStatement (CallExpression (IdentifierReference f))) "
              "(BlockStatement (ExpressionStatement "
              "(CallExpression (IdentifierReference g)))) (ExpressionStatement (AwaitExpression "
              "(ParenthesizedExpression "
              "(IdentifierReference x)))) (ExportNamedDeclaration _))");
}

TEST(ParseDetails, KeysInBracketsAreComputed) {
    // The key [a] is an IdentifierReference and is evaluated, the key g is an IdentifierName and
    // is only text, and "b" is a string without brackets. The computed flag must be set for
    // brackets in plain properties, accessors, methods and binding patterns alike, as each can
    // take its own path through the parser.
    EXPECT_EQ(Parsed("({[a]: 1, \"b\": 2, get [c](){}, [d](){}}); let {[e]: f, g: h} = i;").tree(),
              "(Program (ExpressionStatement (ParenthesizedExpression (ObjectExpression "
              "(ObjectProperty computed "
              "(IdentifierReference a) (NumericLiteral 1)) (ObjectProperty (StringLiteral \"b\") "
              "(NumericLiteral 2)) "
              "(ObjectProperty kind=get computed (IdentifierReference c) (Function type=expression "
              "(FormalParameters "
              "kind=unique) (FunctionBody))) (ObjectProperty method computed (IdentifierReference "
              "d) (Function "
              "type=expression (FormalParameters kind=unique) (FunctionBody)))))) "
              "(VariableDeclaration kind=let "
              "(VariableDeclarator kind=let (ObjectPattern (BindingProperty computed "
              "(IdentifierReference e) "
              "(BindingIdentifier f)) (BindingProperty (IdentifierName g) (BindingIdentifier h))) "
              "(IdentifierReference i))))");
    // The same rule for class members. The private name #p is stored without its "#", and the last
    // field has no semicolon, because the closing brace ends it.
    EXPECT_EQ(Parsed("class A { [a](){} #p; \"c\"(){} get [d](){} [e] = 1 }").tree(),
              "(Program (Class (BindingIdentifier A) _ (ClassBody (MethodDefinition computed "
              "(IdentifierReference a) "
              "(Function type=expression (FormalParameters kind=unique) (FunctionBody))) "
              "(PropertyDefinition "
              "(PrivateIdentifier p) _) (MethodDefinition (StringLiteral \"c\") (Function "
              "type=expression (FormalParameters "
              "kind=unique) (FunctionBody))) (MethodDefinition kind=get computed "
              "(IdentifierReference d) (Function "
              "type=expression (FormalParameters kind=unique) (FunctionBody))) (PropertyDefinition "
              "computed "
              "(IdentifierReference e) (NumericLiteral 1)))))");
}

// Carries a text to the parsing thread and the outcome back. Only copies come back: the Parsed
// object with its arena is created and destroyed on that thread.
struct NestedParse {
    std::string text;
    std::string first_message;
    bool aborted = false;
};

// Has the signature that pthread_create asks for. The argument is a NestedParse owned by the
// caller, which must stay alive and untouched until the thread has been joined.
void* parse_on_thread(void* arg) {
    auto* job = static_cast<NestedParse*>(arg);
    // A local of this function, so that freeing the result also runs on the limited stack and not
    // only the parse.
    Parsed p(job->text);
    job->first_message = p.first_message();
    job->aborted = p.result.aborted;
    return nullptr;
}

// Parses on a thread with the script threads' 8 MiB stack.
NestedParse parse_with_script_stack(std::string text) {
    // Lives on the caller's stack and is shared with the thread by address. That works because
    // this function joins the thread before it reads or returns the job.
    NestedParse job{std::move(text), {}, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 8 shifted by 20 bits is 8388608 bytes. Setting the size makes the depth tests independent of
    // the stack that the test runner's own thread happens to have.
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a NestedParse.
    EXPECT_EQ(pthread_create(&thread, &attr, &parse_on_thread, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job;
}

// Builds the text for one depth: nest("(", "x", ")", 3) gives "(((x)))". With an empty close it
// grows only in front, so nest("x=", "1", "", 3) gives "x=x=x=1", which still nests to the right.
// The close text is repeated as it stands and not mirrored, so for "})" each copy has to close one
// whole level.
std::string nest(std::string_view open, std::string_view middle, std::string_view close,
                 int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += middle;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}

// One way to recurse in the grammar: what opens a level, what stands in the innermost one and what
// closes a level. The middle may be empty where the construct can be, as in a block or an array.
struct NestingShape {
    const char* open;
    const char* middle;
    const char* close;
};

// Each shape runs through both tests below, once at a depth that must work and once at a depth
// that must be refused.
class Nesting : public ::testing::TestWithParam<NestingShape> {};

// The sanitizer build included: its frames are larger, and the grammar keeps
// the frames that every nesting level passes through thin enough for both.
TEST_P(Nesting, ThreeThousandLevelsParse) {
    const NestingShape& s = GetParam();
    NestedParse job = parse_with_script_stack(nest(s.open, s.middle, s.close, 3000));
    // The check is for aborted and not for clean(), since the subject is depth: a recoverable
    // error in a repeated shape would not count against it.
    EXPECT_FALSE(job.aborted) << s.open << ": " << job.first_message;
}

TEST_P(Nesting, DeeperTextFailsWithAnError) {
    const NestingShape& s = GetParam();
    // The depth is far beyond what the stack can hold if each level takes a few frames. The parser
    // has to notice this by itself, because running off the stack would end the whole test program
    // and not just fail this test.
    NestedParse job = parse_with_script_stack(nest(s.open, s.middle, s.close, 200000));
    EXPECT_TRUE(job.aborted);
    // The first message must be the depth error itself, not a follow-on error about a missing
    // bracket caused by giving up in the middle.
    EXPECT_EQ(job.first_message, "Nesting is too deep");
}

// Each shape reaches its next level through a different rule, so a rule that recurses without the
// depth check fails only its own case. Right-nested operators such as "a**" and "x=" and prefixes
// such as "!" and "new " recurse without any bracket. A new construct in the grammar that can
// contain itself needs a shape here.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Nesting,
    ::testing::Values(
        NestingShape{"(", "x", ")"}, NestingShape{"[", "", "]"}, NestingShape{"{", "", "}"},
        NestingShape{"x=", "1", ""}, NestingShape{"!", "x", ""}, NestingShape{"a?b:", "c", ""},
        NestingShape{"if(a)", ";", ""}, NestingShape{"function f(){", "", "}"},
        NestingShape{"f(", "", ")"}, NestingShape{"x=>", "1", ""}, NestingShape{"({a:", "1", "})"},
        NestingShape{"new ", "a", ""}, NestingShape{"`${", "x", "}`"}, NestingShape{"a**", "b", ""},
        NestingShape{"(class extends ", "x", "{})"}, NestingShape{"class A{static{", "", "}}"},
        NestingShape{"(class{[", "x", "](){}})"}, NestingShape{"class A{m(){", "", "}}"},
        NestingShape{"@(", "x", ")class{}"}, NestingShape{"while(a)", ";", ""},
        NestingShape{"for(;;)", ";", ""}, NestingShape{"do ", ";", " while(a)"},
        NestingShape{"try{", "", "}finally{}"}, NestingShape{"switch(a){case 1:", "", "}"},
        NestingShape{"(a)=>", "1", ""}, NestingShape{"[...", "a", "]"},
        NestingShape{"a[", "0", "]"}, NestingShape{"l:", ";", ""}, NestingShape{"x=>{", "", "}"}));

// Binding patterns are read by other code than the array literals that the "[" shape covers. They
// need "let " and " = x" exactly once around the nested part, which a NestingShape cannot express,
// hence a test outside the table.
TEST(Nesting, DeepBindingPatterns) {
    NestedParse ok = parse_with_script_stack("let " + nest("[", "a", "]", 3000) + " = x;");
    EXPECT_FALSE(ok.aborted) << ok.first_message;
    NestedParse deep = parse_with_script_stack("let " + nest("[", "a", "]", 200000) + " = x;");
    EXPECT_EQ(deep.first_message, "Nesting is too deep");
}

// --- corpus ------------------------------------------------------------------------------

TEST(Corpus, RealWorldScriptsParse) {
    // Built from the source directory that mw_paths.h provides, so the test finds its files from
    // whatever directory it is started in.
    const std::filesystem::path dir =
        std::filesystem::path(MW_SOURCE_DIR) / "korva/js_parser/tests/corpus";
    uint32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The extension decides the kind: .mjs files are parsed as modules, where import, export
        // and top-level await are allowed, and .js files with the default type. A module saved as
        // .js would be parsed the wrong way.
        const bool is_module = entry.path().extension() == ".mjs";
        // Other files in the directory, such as notes, are skipped and not counted. The iterator
        // does not go into subdirectories, so files put there are not tested.
        if (entry.path().extension() != ".js" && !is_module) continue;
        // Binary mode keeps the bytes as they are; text mode may change line ends on some
        // platforms, and the parser would then see another text than the file holds.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        // buffer.str() is a temporary and the constructor takes a view of it. This works because
        // Parsed copies the text into its own member before parsing, so nothing in the result
        // refers to the temporary.
        Parsed p(buffer.str(), is_module ? module_source() : SourceType{});
        EXPECT_TRUE(p.clean()) << entry.path().filename() << ": " << p.first_message();
        ++files;
    }
    // Without this an empty directory, or one with only other extensions, would let the test pass
    // although not a single script was parsed.
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace korva::js_parser
