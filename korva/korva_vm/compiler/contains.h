#pragma once
// The static semantics Contains over statements and expressions, for the
// early errors of eval code and the top-level-await test of modules.
#include <cstdint>

#include "korva/js_ast/ast.h"

namespace korva::bytecode::contains {

// What is looked for: an identifier reference `arguments`, an await (an
// await expression or a for-await loop), `new.target`, a `super(...)` call,
// a property access on `super`.
enum class Selector : uint8_t { Arguments = 0, Await = 1, NewTarget = 2, SuperCall = 3, SuperProperty = 4 };

// Whether the statement contains the construct. Function declarations and
// expressions are not entered; arrow functions only for Arguments,
// NewTarget and SuperCall; classes only in the parts evaluated in the
// surrounding scope (decorators, heritage, computed keys).
bool check_early_errors(const js_ast::Statement& statement, Selector selector);
bool expression_contains(const js_ast::Expression& expression, Selector selector);

}  // namespace korva::bytecode::contains
