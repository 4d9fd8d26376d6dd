#include "korva/source_code/source_code.h"

#include <gtest/gtest.h>

#include <string>

#include "korva/js_parser/parser.h"

namespace korva::source_code {
namespace {

struct Checked {
  Arena arena;
  std::string text;
  js_parser::ParseResult parsed;
  std::vector<JsDiagnostic> errors;

  Checked(std::string source, std::optional<js_parser::InterruptHook> hook)
      : text(std::move(source)),
        parsed(js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt})) {
    EXPECT_TRUE(parsed.errors.empty()) << text;
    errors = SourceCode::check_program(parsed.program, hook);
  }
};

bool always(void*) { return true; }
bool never(void*) { return false; }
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
  Checked c("let a; var a; while (x) { () => { break; }; }", std::nullopt);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message(), "Identifier `a` has already been declared");
  EXPECT_TRUE(c.errors[0].labels().has_value());
  EXPECT_NE(c.errors[1].message(), "Script terminated: interrupted");
}

TEST(CheckProgram, AQuietInterruptChangesNothing) {
  Checked clean(long_program_ending_in(""), js_parser::InterruptHook{&hook_data, &kNever});
  EXPECT_TRUE(clean.errors.empty());
  Checked faulty(long_program_ending_in("let a; var a;"), js_parser::InterruptHook{&hook_data, &kNever});
  ASSERT_EQ(faulty.errors.size(), 1u);
  EXPECT_EQ(faulty.errors[0].message(), "Identifier `a` has already been declared");
}

TEST(CheckProgram, AnInterruptedCheckIsOneBareError) {
  // The early error at the end is never reached; what comes out is only the
  // interruption, with no labels, help or code.
  Checked c(long_program_ending_in("let a; var a;"), js_parser::InterruptHook{&hook_data, &kAlways});
  ASSERT_EQ(c.errors.size(), 1u);
  const JsDiagnostic& d = c.errors[0];
  EXPECT_EQ(d.message(), "Script terminated: interrupted");
  EXPECT_FALSE(d.labels().has_value());
  EXPECT_FALSE(d.help().has_value());
  EXPECT_FALSE(d.code_scope().has_value());
}

}  // namespace
}  // namespace korva::source_code
