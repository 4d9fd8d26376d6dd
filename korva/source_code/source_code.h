#pragma once
// What a compiled source asks of the static checks: the semantic pass run over
// a parsed program, its findings turned into the source's error list.
#include <optional>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_parser/lexer/token.h"

namespace korva::source_code {

struct SourceCode {
  // Runs the semantic checker over `program`. When the embedder's interrupt
  // stopped the checker, the list is the one error "Script terminated:
  // interrupted"; otherwise it is the checker's own diagnostics, in order.
  static std::vector<JsDiagnostic> check_program(js_ast::Program& program,
                                                 std::optional<js_parser::InterruptHook> interrupt);
};

}  // namespace korva::source_code
