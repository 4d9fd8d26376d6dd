#pragma once
// Classes and the export declarations of module code.
#include "korva/js_ast/ast.h"
#include "korva/korva_vm/compiler/compile_context.h"

namespace korva::bytecode {

// Class definition evaluation: the class constructor ends in the result
// register. True when the code always completes abruptly (an abrupt heritage,
// computed key or static field).
bool compile_class(CompileContext& ctx, const js_ast::Class& c);
// The same, then the class's own binding initialised with it.
bool compile_class_declaration(CompileContext& ctx, const js_ast::Class& c);

// `export default ...`: the value, named "default" when anonymous, initialises
// the "*default*" binding. `export <declaration>` compiles the declaration;
// export lists and re-exports need no code.
StatementCompletion compile_export_default(CompileContext& ctx,
                                           const js_ast::ExportDefaultDeclaration& d);
StatementCompletion compile_export_named(CompileContext& ctx,
                                         const js_ast::ExportNamedDeclaration& d);

}  // namespace korva::bytecode
