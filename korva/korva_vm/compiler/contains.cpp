/*
 * Searches a syntax tree for one chosen construct and turns hits into early-error messages for
 * eval code. Each walk carries a selector and a found flag that its enter hooks set, and a hook's
 * return value decides whether the node's children are visited. A fresh walk runs per statement or
 * expression, so the flag never carries over between searches.
 */
#include "korva/korva_vm/compiler/contains.h"

#include "korva/js_ast_visit/visit.h"

namespace korva::bytecode::contains {

namespace {

namespace ast = js_ast;

struct ContainsWalk : js_ast_visit::Visitor<ContainsWalk> {
    Selector selector;
    bool found = false;

    explicit ContainsWalk(Selector s) : selector(s) {}

    // Once found is set, every further node is refused, so the rest of the tree is skipped.
    bool enter_node(ast::AstKind, void*) { return !found; }

    bool enter_Function(ast::Function&) { return false; }
    // An arrow has no `arguments`, `new.target` or `super` of its own, so those count for the
    // surrounding code; an await inside it belongs to the arrow.
    bool enter_ArrowFunctionExpression(ast::ArrowFunctionExpression&) {
        return !found && selector != Selector::Await;
    }
    bool enter_Class(ast::Class& c) {
        // The outside parts are walked by hand, so false must follow, or the walk would also
        // descend into the class bodies.
        if (!found) walk_class_outside_bodies(*this, c);
        return false;
    }
    bool enter_IdentifierReference(ast::IdentifierReference& id) {
        if (selector == Selector::Arguments && id.name.view() == "arguments") found = true;
        return false;
    }
    bool enter_AwaitExpression(ast::AwaitExpression&) {
        if (selector == Selector::Await) found = true;
        return !found;
    }
    bool enter_ForOfStatement(ast::ForOfStatement& f) {
        if (selector == Selector::Await && f.is_await) found = true;
        return !found;
    }
    bool enter_MetaProperty(ast::MetaProperty& m) {
        if (selector == Selector::NewTarget && m.meta.name.view() == "new" &&
            m.property.name.view() == "target")
            found = true;
        return false;
    }
    bool enter_CallExpression(ast::CallExpression& c) {
        if (selector == Selector::SuperCall && c.callee.tag == ast::ExpressionTag::Super)
            found = true;
        if (selector == Selector::Arguments) {
            // Parentheses are peeled off first, so `((eval))(x)` matches just like `eval(x)`.
            ast::Expression callee = c.callee;
            while (callee.tag == ast::ExpressionTag::ParenthesizedExpression)
                callee = callee.as<ast::ParenthesizedExpression>()->expression;
            if (callee.tag == ast::ExpressionTag::IdentifierReference &&
                callee.as<ast::IdentifierReference>()->name.view() == "eval")
                found = true;
        }
        // Callee and arguments are still walked after a miss, which finds nested cases such as
        // `f(arguments)`.
        return !found;
    }
    bool super_object(const ast::Expression& object) {
        if (selector == Selector::SuperProperty && object.tag == ast::ExpressionTag::Super)
            found = true;
        return !found;
    }
    bool enter_StaticMemberExpression(ast::StaticMemberExpression& m) {
        return super_object(m.object);
    }
    bool enter_ComputedMemberExpression(ast::ComputedMemberExpression& m) {
        return super_object(m.object);
    }
};

}  // namespace

// True means only that the construct is present; the caller decides whether that is an error.
bool check_early_errors(const ast::Statement& statement, Selector selector) {
    ContainsWalk walk(selector);
    ast::Statement s = statement;
    walk.visit(s);
    return walk.found;
}

bool expression_contains(const ast::Expression& expression, Selector selector) {
    ContainsWalk walk(selector);
    ast::Expression e = expression;
    walk.visit(e);
    return walk.found;
}

std::optional<std::string_view> eval_early_error(const ast::List<ast::Statement>& body,
                                                 EvalPlace place) {
    struct Check {
        bool applies;
        Selector selector;
        std::string_view message;
    };
    const Check checks[] = {
        {!place.in_function, Selector::NewTarget, "new.target only allowed within functions"},
        {!place.in_method, Selector::SuperProperty,
         "use of super property accesses only valid within methods or eval code within methods"},
        {!place.in_derived_constructor, Selector::SuperCall,
         "super() is only valid in derived class constructors"},
        {place.in_class_field_initializer, Selector::Arguments, "arguments is not valid in fields"},
    };
    // Table order wins over source order: with both rules applying, `super.x; new.target` reports
    // the new.target message.
    for (const Check& c : checks) {
        if (!c.applies) continue;
        for (const ast::Statement s : body)
            if (check_early_errors(s, c.selector)) return c.message;
    }
    return std::nullopt;
}

}  // namespace korva::bytecode::contains
