#include "korva/korva_vm/compiler/contains.h"

#include "korva/js_ast_visit/visit.h"

namespace korva::bytecode::contains {

namespace {

namespace ast = js_ast;

struct ContainsWalk : js_ast_visit::Visitor<ContainsWalk> {
    Selector selector;
    bool found = false;

    explicit ContainsWalk(Selector s) : selector(s) {}

    bool enter_node(ast::AstKind, void*) { return !found; }

    bool enter_Function(ast::Function&) { return false; }
    bool enter_ArrowFunctionExpression(ast::ArrowFunctionExpression&) {
        return !found && (selector == Selector::Arguments || selector == Selector::NewTarget ||
                          selector == Selector::SuperCall);
    }
    bool enter_Class(ast::Class& c) {
        if (found) return false;
        visit(c.decorators);
        visit(c.super_class);
        if (c.body) {
            for (ast::ClassElement& e : c.body->body) {
                switch (e.tag) {
                    case ast::ClassElementTag::MethodDefinition: {
                        auto& m = *e.as<ast::MethodDefinition>();
                        visit(m.decorators);
                        if (m.computed) visit(m.key);
                        break;
                    }
                    case ast::ClassElementTag::PropertyDefinition: {
                        auto& p = *e.as<ast::PropertyDefinition>();
                        visit(p.decorators);
                        if (p.computed) visit(p.key);
                        break;
                    }
                    case ast::ClassElementTag::AccessorProperty: {
                        auto& p = *e.as<ast::AccessorProperty>();
                        visit(p.decorators);
                        if (p.computed) visit(p.key);
                        break;
                    }
                    default: break;
                }
            }
        }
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
        if (selector == Selector::NewTarget && m.meta.name.view() == "new" && m.property.name.view() == "target")
            found = true;
        return false;
    }
    bool enter_CallExpression(ast::CallExpression& c) {
        if (selector == Selector::SuperCall && c.callee.tag == ast::ExpressionTag::Super) found = true;
        return !found;
    }
    bool super_object(const ast::Expression& object) {
        if (selector == Selector::SuperProperty && object.tag == ast::ExpressionTag::Super) found = true;
        return !found;
    }
    bool enter_StaticMemberExpression(ast::StaticMemberExpression& m) { return super_object(m.object); }
    bool enter_ComputedMemberExpression(ast::ComputedMemberExpression& m) { return super_object(m.object); }
};

}  // namespace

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

}  // namespace korva::bytecode::contains
