#include "korva/source_code/source_code.h"

#include "korva/js_semantic/semantic.h"

namespace korva::source_code {

std::vector<JsDiagnostic> SourceCode::check_program(js_ast::Program& program,
                                                    std::optional<js_parser::InterruptHook> interrupt) {
  js_semantic::SemanticBuilder builder;
  builder.interrupt = interrupt;
  js_semantic::SemanticResult result = js_semantic::SemanticBuilder::build(builder, program);
  if (result.interrupted) {
    std::vector<JsDiagnostic> only;
    only.push_back(JsDiagnostic::error("Script terminated: interrupted"));
    return only;
  }
  return std::move(result.errors);
}

}  // namespace korva::source_code
