#pragma once
// PerformEval: an eval call's text parsed as a script body, checked against
// the place it was called from, given its environments and execution
// context, its declarations instantiated, compiled and run.
#include <cstdint>

#include "korva/js_ast/ast.h"
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva::bytecode {
class CompileContext;
}

namespace korva::script {

// Direct evals pass the caller's strictness; an indirect eval never has a
// strict caller. A non-string argument comes back unchanged.
JsResult<Value> perform_eval(Agent& agent, Value x, bool direct, bool strict_caller);

// EvalDeclarationInstantiation, with the eval's context on top of the stack.
// The hoisted functions are compiled in `ctx` (the context that compiles the
// eval body afterwards).
JsResult<> eval_declaration_instantiation(Agent& agent, bytecode::CompileContext& ctx,
                                          const js_ast::List<js_ast::Statement>& body,
                                          EnvironmentIndex variable_environment,
                                          uint32_t lexical_environment,
                                          uint32_t private_environment, bool strict);

}  // namespace korva::script
