#pragma once
// The declarations that global declaration instantiation and eval read
// from a parsed body: its var-scoped declarations (each declarator of a
// `var` declaration, and the hoistable function declarations of the top
// level), and their bound names as heap strings.
#include <cstdint>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

enum class VarScopedKind : uint32_t { VariableDeclarator = 0, FunctionDeclaration = 2 };

struct VarScopedDeclaration {
    VarScopedKind kind;
    const void* node;  // js_ast::VariableDeclarator or js_ast::Function

    const js_ast::VariableDeclarator* declarator() const {
        return static_cast<const js_ast::VariableDeclarator*>(node);
    }
    const js_ast::Function* function() const { return static_cast<const js_ast::Function*>(node); }
};

// TopLevelVarScopedDeclarations of a script or eval body, in source order:
// var declarators at any depth of statements (not inside functions), and
// the function declarations of the top level (also under labels).
std::vector<VarScopedDeclaration> collect_var_scoped_declarations(
    const js_ast::List<js_ast::Statement>& statements);
// The same for one top-level statement, appended to `out`.
void collect_var_scoped_declarations_of(const js_ast::Statement& statement,
                                        std::vector<VarScopedDeclaration>& out);

// Appends the bound names of the declarations, in order, as String values
// (the caller roots them where it may collect).
void collect_declared_names(Agent& agent, const std::vector<VarScopedDeclaration>& declarations,
                            std::vector<Value>& out);
// InstantiateFunctionObject for a hoisted function declaration: the
// function, named; a plain function made a constructor, a generator or
// async generator given its "prototype" object.
Value instantiate_function_object(Agent& agent, const js_ast::Function* node, Value name,
                                  EnvironmentIndex env, uint32_t private_environment);

// BoundNames of one binding pattern.
void collect_bound_names(Agent& agent, const js_ast::BindingPattern& pattern,
                         std::vector<Value>& out);

}  // namespace korva
