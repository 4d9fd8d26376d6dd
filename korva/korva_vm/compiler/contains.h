#pragma once
// The static semantics Contains over statements and expressions, for the
// early errors of eval code and the top-level-await test of modules.
#include <cstdint>
#include <optional>
#include <string_view>

#include "korva/js_ast/ast.h"

namespace korva::bytecode::contains {

// Walks the parts of a class that run in the surrounding code: its
// decorators, its heritage, and the decorators and computed keys of its
// elements (method bodies, field values and static blocks are not entered).
template <class Walk>
void walk_class_outside_bodies(Walk& walk, js_ast::Class& c) {
    walk.visit(c.decorators);
    walk.visit(c.super_class);
    if (!c.body) return;
    for (const js_ast::ClassElement e : c.body->body) {
        switch (e.tag) {
            case js_ast::ClassElementTag::MethodDefinition: {
                auto& m = *e.template as<js_ast::MethodDefinition>();
                walk.visit(m.decorators);
                if (m.computed) walk.visit(m.key);
                break;
            }
            case js_ast::ClassElementTag::PropertyDefinition: {
                auto& p = *e.template as<js_ast::PropertyDefinition>();
                walk.visit(p.decorators);
                if (p.computed) walk.visit(p.key);
                break;
            }
            case js_ast::ClassElementTag::AccessorProperty: {
                auto& p = *e.template as<js_ast::AccessorProperty>();
                walk.visit(p.decorators);
                if (p.computed) walk.visit(p.key);
                break;
            }
            default:
                break;
        }
    }
}

// What is looked for: an identifier reference `arguments`, an await (an
// await expression or a for-await loop), `new.target`, a `super(...)` call,
// a property access on `super`.
enum class Selector : uint8_t {
    Arguments = 0,
    Await = 1,
    NewTarget = 2,
    SuperCall = 3,
    SuperProperty = 4
};

// Whether the statement contains the construct. Function declarations and
// expressions are not entered; arrow functions for everything but Await;
// classes only in the parts evaluated in the surrounding scope (decorators,
// heritage, computed keys). A direct `eval` call counts as containing
// `arguments`.
bool check_early_errors(const js_ast::Statement& statement, Selector selector);

// Where an eval runs, as far as its early errors depend on it.
struct EvalPlace {
    bool in_function = false;                 // new.target allowed
    bool in_method = false;                   // super.x allowed
    bool in_derived_constructor = false;      // super() allowed
    bool in_class_field_initializer = false;  // arguments refused
};

// The SyntaxError message of an eval body's first early error that depends
// on where it runs, checking new.target, super properties, super calls and
// arguments in that order over all statements; none when there is none.
std::optional<std::string_view> eval_early_error(const js_ast::List<js_ast::Statement>& body,
                                                 EvalPlace place);
bool expression_contains(const js_ast::Expression& expression, Selector selector);

}  // namespace korva::bytecode::contains
