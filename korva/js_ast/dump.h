#pragma once
// A compact text form of a syntax tree, for tests and debugging: one
// parenthesised group per node, children in the tree's field order.
#include <string>

#include "korva/js_ast/ast.h"

namespace korva::js_ast {

std::string dump(const Program& program);
std::string dump(Statement statement);
std::string dump(Expression expression);

}  // namespace korva::js_ast
