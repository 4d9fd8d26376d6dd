/*
 * Gathers the var-scoped declarations of a script from its syntax tree, turns declarations into
 * name values, and creates the function objects that declarations stand for. The collector
 * recurses through nested statements and appends in source order, and collect_declared_names then
 * expands each entry into the names it binds. Entries point into the syntax tree, so the tree must
 * outlive them. Neither step removes duplicates: `var a; var a;` yields the name twice.
 */
#include "korva/korva_vm/env/declarations.h"

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

using namespace js_ast;

// Appends to a vector owned by the caller. The top_level flag handed down the recursion decides
// whether a function declaration counts; var declarations count at any depth.
struct VarCollector {
    std::vector<VarScopedDeclaration>& out;

    void var_declaration(const VariableDeclaration* declaration) {
        if (declaration->kind != VariableDeclarationKind::Var) return;
        // Each declarator becomes its own entry, so `var a = 1, [b, c] = d;` adds two entries, and
        // the second gives two names later.
        for (const VariableDeclarator& d : declaration->declarations)
            out.push_back({VarScopedKind::VariableDeclarator, &d});
    }

    template <class Loop>
    void for_in_or_of(const Loop* loop) {
        // The left side may also be a plain assignment target, as in `for (x of xs)`, which
        // declares nothing. The tag has to be tested before the cast.
        if (loop->left.raw() == uint8_t(ForLeftTag::VariableDeclaration))
            var_declaration(loop->left.template as<VariableDeclaration>());
        statement(loop->body, false);
    }

    void statements(const List<Statement>& list, bool top_level) {
        for (const Statement s : list) statement(s, top_level);
    }

    void statement(const Statement& s, bool top_level) {
        switch (s.tag) {
            case StatementTag::VariableDeclaration:
                var_declaration(s.as<VariableDeclaration>());
                return;
            case StatementTag::FunctionDeclaration:
                // A function inside a block, branch or loop is scoped to that block, so `{
                // function f() {} var x; }` contributes x but not f.
                if (top_level)
                    out.push_back({VarScopedKind::FunctionDeclaration, s.as<js_ast::Function>()});
                return;
            case StatementTag::BlockStatement:
                statements(s.as<BlockStatement>()->body, false);
                return;
            case StatementTag::IfStatement:
                statement(s.as<IfStatement>()->consequent, false);
                statement(s.as<IfStatement>()->alternate, false);
                return;
            case StatementTag::DoWhileStatement:
                statement(s.as<DoWhileStatement>()->body, false);
                return;
            case StatementTag::WhileStatement:
                statement(s.as<WhileStatement>()->body, false);
                return;
            case StatementTag::ForStatement: {
                const ForStatement* f = s.as<ForStatement>();
                // The initializer may be an expression or missing, so its tag is checked before it
                // is read as a declaration.
                if (f->init.raw() == uint8_t(ForInitTag::VariableDeclaration))
                    var_declaration(f->init.as<VariableDeclaration>());
                statement(f->body, false);
                return;
            }
            case StatementTag::ForInStatement:
                for_in_or_of(s.as<ForInStatement>());
                return;
            case StatementTag::ForOfStatement:
                for_in_or_of(s.as<ForOfStatement>());
                return;
            case StatementTag::WithStatement:
                statement(s.as<WithStatement>()->body, false);
                return;
            case StatementTag::LabeledStatement:
                // A label does not open a scope, so the flag is passed on unchanged: `l: function
                // f() {}` at the top level still counts as a top-level function.
                statement(s.as<LabeledStatement>()->body, top_level);
                return;
            case StatementTag::SwitchStatement:
                // Case tests are expressions and cannot declare a var, so just the statement lists
                // are visited.
                for (const SwitchCase& c : s.as<SwitchStatement>()->cases)
                    statements(c.consequent, false);
                return;
            case StatementTag::TryStatement: {
                const TryStatement* t = s.as<TryStatement>();
                if (t->block) statements(t->block->body, false);
                // Handler and finalizer are each optional. The catch parameter is not collected,
                // as it belongs to the catch clause's own scope.
                if (t->handler && t->handler->body) statements(t->handler->body->body, false);
                if (t->finalizer) statements(t->finalizer->body, false);
                return;
            }
            case StatementTag::ImportDeclaration:
            case StatementTag::ExportAllDeclaration:
            case StatementTag::ExportDefaultDeclaration:
            case StatementTag::ExportNamedDeclaration:
                panic(
                    "internal error: entered unreachable code: a module declaration in a script "
                    "body");
            default:
                return;  // no var-scoped declarations (expressions, class and lexical declarations,
                         // jumps)
        }
    }
};

Value name_of(Agent& agent, const BindingIdentifier* id) {
    return String::from_str(agent, id->name.view());
}

}  // namespace

std::vector<VarScopedDeclaration> collect_var_scoped_declarations(
    const List<Statement>& statements) {
    std::vector<VarScopedDeclaration> out;
    VarCollector{out}.statements(statements, true);
    return out;
}

void collect_var_scoped_declarations_of(const Statement& statement,
                                        std::vector<VarScopedDeclaration>& out) {
    // Treats the one statement as top-level and appends without clearing `out`, so calls for
    // successive statements build up a single list in order.
    VarCollector{out}.statement(statement, true);
}

Value instantiate_function_object(Agent& agent, const js_ast::Function* node, Value name,
                                  EnvironmentIndex env, uint32_t private_environment) {
    auto& ops = object_operations(agent);
    if (!ops.ordinary_function_create || !ops.set_function_name || !ops.make_constructor ||
        !ops.define_own_property)
        object_operation_missing("ordinary_function_create");
    // The new function stays in a scoped root because the later steps can allocate. Each step
    // fetches it again through function.get instead of keeping a raw value across calls.
    RootScope scope(agent);
    ScopedValue function = ScopedValue::scope(
        agent, ops.ordinary_function_create(agent, node, env, private_environment));
    ops.set_function_name(agent, function.get(agent), name);
    // Plain functions become constructors, and generators, async or not, get a prototype object
    // instead. An async function that is no generator matches neither branch, so it gets no
    // prototype and cannot be used with `new`.
    if (!node->generator && !node->async) {
        ops.make_constructor(agent, function.get(agent));
    } else if (node->generator) {
        RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
        Value default_prototype =
            node->async ? realm.async_generator_prototype : realm.generator_prototype;
        if (default_prototype.is_empty()) panic("the realm has no generator prototypes");
        // The object inherits from the realm's generator prototype and is given no `constructor`
        // property, unlike the prototype of an ordinary constructor.
        Value prototype = OrdinaryObject::value_of(create_empty_object(agent, default_prototype));
        auto defined = ops.define_own_property(
            agent, function.get(agent), PropertyKey{String::from_str(agent, "prototype")},
            PropertyDescriptor::data(prototype, true, false, false));
        // A missing result and a false one are both treated as internal failures, not as errors
        // for the script to catch.
        if (!defined || !*defined)
            panic("defining the prototype of a new generator function failed");
    }
    return function.get(agent);
}

// Appends names from left to right, recursing into nested patterns: `{a, b: [c, ...d]}` gives a,
// c, d.
void collect_bound_names(Agent& agent, const BindingPattern& pattern, std::vector<Value>& out) {
    switch (pattern.tag) {
        case BindingTag::Identifier:
            out.push_back(name_of(agent, pattern.as<BindingIdentifier>()));
            return;
        case BindingTag::Object: {
            const ObjectPattern* o = pattern.as<ObjectPattern>();
            // The value side of a property is what binds; in `{b: c}` the key b is not a name
            // here.
            for (const BindingProperty& p : o->properties) collect_bound_names(agent, p.value, out);
            if (o->rest) collect_bound_names(agent, o->rest->argument, out);
            return;
        }
        case BindingTag::Array: {
            const ArrayPattern* a = pattern.as<ArrayPattern>();
            for (const BindingPattern e : a->elements)
                if (e.node) collect_bound_names(agent, e, out);
            if (a->rest) collect_bound_names(agent, a->rest->argument, out);
            return;
        }
        case BindingTag::Assignment:
            // For a pattern with a default, such as `x = 1`, the left side alone holds names.
            collect_bound_names(agent, pattern.as<AssignmentPattern>()->left, out);
            return;
        default:
            return;
    }
}

void collect_declared_names(Agent& agent, const std::vector<VarScopedDeclaration>& declarations,
                            std::vector<Value>& out) {
    for (const VarScopedDeclaration& d : declarations) {
        if (d.kind == VarScopedKind::VariableDeclarator) {
            collect_bound_names(agent, d.declarator()->id, out);
        } else if (d.function()->has_id) {
            out.push_back(name_of(agent, &d.function()->id));
        }
    }
}

}  // namespace korva
