#pragma once
// A text form of a syntax tree for tests and debugging, generated from the
// node table: one parenthesised group per node, `(Kind values... children...)`,
// with the kinds' own names and the children in walk order.
//
// Values: names and texts as written (quoted when empty or when they hold
// spaces, brackets or quotes), operators by their symbol, flags by their field
// name when set, other small kinds as `field=value` when not the default.
// An absent enumeration value prints `_`; absent boxed and optional inline
// children print nothing.
#include <string>

#include "korva/js_ast/ast.h"

namespace korva::js_ast {

std::string dump(const Program& program);
std::string dump(Statement statement);
std::string dump(Expression expression);

}  // namespace korva::js_ast
