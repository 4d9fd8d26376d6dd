#include "korva/source_code/source_code.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::source_code {
namespace {

// Parses and checks a text; `errors` is what the first failing step gave.
struct Checked {
    Arena arena;
    std::string text;
    std::optional<js_ast::Program> program;
    std::optional<js_semantic::SemanticResult> semantic;
    Diagnostics errors;

    Checked(std::string source, SourceKind kind,
            std::optional<js_parser::InterruptHook> hook = std::nullopt)
        : text(std::move(source)) {
        auto parsed = SourceCode::parse_source(arena, text, kind, hook);
        if (!parsed) {
            errors = std::move(parsed.error());
            return;
        }
        program.emplace(std::move(*parsed));
        auto checked = SourceCode::check_program(*program, kind, hook);
        if (!checked) {
            errors = std::move(checked.error());
            return;
        }
        semantic.emplace(std::move(*checked));
    }
    std::string first() const {
        return errors.empty() ? "<none>" : std::string(errors[0].message());
    }
};

bool always(void*) {
    return true;
}
bool never(void*) {
    return false;
}
const js_parser::InterruptOps kAlways{always};
const js_parser::InterruptOps kNever{never};
// A hook whose data pointer is null counts as absent, so the hooks carry one.
int hook_data = 0;

// A program long enough that the checker polls its interrupt before the end.
std::string long_program_ending_in(std::string_view tail) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "x = 1;\n";
    text += tail;
    return text;
}

TEST(CheckProgram, GivesTheCheckersDiagnosticsInOrder) {
    Checked c("let a; var a; while (x) { () => { break; }; }", SourceKind::script());
    ASSERT_EQ(c.errors.size(), 2u);
    EXPECT_EQ(c.errors[0].message(), "Identifier `a` has already been declared");
    EXPECT_TRUE(c.errors[0].labels().has_value());
    EXPECT_NE(c.errors[1].message(), "Script terminated: interrupted");
}

// Code is compiled from the tree alone: a checked program gives its comments
// back, and the tables name none of them (no view into the freed list).
TEST(CheckProgram, ACheckedProgramKeepsNoComments) {
    Checked c("/** a */ function f() { return /*@__PURE__*/ g(); } // b\n", SourceKind::script());
    ASSERT_TRUE(c.errors.empty()) << c.first();
    EXPECT_TRUE(c.program->comments.empty());
    EXPECT_EQ(c.program->comments.capacity(), 0u);
    EXPECT_TRUE(c.semantic->comments.empty());
}

TEST(CheckProgram, AQuietInterruptChangesNothing) {
    Checked clean(long_program_ending_in(""), SourceKind::script(),
                  js_parser::InterruptHook{&hook_data, &kNever});
    EXPECT_TRUE(clean.errors.empty());
    EXPECT_TRUE(clean.semantic.has_value());
    Checked faulty(long_program_ending_in("let a; var a;"), SourceKind::script(),
                   js_parser::InterruptHook{&hook_data, &kNever});
    ASSERT_EQ(faulty.errors.size(), 1u);
    EXPECT_EQ(faulty.errors[0].message(), "Identifier `a` has already been declared");
}

TEST(CheckProgram, AnInterruptedParseOrCheckIsOneBareError) {
    // The early error at the end is never reached; what comes out is only the
    // interruption, with no labels, help or code.
    Checked c(long_program_ending_in("let a; var a;"), SourceKind::script(),
              js_parser::InterruptHook{&hook_data, &kAlways});
    ASSERT_EQ(c.errors.size(), 1u);
    const JsDiagnostic& d = c.errors[0];
    EXPECT_EQ(d.message(), "Script terminated: interrupted");
    EXPECT_FALSE(d.labels().has_value());
    EXPECT_FALSE(d.help().has_value());
    EXPECT_FALSE(d.code_scope().has_value());
    EXPECT_TRUE(SourceCode::is_interruption(c.errors));
}

TEST(ParseSource, TooDeepTextsAreRefusedWithoutParsing) {
    Checked deep(std::string(3000, '['), SourceKind::script());
    ASSERT_EQ(deep.errors.size(), 1u);
    EXPECT_EQ(deep.first(), "Source text nests too deeply to be parsed");
    EXPECT_FALSE(deep.errors[0].labels().has_value());
    // 2999 parentheses pass the scan and reach the parser, which reports the
    // unclosed text with its own errors.
    Checked shallow(std::string(2999, '('), SourceKind::script());
    EXPECT_NE(shallow.first(), "Source text nests too deeply to be parsed");
    std::string balanced = std::string(2999, '(') + "1" + std::string(2999, ')');
    Checked closed(balanced, SourceKind::script());
    EXPECT_TRUE(closed.errors.empty()) << closed.first();
}

TEST(ParseSource, GoalsAndStrictnessOfEachKind) {
    struct Case {
        const char* text;
        SourceKind kind;
        bool accepted;
    };
    const Case cases[] = {
        {"var await = 1;", SourceKind::script(), true},
        {"var await = 1;", SourceKind::module(), false},
        {"export const a = 1;", SourceKind::script(), false},
        {"export const a = 1;", SourceKind::module(), true},
        {"with (o) {}", SourceKind::script(), true},
        {"with (o) {}", SourceKind::module(), false},
        // An eval from strict code is strict code under the script goal: the
        // module-only keyword and HTML comments stay usable, with does not.
        {"with (o) {}", SourceKind::eval(true, true), false},
        {"with (o) {}", SourceKind::eval(true, false), true},
        {"var await = 1;", SourceKind::eval(true, true), true},
        {"<!-- comment\n1", SourceKind::eval(true, true), true},
        {"var x = 010;", SourceKind::eval(true, true), false},
        {"var x = 010;", SourceKind::eval(false, false), true},
        {"import x from 'y';", SourceKind::eval(true, true), false},
        // new.target outside a function: the direct eval leaves it to run
        // time, the indirect one reports it.
        {"new.target", SourceKind::eval(true, false), true},
        {"new.target", SourceKind::eval(false, false), false},
        {"function f() { return new.target; }", SourceKind::eval(false, false), true},
    };
    for (const Case& c : cases) {
        Checked checked(c.text, c.kind);
        EXPECT_EQ(checked.errors.empty(), c.accepted) << c.text << ": " << checked.first();
    }
}

TEST(ParseSource, AnIndirectEvalNeverHasAStrictCaller) {
    EXPECT_FALSE(SourceKind::eval(false, true).strict_caller);
    Checked c("with (o) {}", SourceKind::eval(false, true));
    EXPECT_TRUE(c.errors.empty()) << c.first();
}

}  // namespace
}  // namespace korva::source_code
