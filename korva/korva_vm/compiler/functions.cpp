// Functions: the scans of a function's syntax tree (environment use,
// closures in parameters, declared names), declaration instantiation, kept
// captures, and the compilation of one function into an Executable of its
// own.
#include "korva/korva_vm/compiler/functions.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "korva/js_ast_visit/visit.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/contains.h"
#include "korva/korva_vm/env/declarations.h"

namespace korva::bytecode {

namespace {

namespace ast = js_ast;
namespace sem = js_semantic;
using I = Instruction;
using ET = ast::ExpressionTag;
using ST = ast::StatementTag;

[[noreturn]] void unreachable_code() {
    panic("internal error: entered unreachable code");
}

// Loops because parentheses nest: `((eval))` gives the `eval` reference itself.
ast::Expression unwrap_parentheses(ast::Expression e) {
    while (e.tag == ET::ParenthesizedExpression)
        e = e.as<ast::ParenthesizedExpression>()->expression;
    return e;
}

bool is_identifier_named(const ast::Expression& e, std::string_view name) {
    return e.tag == ET::IdentifierReference &&
           e.as<ast::IdentifierReference>()->name.view() == name;
}

// Gathers what one function's code needs from its environment. Nested ordinary functions are left
// out, while arrows are walked, since they share the `this`, `arguments` and `new.target` of the
// function around them. A handler that answers false has visited what it wants itself, or has
// nothing below it to visit.
struct EnvironmentUseWalk : js_ast_visit::Visitor<EnvironmentUseWalk> {
    FunctionEnvironmentUse use;
    uint32_t arrow_depth = 0;
    uint32_t with_depth = 0;

    bool enter_Function(ast::Function&) { return false; }
    // The children are visited by hand so that the depth covers exactly the parameters and the
    // body; answering true would make the visitor walk them a second time.
    bool enter_ArrowFunctionExpression(ast::ArrowFunctionExpression& a) {
        ++arrow_depth;
        visit(a.params);
        visit(a.body);
        --arrow_depth;
        return false;
    }
    bool enter_Class(ast::Class& c) {
        contains::walk_class_outside_bodies(*this, c);
        return false;
    }
    // Only the body counts as inside the `with`: the object expression is evaluated before the
    // object joins the scope chain, so names in it resolve as usual.
    bool enter_WithStatement(ast::WithStatement& w) {
        visit(w.object);
        ++with_depth;
        visit(w.body);
        --with_depth;
        return false;
    }
    bool enter_IdentifierReference(ast::IdentifierReference& id) {
        if (id.name.view() == "arguments") {
            use.uses_arguments = true;
            ++use.arguments_references;
            // Set for a `with` body too, in spite of the field's name: there `arguments` may turn
            // out to be a property of the object and has to be looked up by name. compile_function
            // then keeps the arguments object in the environment and not in a stack slot.
            if (arrow_depth != 0 || with_depth != 0) use.arguments_in_arrow = true;
        }
        return false;
    }
    bool enter_ThisExpression(ast::ThisExpression&) {
        // Outside arrows `this` asks for nothing here; an arrow has no `this` of its own and must
        // find the function's through the environment.
        if (arrow_depth != 0) use.needs_function_environment = true;
        return false;
    }
    bool enter_Super(ast::Super&) {
        use.needs_function_environment = true;
        return false;
    }
    bool enter_MetaProperty(ast::MetaProperty& m) {
        if (m.meta.name.view() == "new" && m.property.name.view() == "target")
            use.needs_function_environment = true;
        return false;
    }
    bool enter_CallExpression(ast::CallExpression& c) {
        // A call through the name `eval`, parentheses or not, may run text that mentions
        // `arguments`, so it counts as a use that needs lookup by name. arguments_references stays
        // as it is, but arguments_in_arrow alone already rules out both the slot and the
        // forwarding form.
        if (is_identifier_named(unwrap_parentheses(c.callee), "eval")) {
            use.uses_arguments = true;
            use.arguments_in_arrow = true;
        }
        // The walk goes on into the call afterwards, so the `arguments` passed here is counted as
        // a reference as well. compile_function compares the two counts: a body with just
        // `f.apply(this, arguments)` gives 1 and 1, and an added `arguments[0]` gives 1 and 2,
        // which rules forwarding out.
        if (arrow_depth == 0 && with_depth == 0 && is_apply_forwarding_call(c))
            ++use.forwarding_calls;
        return true;
    }
};

// Stops at the first closure: `!(found = true)` sets the flag and answers false in one step, and
// enter_node then refuses whatever nodes the visitor still offers.
struct ClosureScan : js_ast_visit::Visitor<ClosureScan> {
    bool found = false;
    bool enter_node(ast::AstKind, void*) { return !found; }
    bool enter_Function(ast::Function&) { return !(found = true); }
    bool enter_ArrowFunctionExpression(ast::ArrowFunctionExpression&) { return !(found = true); }
    bool enter_Class(ast::Class&) { return !(found = true); }
};

// The identifier references inside the function's own loops.
struct KeptCaptureCollector : js_ast_visit::Visitor<KeptCaptureCollector> {
    // Reference ids in the order of the walk, repeats included; select_kept_captures reduces them
    // to distinct symbols.
    std::vector<uint32_t> references;
    uint32_t loop_depth = 0;

    bool enter_Function(ast::Function&) { return false; }
    bool enter_ArrowFunctionExpression(ast::ArrowFunctionExpression&) { return false; }
    bool enter_Class(ast::Class&) { return false; }
    // The depth is raised on entering the loop's node, so its head counts as well as its body: in
    // `while (a < n) g(a)` the test's `a` and `n` are collected too. Each enter needs its matching
    // leave, or references after the loop would be taken for references inside it.
    bool enter_loop() {
        ++loop_depth;
        return true;
    }
    void leave_loop() { --loop_depth; }
    bool enter_DoWhileStatement(ast::DoWhileStatement&) { return enter_loop(); }
    void leave_DoWhileStatement(ast::DoWhileStatement&) { leave_loop(); }
    bool enter_WhileStatement(ast::WhileStatement&) { return enter_loop(); }
    void leave_WhileStatement(ast::WhileStatement&) { leave_loop(); }
    bool enter_ForStatement(ast::ForStatement&) { return enter_loop(); }
    void leave_ForStatement(ast::ForStatement&) { leave_loop(); }
    bool enter_ForInStatement(ast::ForInStatement&) { return enter_loop(); }
    void leave_ForInStatement(ast::ForInStatement&) { leave_loop(); }
    bool enter_ForOfStatement(ast::ForOfStatement&) { return enter_loop(); }
    void leave_ForOfStatement(ast::ForOfStatement&) { leave_loop(); }
    bool enter_IdentifierReference(ast::IdentifierReference& id) {
        if (loop_depth > 0 && id.reference_id != ast::kUnsetId)
            references.push_back(id.reference_id);
        return false;
    }
};

// Places go to the first eight eligible symbols in reference order; later ones get no kept slot.
constexpr uint32_t kMaxKeptCaptures = 8;

// Whether a function or arrow node is neither async nor a generator.
bool plain_function_node(const sem::SemanticResult& semantic, sem::NodeId node) {
    // An id beyond the table answers false, so the caller keeps nothing on the strength of a node
    // it can't look up.
    if (node >= semantic.nodes.size()) return false;
    const sem::NodeRecord& r = semantic.nodes.records[node];
    return (r.kind == ast::AstKind::Function || r.kind == ast::AstKind::ArrowFunctionExpression) &&
           (r.flags & sem::node_flags::PlainFunction);
}

// Whether a sloppy function's scope may make a mapped arguments object: a
// reference to `arguments` reaches it across nothing but arrows.
bool maps_its_arguments(const sem::Scoping& s, sem::ScopeId scope) {
    constexpr uint16_t kFunction = sem::scope_flags::Function;
    // Comparing against both flags asks for Function set and Arrow clear in one test; an arrow has
    // no arguments object of its own.
    if ((s.scope_flags(scope) & (kFunction | sem::scope_flags::Arrow)) != kFunction) return false;
    if (s.scope_flags(scope) & sem::scope_flags::StrictMode) return false;
    const auto& unresolved = s.root_unresolved_references();
    // A name that no declaration binds ends up among the root's unresolved references, so a
    // function that declares its own `arguments` contributes nothing to this list.
    auto it = unresolved.find(std::string_view("arguments"));
    if (it == unresolved.end()) return false;
    for (uint32_t r : it->second) {
        // Climbs from the reference to the nearest function scope that is not an arrow. For
        // `function f(a) { return () => arguments[0]; }` the climb passes the arrow and ends at f,
        // so f maps; a reference inside a nested ordinary function ends at that function and says
        // nothing about f.
        std::optional<sem::ScopeId> at = s.reference(r).scope;
        while (at && (s.scope_flags(*at) & (kFunction | sem::scope_flags::Arrow)) != kFunction)
            at = s.scope_parent(*at);
        if (at && *at == scope) return true;
    }
    return false;
}

// Picks the outer variables whose value can be held in a stack slot because nothing is seen to
// change them. In `function f(a) { return () => { while (c()) g(a); }; }` with `c` and `g`
// undeclared, the arrow gets `a`: it is declared in an enclosing scope, never written, and f is a
// plain function. `c` and `g` have no symbol and drop out.
std::vector<uint32_t> select_kept_captures(const CompileContext& ctx,
                                           const std::vector<uint32_t>& references,
                                           sem::ScopeId function_scope) {
    const sem::Scoping& s = ctx.scoping();
    std::vector<uint32_t> kept;
    for (uint32_t id : references) {
        if (kept.size() == kMaxKeptCaptures) break;
        const uint32_t symbol = s.reference(id).symbol;
        if (symbol == sem::kNoId) continue;
        if (std::find(kept.begin(), kept.end(), symbol) != kept.end()) continue;
        const sem::ScopeId declaring = s.symbol_scope(symbol);
        bool encloses = false;
        for (sem::ScopeId at = function_scope;;) {
            // A direct eval or a `with` on the way out can put another binding of the same name in
            // between, so the climb gives up. The function's own scope is tested too, before its
            // parent is looked at.
            if (s.scope_flags(at) & (sem::scope_flags::DirectEval | sem::scope_flags::With)) break;
            const std::optional<sem::ScopeId> parent = s.scope_parent(at);
            if (!parent) break;
            // The comparison begins with the function's parent, so the function's own variables,
            // and those of blocks inside it, never match and are passed over.
            if (*parent == declaring) {
                encloses = true;
                break;
            }
            at = *parent;
        }
        if (!encloses) continue;
        // A direct eval in the declaring scope could assign the variable from text the scoping
        // knows nothing about, so symbol_written would not be enough there.
        if (s.scope_flags(declaring) & (sem::scope_flags::Top | sem::scope_flags::DirectEval))
            continue;
        // One write anywhere rules the symbol out: a slot filled before the write would go on
        // giving the old value.
        if (s.symbol_written(symbol)) continue;
        const uint32_t flags = s.symbol_flags(symbol);
        const bool is_function = (flags & sem::symbol_flags::Function) != 0;
        // A `let`, `const` or class binding without writes needs no further test. What goes on
        // past this point is function names, including those that also carry the block-scoped
        // flag, and `var` and parameter bindings.
        if ((flags & (sem::symbol_flags::BlockScopedVariable | sem::symbol_flags::Class)) &&
            !is_function) {
            kept.push_back(symbol);
            continue;
        }
        // A function name qualifies only when declared directly in a function's scope, not in a
        // block.
        if (is_function && !(s.scope_flags(declaring) & sem::scope_flags::Function)) continue;
        // A parameter of a function with a mapped arguments object can change
        // through an element write, which no reference shows.
        if (maps_its_arguments(s, declaring)) continue;
        // A `var` or parameter may be declared in a scope that is not itself a function's, so the
        // owner is the nearest enclosing scope with the Function flag, arrows included. Without
        // one, the symbol is not kept.
        std::optional<sem::ScopeId> owner = declaring;
        while (owner && !(s.scope_flags(*owner) & sem::scope_flags::Function))
            owner = s.scope_parent(*owner);
        if (!owner) continue;
        if (plain_function_node(ctx.semantic, s.scope_node(*owner))) kept.push_back(symbol);
    }
    return kept;
}

// Each slot starts as undefined and is entered in stack_bindings, where compiling the body can
// find it by symbol. The entry takes the stack depth before record_stack_value is called, the
// order used for the other slots here. The caller must add the returned count to what it releases
// at the end.
uint32_t reserve_kept_captures(CompileContext& ctx, const std::vector<uint32_t>& kept) {
    for (uint32_t symbol : kept) {
        ctx.ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
        ctx.stack_bindings.push_back({StackBindingKind::KeptCapture, symbol, ctx.ec.stack_depth_});
        ctx.record_stack_value();
    }
    return uint32_t(kept.size());
}

// A function declaration at the top of a body, looking through labels.
const ast::Function* hoisted_function(ast::Statement s) {
    while (s.tag == ST::LabeledStatement) s = s.as<ast::LabeledStatement>()->body;
    return s.tag == ST::FunctionDeclaration ? s.as<ast::Function>() : nullptr;
}

bool has_use_strict(const ast::FunctionBody* body) {
    return body && ast::has_use_strict_in_directives(body->directives);
}

// The leading parameters without an initializer: the function's "length".
uint32_t expected_argument_count(const ast::FormalParameters* params) {
    uint32_t n = 0;
    if (!params) return 0;
    for (const ast::FormalParameter& p : params->items) {
        // Stops for good at the first initializer: `(a, b = 1, c)` gives 1 although `c` has none.
        // A rest parameter is held outside `items` and so never counts.
        if (p.initializer) break;
        ++n;
    }
    return n;
}

Value name_key(CompileContext& ctx, std::string_view name) {
    return ctx.string_constant(name);
}

void emit_named(CompileContext& ctx, Instruction op, std::string_view name) {
    ctx.ec.add_instruction_with_identifier(op, ctx.key_of(name_key(ctx, name)));
}

// The bindings a function's code declares in one record, in the order it
// creates them; once the record takes no more, each CreateBinding learns
// their count, so that the first gives the table its room at once.
class RecordRoom {
  public:
    void create(CompileContext& ctx, std::string_view name, uint16_t flags) {
        // Taken before the instruction is added: the opcode goes to the current length and its
        // immediate one place further.
        immediates_.push_back(ctx.ec.length() + 1);
        ctx.ec.add_instruction_with_immediate_and_identifier(I::CreateBinding, flags,
                                                             ctx.key_of(name_key(ctx, name)));
    }
    void close(CompileContext& ctx) {
        // Clamped to the largest count the bits above the flags can carry; with more bindings than
        // that the record still gets them all, and only the announced number is smaller.
        const uint32_t room = std::min<uint32_t>(uint32_t(immediates_.size()), kCreateMaxRoom);
        for (uint32_t at : immediates_) {
            // A single binding has nothing to announce. The other two tests make sure that a
            // CreateBinding really stands at the noted place with both operands: for an immediate
            // at 11 the identifier is at 12, so the code must be at least 13 long.
            if (room < 2 || at + 2 > ctx.ec.length() ||
                uint8_t(ctx.ec.read_operand(at - 1)) != uint8_t(I::CreateBinding))
                continue;
            // The count is or-ed in above the flags, so the flags given to create survive; they
            // must stay below kCreateRoomShift.
            ctx.ec.write_operand(at, uint16_t(ctx.ec.read_operand(at) | room << kCreateRoomShift));
        }
        // Emptied so that the same object can serve the next record: compile_function closes it
        // before entering a further environment and goes on creating bindings there with a count
        // of their own.
        immediates_.clear();
    }

  private:
    std::vector<uint32_t> immediates_;  // offsets of the immediates
};

// What compile_function reads from a function, in one form for arrows and ordinary functions. A
// null parameter list or body is taken as empty, but the scope must be set, or the compile panics.
struct FunctionInput {
    FunctionKind kind = FunctionKind::Function;
    const ast::FormalParameters* params = nullptr;
    const ast::FunctionBody* body = nullptr;
    uint32_t scope = ast::kUnsetId;
    // True for arrows, which therefore never get an arguments object of their own.
    bool lexical_this = false;
    // True for an arrow whose body is a bare expression: its value is the result, so the
    // completion value has to be kept and no undefined stored at the end.
    bool concise = false;
    // False when code of the context runs before the parameters are bound
    // (a base class constructor after its field code).
    bool direct_arguments_allowed = true;
};

// The body's top-level lexical declarations: each bound identifier with
// whether it is const.
template <class F>
void for_each_top_level_lexical(const ast::FunctionBody* body, F&& f) {
    // Names come in source order and only from the body's own statement list, not from nested
    // blocks. A `var` is passed over, and a class name is reported as not constant, because code
    // outside the class may assign to it.
    if (!body) return;
    std::vector<const ast::BindingIdentifier*> names;
    for (const ast::Statement s : body->statements) {
        if (s.tag == ST::VariableDeclaration) {
            const auto& d = *s.as<ast::VariableDeclaration>();
            if (d.kind == ast::VariableDeclarationKind::Var) continue;
            const bool constant = d.kind == ast::VariableDeclarationKind::Const;
            for (const ast::VariableDeclarator& decl : d.declarations) {
                names.clear();
                collect_bound_names(decl.id, names);
                for (const ast::BindingIdentifier* id : names) f(*id, constant);
            }
        } else if (s.tag == ST::ClassDeclaration) {
            const auto& c = *s.as<ast::Class>();
            if (c.has_id) f(c.id, false);
        }
    }
}

// Binds the arguments to the parameters (the frame's argument iterator).
void bind_parameters(CompileContext& ctx, const ast::FormalParameters& params, bool has_expressions,
                     bool has_duplicates) {
    // Two forms of code come out of this. The general form steps the iterator once per parameter
    // and compiles each pattern in full; the simple form announces the number of parameters in a
    // single instruction and follows it with a compact element for each. Initializers, expressions
    // in patterns or keys that aren't simple force the general form.
    ExecutableContext& ec = ctx.ec;
    const uint8_t saved_mode = ctx.pattern_mode;
    // In `function f(a, a) {}` the one binding is stored to twice, so the mode is 0; it goes
    // together with kCreateUndefined, which compile_function then gives to the parameters in the
    // environment.
    ctx.pattern_mode = has_duplicates ? 0 : 1;
    const std::optional<ast::BindingPattern> rest =
        params.rest ? std::optional<ast::BindingPattern>(params.rest->rest.argument) : std::nullopt;
    bool simple_keys = true;
    for (const ast::FormalParameter& p : params.items)
        simple_keys = simple_keys && binding_pattern_has_simple_keys(ctx, p.pattern);
    if (rest) simple_keys = simple_keys && binding_pattern_has_simple_keys(ctx, *rest);
    if (has_expressions || !simple_keys) {
        if (has_expressions) {
            std::vector<const ast::BindingIdentifier*> ids;
            for (const ast::FormalParameter& p : params.items) collect_bound_names(p.pattern, ids);
            if (rest) collect_bound_names(*rest, ids);
            // An initializer can read a parameter that isn't bound yet, as in `(a = b, b)`. The
            // stack slots of all the parameters are therefore listed as unbound while the binding
            // code is compiled.
            for (const ast::BindingIdentifier* id : ids)
                if (id->symbol_id != ast::kUnsetId && ctx.stack_slot_of(id->symbol_id))
                    ctx.unbound_slots.push_back(id->symbol_id);
        }
        for (const ast::FormalParameter& p : params.items) {
            ec.add_instruction(I::IteratorStepValueOrUndefined);
            const bool abrupt = p.initializer
                                    ? bind_pattern_with_initializer(ctx, p.pattern, *p.initializer)
                                    : bind_pattern(ctx, p.pattern);
            // Nothing after an abrupt pattern can run, so the remaining parameters and the
            // IteratorPop are left out. The mode and the list of unbound slots must still be
            // reset, since the context goes on to compile the body.
            if (abrupt) {
                ctx.pattern_mode = saved_mode;
                ctx.unbound_slots.clear();
                return;
            }
        }
        // A rest parameter takes all that is left of the arguments, so only a list without one has
        // to close the iterator.
        if (rest) {
            ec.add_instruction(I::IteratorRestIntoArray);
            if (bind_pattern(ctx, *rest)) {
                ctx.pattern_mode = saved_mode;
                ctx.unbound_slots.clear();
                return;
            }
        } else {
            ec.add_instruction(I::IteratorClose);
        }
    } else {
        ec.add_instruction_with_two_immediates(
            I::BeginSimpleArrayBindingPattern,
            ec.limited(uint32_t(params.items.size()), limit_message::kImmediates),
            ctx.pattern_mode);
        for (const ast::FormalParameter& p : params.items) bind_simple_element(ctx, p.pattern);
        bind_simple_rest(ctx, params.rest ? &params.rest->rest : nullptr);
    }
    ctx.pattern_mode = saved_mode;
    ctx.unbound_slots.clear();
    ec.add_instruction(I::IteratorPop);
}

// Compiles one function into the fresh context; answers the environment
// requirement (0 function environment, 1 bindings only, 2 none).
uint8_t compile_function(CompileContext& ctx, const FunctionInput& in) {
    // Works in phases that follow the standard's function declaration instantiation. First it
    // scans the tree and decides which names need an environment; then it emits the parameters'
    // places, the arguments object, the argument binding, vars, lexical names and hoisted
    // functions; last comes the body. `reserved` counts the stack slots taken along the way, and
    // each one is released at the end.
    const sem::Scoping& s = ctx.scoping();
    const ast::FormalParameters* params = in.params;
    const ast::FunctionBody* body = in.body;
    if (in.scope == ast::kUnsetId) panic("called `Option::unwrap()` on a `None` value");
    ctx.completion_value_ignored = !in.concise;

    const FunctionEnvironmentUse use = function_environment_use(params, body);
    const bool direct_eval = (s.scope_flags(in.scope) & sem::scope_flags::DirectEval) != 0;
    // Text run by a direct eval may use `this`, `super` or `new.target` without the scan seeing
    // it, so it asks for the full environment in any case.
    bool needs_function_environment = use.needs_function_environment || direct_eval;

    bool has_parameter_expressions = false;
    if (params) {
        for (const ast::FormalParameter& p : params->items)
            if (p.initializer || binding_pattern_has_expression(p.pattern))
                has_parameter_expressions = true;
        if (params->rest && binding_pattern_has_expression(params->rest->rest.argument))
            has_parameter_expressions = true;
    }

    // The var names of the body, hoisted function names included, in order.
    std::vector<const ast::BindingIdentifier*> var_names;
    if (body) {
        for (const VarScopedDeclaration& d : collect_var_scoped_declarations(body->statements)) {
            if (d.kind == VarScopedKind::FunctionDeclaration) {
                if (d.function()->has_id) var_names.push_back(&d.function()->id);
            } else {
                collect_bound_names(d.declarator()->id, var_names);
            }
        }
    }

    bool separate_var_environment = false;
    if (has_parameter_expressions) {
        const bool closure = parameters_contain_closure(params);
        // Code in the parameters must not see the body's vars: in `function f(g = () => x) { var x
        // = 1; }` the arrow's `x` is an outer one. Vars, a direct eval or a closure thus bring a
        // second environment once the parameters hold expressions.
        separate_var_environment = !var_names.empty() || direct_eval || closure;
        // Assigning afresh loses no earlier reason: a direct eval has already made
        // separate_var_environment true, and the scan's answer is taken up again in the other
        // case.
        needs_function_environment =
            separate_var_environment ? true : (use.needs_function_environment || closure);
    }

    // The hoisted functions: the last declaration of a name wins.
    std::vector<const ast::Function*> functions;
    NameSet function_names;
    if (body) {
        for (const ast::Statement st : body->statements) {
            const ast::Function* f = hoisted_function(st);
            if (!f) continue;
            if (!f->has_id) unreachable_code();
            if (function_names.insert(f->id.name.view())) {
                functions.push_back(f);
                continue;
            }
            // A repeated name keeps the place of its first declaration but takes the later node:
            // for a, b, a the list is the second a, then b.
            for (const ast::Function*& g : functions)
                if (g->id.name.view() == f->id.name.view()) g = f;
        }
    }

    // Parameter names.
    std::vector<const ast::BindingIdentifier*> parameter_ids;
    if (params) {
        for (const ast::FormalParameter& p : params->items)
            collect_bound_names(p.pattern, parameter_ids);
        if (params->rest) collect_bound_names(params->rest->rest.argument, parameter_ids);
    }
    NameSet parameter_names;
    for (const ast::BindingIdentifier* id : parameter_ids) parameter_names.insert(id->name.view());
    auto is_parameter_name = [&](std::string_view name) { return parameter_names.contains(name); };

    // Sloppy block functions that also bind a var of this function: their
    // vars live in the environment, where the block's evaluation writes them.
    NameSet block_function_names;
    if (!ctx.strict && body) {
        for (const ast::Function* f :
             var_bound_block_functions(body->statements, &parameter_names)) {
            block_function_names.insert(f->id.name.view());
            // Must be filled before the body is compiled, since the block that holds the function
            // is compiled with this same context. Parameter names were excluded, so such a
            // function never overwrites a parameter.
            ctx.var_bound_functions.insert(f);
        }
    }

    bool arguments_needed = !in.lexical_this;
    // These tests follow the standard. A parameter named `arguments` always hides the object. A
    // function or lexical declaration of that name hides it only without parameter expressions,
    // because an initializer such as `(a = arguments)` runs before the body's names exist.
    if (arguments_needed && is_parameter_name("arguments")) arguments_needed = false;
    if (arguments_needed && !has_parameter_expressions) {
        if (function_names.contains("arguments")) arguments_needed = false;
        for_each_top_level_lexical(body, [&](const ast::BindingIdentifier& id, bool) {
            if (id.name.view() == "arguments") arguments_needed = false;
        });
    }
    // Asked last, and only to save work: an object nobody can reach is not made.
    if (arguments_needed) arguments_needed = direct_eval || use.uses_arguments;
    // A slot serves only references compiled as part of this function. A direct eval, an arrow or
    // a `with` looks the name up in the environment, and a declaration such as `var arguments`
    // needs a binding that it can share.
    const bool arguments_in_slot = arguments_needed && !direct_eval && !use.arguments_in_arrow &&
                                   !s.scope_binds(in.scope, "arguments");
    // A plain function without parameters that only hands its arguments to
    // `E.apply(T, arguments)` keeps them in their list: each such call gives
    // them to the builtin apply as they are, and any other callee gets an
    // arguments object made from the list when the call is first reached.
    const bool forwarding = arguments_in_slot && in.kind == FunctionKind::Function &&
                            (!params || (params->items.empty() && !params->rest)) &&
                            use.forwarding_calls > 0 &&
                            use.forwarding_calls == use.arguments_references;
    // No object is made on entry in this case, and clearing the flag before the next line also
    // keeps a function that merely forwards from asking for a function environment. An arguments
    // object held in a slot still asks for one.
    if (forwarding) arguments_needed = false;
    needs_function_environment = needs_function_environment || arguments_needed;

    NameSet names;  // the parameter names, later every instantiated name
    std::vector<std::string_view> environment_parameters;
    std::vector<uint32_t> stack_parameters;
    bool has_duplicates = false;
    for (const ast::BindingIdentifier* id : parameter_ids) {
        const std::string_view name = id->name.view();
        // A repeated name gets one place only, and the flag makes the binding code store to it
        // more than once.
        if (!names.insert(name)) {
            has_duplicates = true;
            continue;
        }
        // As soon as an arguments object is made, every parameter goes to the environment, where a
        // mapped object can share the binding with it.
        if (arguments_needed || id->symbol_id == ast::kUnsetId ||
            ctx.must_live_in_environment(id->symbol_id))
            environment_parameters.push_back(name);
        else
            stack_parameters.push_back(id->symbol_id);
    }

    // In sloppy code an eval inside a parameter expression can declare vars. They have to land
    // outside the record that holds the parameters, so the parameters get an environment of their
    // own before any of them is created.
    if (!ctx.strict && has_parameter_expressions && direct_eval)
        ctx.ec.add_instruction(I::EnterDeclarativeEnvironment);

    const uint32_t parameter_count = params ? uint32_t(params->items.size()) : 0;
    bool all_identifiers = true;
    if (params)
        for (const ast::FormalParameter& p : params->items)
            all_identifiers = all_identifiers && p.pattern.tag == ast::BindingTag::Identifier;
    // With direct arguments the passed values themselves are the parameters' slots and no iterator
    // is read. For that, each parameter must be a distinct plain name living on the stack, nothing
    // may lie below them, and the count must fit in 16 bits. `function f(a, b) { return a + b; }`
    // qualifies with a count of 2, provided neither name needs the environment.
    const bool direct_arguments = in.direct_arguments_allowed && !arguments_needed && !forwarding &&
                                  !has_parameter_expressions && !has_duplicates &&
                                  !(params && params->rest) && ctx.ec.stack_depth_ == 0 &&
                                  environment_parameters.empty() && all_identifiers &&
                                  parameter_count < 65536;

    uint32_t reserved = 0;
    for (uint32_t symbol : stack_parameters) {
        // Here the value is already on the stack, so the slot is only recorded; otherwise code has
        // to make a slot that bind_parameters fills later.
        if (direct_arguments) {
            ctx.stack_bindings.push_back({StackBindingKind::Binding, symbol, ctx.ec.stack_depth_});
            ctx.record_stack_value();
        } else {
            ctx.push_stack_value_or_undefined(symbol, false);
        }
        ++reserved;
    }
    bool environment_used = !environment_parameters.empty();
    RecordRoom room;
    // With a repeated name the bindings start as undefined, since the later stores are then plain
    // writes to an existing binding.
    for (std::string_view name : environment_parameters)
        room.create(ctx, name, has_duplicates ? kCreateUndefined : 0);

    if (arguments_needed) {
        // Sloppy code with a simple parameter list maps the elements to the
        // parameters (every parameter lives in the environment then); the
        // last parameter of a name takes it.
        const bool mapped = !ctx.strict && !has_parameter_expressions && all_identifiers &&
                            !(params && params->rest);
        ctx.ec.add_instruction(mapped ? I::CreateMappedArgumentsObject
                                      : I::CreateUnmappedArgumentsObject);
        if (mapped) {
            NameSet mapped_names;
            // Runs from the last parameter to the first so that the last one of a name wins: for
            // `function f(a, a)` element 1 is mapped to `a` and element 0 is left unmapped.
            for (uint32_t i = parameter_count; i-- > 0;) {
                const std::string_view name =
                    params->items[i].pattern.as<ast::BindingIdentifier>()->name.view();
                if (!mapped_names.insert(name)) continue;
                ctx.ec.add_instruction_with_immediate_and_identifier(
                    I::MapArgumentsElement, i, ctx.key_of(ctx.string_constant(name)));
            }
        }
        if (arguments_in_slot) {
            ctx.ec.add_instruction(I::Load);
            ctx.stack_bindings.push_back(
                {StackBindingKind::ArgumentsObject, ast::kUnsetId, ctx.ec.stack_depth_});
            ctx.arguments_slot = ArgumentsSlot{ctx.ec.stack_depth_, in.scope};
            ctx.record_stack_value();
            ++reserved;
        } else {
            // Immutable in strict code, where `arguments` can't be assigned. The binding is
            // created, resolved and initialized in turn, as the object made above is still waiting
            // to be stored.
            room.create(ctx, "arguments", ctx.strict ? kCreateImmutable : 0);
            emit_named(ctx, I::ResolveBinding, "arguments");
            ctx.ec.push_opcode(I::InitializeReferencedBinding);
        }
        // In `names` it keeps a `var arguments` from creating a second binding; in
        // `parameter_names` it makes such a var in a separate environment start with the object
        // and not with undefined.
        names.insert("arguments");
        parameter_names.insert("arguments");
    } else if (forwarding) {
        // The list's position, read while it is the body's first iterator.
        ctx.ec.add_instruction_with_two_immediates(I::ArgumentsOfForwardingCall,
                                                   ctx.ec.stack_depth_, 0);
        ctx.ec.add_instruction(I::Load);
        ctx.stack_bindings.push_back(
            {StackBindingKind::ArgumentsObject, ast::kUnsetId, ctx.ec.stack_depth_});
        ctx.forwarding_slot = ArgumentsSlot{ctx.ec.stack_depth_, in.scope};
        ctx.record_stack_value();
        ++reserved;
        names.insert("arguments");
        parameter_names.insert("arguments");
    }

    if (direct_arguments) {
        ctx.ec.direct_argument_count_ = uint16_t(parameter_count);
    } else if (params && (!params->items.empty() || params->rest)) {
        bind_parameters(ctx, *params, has_parameter_expressions, has_duplicates);
    } else {
        // Reached by a function without parameters that couldn't take direct arguments, such as a
        // forwarding one: the iterator is dropped unread. This has to come after
        // ArgumentsOfForwardingCall, which needs it in place.
        ctx.ec.add_instruction(I::IteratorPop);
    }

    // Var names.
    auto is_function_name = [&](std::string_view name) { return function_names.contains(name); };
    if (separate_var_environment) {
        NameSet instantiated;
        for (const ast::BindingIdentifier* id : var_names) {
            const std::string_view name = id->name.view();
            if (!instantiated.insert(name)) continue;
            // A var that shares a parameter's name starts with the parameter's value: `function
            // f(a = 1) { var a; return a; }` called without arguments gives 1. If a hoisted
            // function has the name too, undefined is enough, because the function is stored over
            // it before the body runs.
            if (!is_parameter_name(name) || is_function_name(name)) {
                ctx.ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
            } else {
                emit_named(ctx, I::ResolveBinding, name);
                ctx.ec.add_instruction(I::GetValue);
                ctx.ec.add_instruction(I::Load);
            }
            // For each var the value goes on the stack first and the name second;
            // InitializeVariableEnvironment below is given the number of these pairs, so both
            // loops must keep to this order and enter each name once.
            ctx.ec.add_instruction_with_constant(I::LoadConstant, name_key(ctx, name));
        }
        for (std::string_view name : block_function_names.names()) {
            if (!instantiated.insert(name)) continue;
            ctx.ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
            ctx.ec.add_instruction_with_constant(I::LoadConstant, name_key(ctx, name));
        }
        // The bindings created from here on belong to another record, so the parameters' count has
        // to be written in now.
        room.close(ctx);
        // The second immediate is 0 only for sloppy code with a direct eval, the same condition
        // under which the other branch enters a further environment for the lexical names.
        ctx.ec.add_instruction_with_two_immediates(
            I::InitializeVariableEnvironment,
            ctx.ec.limited(uint32_t(instantiated.size()), limit_message::kImmediates),
            (ctx.strict || !direct_eval) ? 1 : 0);
        environment_used = true;
    } else {
        for (const ast::BindingIdentifier* id : var_names) {
            const std::string_view name = id->name.view();
            // `names` already holds the parameters and, where it applies, `arguments`, so
            // `function f(a) { var a; }` makes no new binding and `a` keeps the argument's value.
            if (!names.insert(name)) continue;
            if (id->symbol_id == ast::kUnsetId || block_function_names.contains(name) ||
                ctx.must_live_in_environment(id->symbol_id)) {
                environment_used = true;
                room.create(ctx, name, kCreateUndefined);
            } else {
                ctx.push_stack_value_or_undefined(id->symbol_id, false);
                ++reserved;
            }
        }
        for (std::string_view name : block_function_names.names()) {
            if (!names.insert(name)) continue;
            environment_used = true;
            room.create(ctx, name, kCreateUndefined);
        }
        // In sloppy code a direct eval can add vars while the function runs. The body's lexical
        // names therefore get an environment inside the one for vars, and the bindings made so far
        // are counted off first.
        if (!ctx.strict && direct_eval) {
            room.close(ctx);
            ctx.ec.add_instruction(I::EnterDeclarativeEnvironment);
        }
    }

    // Unlike vars, these bindings are created without kCreateUndefined: a lexical name is not
    // readable until its declaration has run.
    for_each_top_level_lexical(body, [&](const ast::BindingIdentifier& id, bool constant) {
        if (id.symbol_id == ast::kUnsetId || ctx.must_live_in_environment(id.symbol_id)) {
            environment_used = true;
            room.create(ctx, id.name.view(), constant ? kCreateImmutable : 0);
        } else {
            ctx.push_stack_value_or_undefined(id.symbol_id, false);
            ++reserved;
        }
    });
    room.close(ctx);

    // Comes after all the bindings exist, since each function is stored to its name here, and
    // before the first statement, so that a call may stand above the declaration. The pending
    // evaluation name is set aside for the time being: it belongs to some other expression, and a
    // declaration takes its own name.
    for (const ast::Function* f : functions) {
        const NamedEvaluationName saved = ctx.named_evaluation;
        ctx.named_evaluation = NamedEvaluationName::None;
        instantiate_function_declaration(ctx, *f);
        ctx.named_evaluation = saved;
        if (ctx.store_to_binding(resolve_declared_binding(ctx, f->id)))
            panic("called `Result::unwrap()` on an `Err` value");
    }

    // The first yield stands after the parameters are bound and before the body. Calling a
    // generator thus evaluates its initializers, and an error in them comes from the call itself,
    // while the statements wait for the first `next`.
    if (in.kind == FunctionKind::Generator || in.kind == FunctionKind::AsyncGenerator) {
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        ctx.ec.add_instruction(I::Yield);
    }

    // Only these three kinds take kept captures; async and generator kinds do not. The parameters
    // aren't searched, just the body's statements, and the slots are reserved before the first of
    // them is compiled so that every loop finds them.
    if (body && (in.kind == FunctionKind::Function || in.kind == FunctionKind::ClassConstructor ||
                 in.kind == FunctionKind::Arrow)) {
        KeptCaptureCollector collector;
        for (const ast::Statement st : body->statements) {
            ast::Statement copy = st;
            collector.visit(copy);
        }
        if (!collector.references.empty())
            reserved += reserve_kept_captures(
                ctx, select_kept_captures(ctx, collector.references, in.scope));
    }

    if (body) {
        // Statements after an abrupt one can't run and are not compiled. Functions declared among
        // them still work, as they were instantiated above.
        for (const ast::Statement st : body->statements)
            if (compile_statement(ctx, st).abrupt) break;
    }
    // The value of a body that runs to its end: the concise body's
    // expression, else undefined.
    if (!ctx.ec.unreachable_ && !in.concise)
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
    // Releases as many bindings as were reserved for parameters, arguments, vars, lexical names
    // and kept captures. It runs even if the end can't be reached, because the context's own
    // record of the stack has to come out even; a missed or doubled `++reserved` would upset it.
    for (; reserved > 0; --reserved) ctx.release_stack_binding();
    if (!ctx.ec.unreachable_) ctx.ec.add_instruction(I::Return);

    // The function environment outranks the other two answers. `function f() { return 1; }` gives
    // 2, and a body holding `() => this` gives 0 whether or not it declares anything.
    if (needs_function_environment) return 0;
    return environment_used ? 1 : 2;
}

}  // namespace

// ---- scans ----------------------------------------------------------------------------------

bool is_apply_forwarding_call(const ast::CallExpression& call) {
    // Accepts just the plain form `E.apply(T, arguments)`: exactly two arguments and no optional
    // chaining. A parenthesized callee such as `(f.apply)(t, arguments)` is not looked through,
    // and neither are parentheses around `arguments`; these are treated as ordinary uses.
    if (call.optional || call.callee.tag != ET::StaticMemberExpression ||
        call.arguments.size() != 2)
        return false;
    const ast::StaticMemberExpression& member = *call.callee.as<ast::StaticMemberExpression>();
    if (member.optional || member.object.tag == ET::Super || member.property.name.view() != "apply")
        return false;
    const ast::Argument& first = call.arguments[0];
    const ast::Argument& second = call.arguments[1];
    // A spread first argument could stand for any number of values, so `arguments` might no longer
    // be the second one that `apply` receives.
    if (first.tag == uint8_t(ast::ArgumentTag::Spread) ||
        second.tag != uint8_t(ET::IdentifierReference))
        return false;
    return static_cast<const ast::IdentifierReference*>(second.node)->name.view() == "arguments";
}

FunctionEnvironmentUse function_environment_use(const ast::FormalParameters* params,
                                                const ast::FunctionBody* body) {
    // Visits the parameters and the statements, not the function node, at which enter_Function
    // would stop at once. One walk covers both, so its counts are totals for the whole function.
    EnvironmentUseWalk walk;
    if (params) walk.visit(*const_cast<ast::FormalParameters*>(params));
    if (body) {
        for (const ast::Statement st : body->statements) {
            ast::Statement copy = st;
            walk.visit(copy);
        }
    }
    return walk.use;
}

FunctionEnvironmentUse expression_environment_use(const ast::Expression& expression) {
    // The same scan for code that is a lone expression; since it begins at arrow depth 0, a bare
    // `this` in it asks for no function environment.
    EnvironmentUseWalk walk;
    ast::Expression copy = expression;
    walk.visit(copy);
    return walk.use;
}

bool parameters_contain_closure(const ast::FormalParameters* params) {
    if (!params) return false;
    ClosureScan scan;
    scan.visit(*const_cast<ast::FormalParameters*>(params));
    return scan.found;
}

// ---- block functions bound as vars -------------------------------------------------------------

namespace {

// Walks the statements of one body (not into functions or classes) with the
// count of lexical declarations of each name in the enclosing blocks.
struct BlockFunctionWalk {
    const NameSet* excluded = nullptr;
    std::unordered_map<std::string_view, uint32_t> lexical;
    std::vector<const ast::Function*> found;

    void declare(std::vector<std::string_view>& frame, std::string_view name) {
        // The frame notes each name as it is counted, repeats included, so leave can take back
        // exactly what was added. Every frame must be left when its block ends, or its names would
        // seem to enclose the code that follows.
        ++lexical[name];
        frame.push_back(name);
    }
    void leave(const std::vector<std::string_view>& frame) {
        for (std::string_view name : frame) --lexical[name];
    }
    void declare_pattern(std::vector<std::string_view>& frame, const ast::BindingPattern& p) {
        std::vector<const ast::BindingIdentifier*> ids;
        collect_bound_names(p, ids);
        for (const ast::BindingIdentifier* id : ids) declare(frame, id->name.view());
    }
    // The lexical declarations of one statement list.
    void declare_list(std::vector<std::string_view>& frame, const ast::List<ast::Statement>& list,
                      bool top) {
        // At the top of a body function declarations behave like vars, so with `top` set they are
        // not counted; in a block they are lexical and are. A labelled function counts as well,
        // although it never becomes a candidate.
        for (const ast::Statement s : list) {
            if (s.tag == ST::VariableDeclaration) {
                const ast::VariableDeclaration& d = *s.as<ast::VariableDeclaration>();
                if (d.kind == ast::VariableDeclarationKind::Var) continue;
                for (const ast::VariableDeclarator& v : d.declarations)
                    declare_pattern(frame, v.id);
            } else if (s.tag == ST::ClassDeclaration) {
                const ast::Class& c = *s.as<ast::Class>();
                if (c.has_id) declare(frame, c.id.name.view());
            } else if (!top) {
                ast::Statement inner = s;
                while (inner.tag == ST::LabeledStatement)
                    inner = inner.as<ast::LabeledStatement>()->body;
                if (inner.tag == ST::FunctionDeclaration && inner.as<ast::Function>()->has_id)
                    declare(frame, inner.as<ast::Function>()->id.name.view());
            }
        }
    }
    // A function standing directly in a block, case clause or `if` branch,
    // already counted among its block's declarations.
    void candidate(const ast::Function& f) {
        // Async functions and generators stay local to their block, as the standard extends this
        // var binding to plain functions only.
        if (!f.has_id || f.async || f.generator || !f.body) return;
        const std::string_view name = f.id.name.view();
        if (name == "arguments" || (excluded && excluded->contains(name))) return;
        // One is the function's own declaration. Anything higher means that a lexical declaration
        // of the same name stands in this block or around it: in `{ let f; { function f() {} } }`
        // the count is 2, and a var `f` would clash with the `let`.
        if (lexical[name] == 1) found.push_back(&f);
    }
    void list(const ast::List<ast::Statement>& statements) {
        std::vector<std::string_view> frame;
        // The whole list is counted before any statement is walked, so a `let f` that comes later
        // still stops a function `f` in a block before it.
        declare_list(frame, statements, false);
        for (const ast::Statement s : statements) {
            if (s.tag == ST::FunctionDeclaration)
                candidate(*s.as<ast::Function>());
            else
                statement(s);
        }
        leave(frame);
    }
    // A function as the direct branch of an `if` is treated as if it stood in a block of its own,
    // hence the frame for this one name.
    void branch(const ast::Statement& s) {
        if (s.tag != ST::FunctionDeclaration) return statement(s);
        const ast::Function& f = *s.as<ast::Function>();
        if (!f.has_id) return;
        std::vector<std::string_view> frame;
        declare(frame, f.id.name.view());
        candidate(f);
        leave(frame);
    }
    // The `let` and `const` names of a loop head enclose the loop's body and can clash with a var
    // from inside it; a `var` in the head can't.
    void for_head(std::vector<std::string_view>& frame, const ast::VariableDeclaration& d) {
        if (d.kind == ast::VariableDeclarationKind::Var) return;
        for (const ast::VariableDeclarator& v : d.declarations) declare_pattern(frame, v.id);
    }
    void statement(const ast::Statement& s) {
        switch (s.tag) {
            case ST::BlockStatement:
                return list(s.as<ast::BlockStatement>()->body);
            case ST::IfStatement: {
                const ast::IfStatement& i = *s.as<ast::IfStatement>();
                branch(i.consequent);
                if (i.alternate.tag != ST::Absent) branch(i.alternate);
                return;
            }
            case ST::SwitchStatement: {
                const ast::SwitchStatement& w = *s.as<ast::SwitchStatement>();
                std::vector<std::string_view> frame;
                // All clauses of a switch form one block, so the declarations of every clause are
                // counted before the first one is walked: a `let f` in the last clause rules out a
                // function `f` in the first.
                for (const ast::SwitchCase& c : w.cases) declare_list(frame, c.consequent, false);
                for (const ast::SwitchCase& c : w.cases)
                    for (const ast::Statement st : c.consequent) {
                        if (st.tag == ST::FunctionDeclaration)
                            candidate(*st.as<ast::Function>());
                        else
                            statement(st);
                    }
                leave(frame);
                return;
            }
            case ST::TryStatement: {
                const ast::TryStatement& t = *s.as<ast::TryStatement>();
                if (t.block) list(t.block->body);
                if (t.handler) {
                    // A plain catch parameter may share its name with a var.
                    std::vector<std::string_view> frame;
                    // Only a destructuring parameter is counted, so `catch ({ f }) { { function
                    // f() {} } }` gives no var, while `catch (f)` with the same body does.
                    if (t.handler->has_param &&
                        t.handler->param.pattern.tag != ast::BindingTag::Identifier)
                        declare_pattern(frame, t.handler->param.pattern);
                    if (t.handler->body) list(t.handler->body->body);
                    leave(frame);
                }
                if (t.finalizer) list(t.finalizer->body);
                return;
            }
            case ST::ForStatement: {
                const ast::ForStatement& f = *s.as<ast::ForStatement>();
                std::vector<std::string_view> frame;
                if (f.init.raw() == uint8_t(ast::ForInitTag::VariableDeclaration))
                    for_head(frame, *f.init.as<ast::VariableDeclaration>());
                statement(f.body);
                leave(frame);
                return;
            }
            case ST::ForInStatement:
            case ST::ForOfStatement: {
                const bool in = s.tag == ST::ForInStatement;
                const ast::ForStatementLeft& left =
                    in ? s.as<ast::ForInStatement>()->left : s.as<ast::ForOfStatement>()->left;
                std::vector<std::string_view> frame;
                if (left.raw() == uint8_t(ast::ForLeftTag::VariableDeclaration))
                    for_head(frame, *left.as<ast::VariableDeclaration>());
                statement(in ? s.as<ast::ForInStatement>()->body
                             : s.as<ast::ForOfStatement>()->body);
                leave(frame);
                return;
            }
            case ST::WhileStatement:
                return statement(s.as<ast::WhileStatement>()->body);
            case ST::DoWhileStatement:
                return statement(s.as<ast::DoWhileStatement>()->body);
            case ST::WithStatement:
                return statement(s.as<ast::WithStatement>()->body);
            case ST::LabeledStatement: {
                const ast::Statement body = s.as<ast::LabeledStatement>()->body;
                // A function directly under a label is no candidate, so it is skipped here; other
                // labelled statements are walked as usual.
                if (body.tag != ST::FunctionDeclaration) statement(body);
                return;
            }
            default:
                return;
        }
    }
};

}  // namespace

std::vector<const ast::Function*> var_bound_block_functions(const ast::List<ast::Statement>& body,
                                                            const NameSet* excluded) {
    BlockFunctionWalk walk;
    walk.excluded = excluded;
    std::vector<std::string_view> top;
    // The body's own lexical names stay counted for the whole walk, so a top-level `let f` stops
    // any nested function `f` from becoming a var. Functions standing directly in the body are
    // passed over below: compile_function hoists them separately.
    walk.declare_list(top, body, true);
    for (const ast::Statement s : body)
        if (s.tag != ST::FunctionDeclaration) walk.statement(s);
    return std::move(walk.found);
}

// ---- function records --------------------------------------------------------------------------

FunctionExpressionRecord function_record_from(FunctionKind kind, const ast::Expression& function,
                                              uint32_t executable) {
    FunctionExpressionRecord record;
    record.kind = kind;
    record.executable = executable;
    if (function.tag == ET::ArrowFunctionExpression) {
        const auto& a = *function.as<ast::ArrowFunctionExpression>();
        record.source_start = a.span.start;
        record.source_end = a.span.end;
        record.expected_argument_count = expected_argument_count(a.params);
        // Covers the function's own directive only; function_body_record and compile_function_body
        // replace it with the strictness that takes the enclosing code into account.
        record.strict = has_use_strict(a.body);
        return record;
    }
    const auto& f = *function.as<ast::Function>();
    if (!f.body) panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
    record.source_start = f.span.start;
    record.source_end = f.span.end;
    record.expected_argument_count = expected_argument_count(f.params);
    record.strict = has_use_strict(f.body);
    // Reads the lowest bit of the node's type value, so renumbering that enum would change which
    // functions bind their own name.
    record.own_name_binding = kind != FunctionKind::ClassConstructor && (uint8_t(f.type) & 1) != 0;
    return record;
}

FunctionKind function_kind_of(const ast::Expression& function) {
    if (function.tag == ET::ArrowFunctionExpression)
        return function.as<ast::ArrowFunctionExpression>()->async ? FunctionKind::AsyncArrow
                                                                  : FunctionKind::Arrow;
    const auto& f = *function.as<ast::Function>();
    // Relies on the order of FunctionKind's values: plain is 0, async 1, generator 2 and async
    // generator 3. Class constructors can't be told apart here; their kind has to come with the
    // request.
    return FunctionKind(uint8_t(f.generator) * 2 + uint8_t(f.async));
}

EnclosingCode enclosing_code_of(CompileContext& parent) {
    // Collects what a nested compile takes over from its parent, so that the main
    // compile_function_body needs no parent context, only these parts.
    return EnclosingCode{
        parent.agent(),      parent.ec.services(),          parent.semantic,
        parent.strict,       parent.global_sites_permitted, parent.function_compiler,
        parent.string_memo()};
}

FunctionExpressionRecord compile_function_body(CompileContext& parent,
                                               const FunctionBodyRequest& request) {
    return compile_function_body(enclosing_code_of(parent), request);
}

namespace {

// The strictness the function runs with: the enclosing code's, the
// request's, or the body's own directive.
bool runs_strict(const EnclosingCode& enclosing, const FunctionBodyRequest& request,
                 const FunctionInput& in) {
    // Strictness can only be added: a function inside strict code stays strict whatever its own
    // body says.
    return enclosing.strict || request.strict || has_use_strict(in.body);
}

FunctionInput function_input_of(const FunctionBodyRequest& request) {
    const ast::Expression& function = request.function;
    FunctionInput in;
    in.kind = request.kind;
    // Decided by the requested kind, while the parts below are read according to the node's tag,
    // so the two must agree on whether this is an arrow.
    in.lexical_this =
        request.kind == FunctionKind::Arrow || request.kind == FunctionKind::AsyncArrow;
    if (function.tag == ET::ArrowFunctionExpression) {
        const auto& a = *function.as<ast::ArrowFunctionExpression>();
        in.params = a.params;
        in.body = a.body;
        in.scope = a.scope_id;
        in.concise = a.expression;
    } else {
        const auto& f = *function.as<ast::Function>();
        if (!f.body) panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
        in.params = f.params;
        in.body = f.body;
        in.scope = f.scope_id;
    }
    return in;
}

}  // namespace

FunctionExpressionRecord function_body_record(const EnclosingCode& enclosing,
                                              const FunctionBodyRequest& request,
                                              uint32_t executable) {
    // Builds the record without compiling, for an executable index the caller already has. Source
    // range, argument count and strictness come from the same helpers as in compile_function_body,
    // so both give equal records for equal input.
    const FunctionInput in = function_input_of(request);
    FunctionExpressionRecord record =
        function_record_from(request.kind, request.function, executable);
    // The record carries the strictness the function runs with, inherited
    // strictness included, so that calls bind `this` as strict code does.
    record.strict = runs_strict(enclosing, request, in);
    return record;
}

FunctionExpressionRecord compile_function_body(const EnclosingCode& enclosing,
                                               const FunctionBodyRequest& request) {
    // The function is compiled into a context of its own, which takes only options, services and
    // shared strings from the enclosing code; stack slots and bindings start empty.
    const FunctionInput in = function_input_of(request);
    const bool strict = runs_strict(enclosing, request, in);
    CompileOptions options;
    options.strict = strict;
    options.async_generator = request.kind == FunctionKind::AsyncGenerator;
    options.global_sites_permitted = enclosing.global_sites_permitted;
    options.function_compiler = enclosing.function_compiler;
    options.strings = enclosing.strings;
    CompileContext ctx(enclosing.agent, enclosing.services, enclosing.semantic, options);
    ctx.this_bound_from_call = request.kind == FunctionKind::Function;
    const uint8_t requirement = compile_function(ctx, in);
    // For the other kinds the requirement is dropped and the executable's byte stays as the
    // context set it up.
    if (request.kind == FunctionKind::Function || request.kind == FunctionKind::ClassConstructor ||
        request.kind == FunctionKind::Arrow)
        ctx.ec.executable_byte_ = requirement;
    // Has to come before finish, which closes the executable, so that a recorded unsupported
    // construct is no longer present by then.
    if (request.keep_unsupported_code) ctx.unsupported_error.reset();
    FunctionExpressionRecord record =
        function_record_from(request.kind, request.function, ctx.finish());
    record.strict = strict;
    return record;
}

// Compiles into a context the caller made and may have used already, for instance for a
// constructor's field code. Strictness is therefore the context's own, and finishing it and using
// the returned requirement are left to the caller.
uint8_t compile_function_into(CompileContext& ctx, FunctionKind kind, const ast::Function& f,
                              bool direct_arguments_allowed) {
    if (!f.body) panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
    FunctionInput in;
    in.kind = kind;
    in.params = f.params;
    in.body = f.body;
    in.scope = f.scope_id;
    in.direct_arguments_allowed = direct_arguments_allowed;
    return compile_function(ctx, in);
}

void instantiate_function_declaration(CompileContext& ctx, const ast::Function& f) {
    // The function compiler takes expressions, so the declaration's node is wrapped as one. The
    // node itself is neither copied nor changed.
    ast::Expression e{ET::FunctionExpression, const_cast<ast::Function*>(&f)};
    std::optional<FunctionExpressionRecord> record =
        ctx.function_compiler.compile(ctx.function_compiler.data, ctx, e);
    // Without a record no instruction is emitted.
    if (!record) return;
    if (f.has_id) record->name = ctx.string_constant(f.id.name.view());
    ctx.ec.add_instruction_with_function_expression(I::InstantiateOrdinaryFunctionExpression,
                                                    *record);
}

namespace {

std::optional<FunctionExpressionRecord> compile_standard(void* keep, CompileContext& parent,
                                                         const ast::Expression& function) {
    // The `false` adds no strictness of its own; the parent's still applies through runs_strict.
    // `keep` is never read through, only its being null or not counts.
    FunctionBodyRequest request{function_kind_of(function), function, false, keep != nullptr};
    return compile_function_body(parent, request);
}

}  // namespace

FunctionCompiler standard_function_compiler(bool keep_unsupported_code) {
    // Only the address matters, as a data pointer that isn't null. It is static so that the
    // pointer stays valid for as long as any FunctionCompiler holds it.
    static int marker = 0;
    return FunctionCompiler{keep_unsupported_code ? &marker : nullptr, &compile_standard};
}

}  // namespace korva::bytecode
