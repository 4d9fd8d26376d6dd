/*
 * Runs the text of an eval call. perform_eval parses and checks the text, picks the environments
 * it runs in, pushes an execution context, and then hands over to eval_declaration_instantiation,
 * which tests the declared names for clashes before it creates bindings. Both steps share one
 * CompileContext: hoisted functions are compiled into it first, the eval body second, and the
 * resulting Executable is run once and given back. The helpers ahead of them read the caller's
 * situation from the top of the context stack, so they have to run before the eval's own context
 * is pushed.
 */
#include "korva/korva_vm/script/eval.h"

#include <cstdio>
#include <unordered_set>

#include "korva/js_allocator/arena.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/contains.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/env/declarations.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/compile_services.h"
#include "korva/korva_vm/script/function_objects.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva::script {
namespace ast = js_ast;
using source_code::SourceCode;
using source_code::SourceKind;

namespace {

constexpr uint8_t kDerivedConstructorStatus = 3;

// Joins the three pieces into one message, so a call site can put a declared name between fixed
// texts, as in "Redeclaration of variable 'x'".
JsError named_error(Agent& agent, ExceptionType type, std::string_view before,
                    std::string_view name, std::string_view after) {
    return throw_exception_with_message(
        agent, type, std::string(before) + std::string(name) + std::string(after));
}

// Where a direct eval runs, read from the running context's this environment.
bytecode::contains::EvalPlace eval_place(Agent& agent) {
    // The defaults stand for code outside any function; perform_eval passes the same defaults for
    // an indirect eval, wherever it was called from.
    bytecode::contains::EvalPlace place;
    const EnvironmentIndex env = get_this_environment(agent);
    // A this environment of another kind, such as the global one, leaves every field at its
    // default.
    if (env.kind != EnvironmentKind::Function) return place;
    place.in_function = true;
    const FunctionEnvironmentRecord& record = function_record(agent, env.index);
    // Field code and class static elements keep their home object where
    // the new target would be; only field code is a field initializer.
    if (record.override_flag || record.class_element_environment) {
        // An object stored as new_target counts as the home object here, so super property access
        // is judged as it would be in a method. A class element whose override_flag is zero still
        // gets in_method from this line but is not treated as a field initializer.
        place.in_method = record.new_target.is_object();
        place.in_class_field_initializer = record.override_flag != 0;
        return place;
    }
    // For a function with any other tag, place keeps just in_function set.
    if (record.function.tag() == Tag::ECMAScriptFunction) {
        const ECMAScriptFunctionRecord& f =
            agent.heap.functions
                .ecmascript[HeapIndex<ECMAScriptFunctionKind>{record.function.heap_index()}];
        // A function has a home object when it was defined as a method, which is what super.x
        // needs; super() asks for more, hence the separate test of the constructor status on the
        // next line.
        place.in_method = !f.home_object.is_empty();
        place.in_derived_constructor = f.constructor_status == kDerivedConstructorStatus;
    }
    return place;
}

// The private names a direct eval's text may use: those of the running
// private environment and the ones around it, without their '#'.
std::vector<std::string> private_names_around(Agent& agent) {
    std::vector<std::string> names;
    const auto& records = agent.heap.environments.private_environments;
    // Index 0 means no private environment and ends the walk; an indirect eval is given the same
    // 0. Records are visited from the innermost outwards, so with class B nested in class A the
    // names of B come first. A name declared in both is listed twice.
    for (uint32_t env = agent.execution_context_stack.back().private_environment; env != 0;) {
        if (env > records.size()) panic("a private environment outside the records");
        const PrivateEnvironmentRecord& record = records[HeapIndex<PrivateEnvironmentKind>{env}];
        for (const Value& description : record.names) {
            std::string text = text_of_string(agent, description);
            // One leading '#' is dropped, so "#count" is listed as "count"; a description without
            // it is kept as it is.
            if (text.starts_with('#')) text.erase(0, 1);
            names.push_back(std::move(text));
        }
        env = record.outer;
    }
    return names;
}

// The eval's context on the stack from its push to every return.
class EvalContext {
  public:
    // depth_ takes the height of the stack before the push. With 3 contexts on the stack it
    // becomes 3, and the eval's context is the fourth.
    EvalContext(Agent& agent, const ExecutionContext& context)
        : agent_(agent), depth_(agent.execution_context_stack.size()) {
        agent.execution_context_stack.push_back(context);
    }
    ~EvalContext() {
        // The eval's context must still be there: with depth_ 3 the size has to be at least 4. A
        // smaller stack means some callee popped more than it pushed, and popping again would
        // remove the caller's context.
        if (agent_.execution_context_stack.size() <= depth_) panic("Agent is corrupted");
        agent_.execution_context_stack.pop_back();
    }
    // A copy would pop the stack a second time for a single push.
    EvalContext(const EvalContext&) = delete;
    EvalContext& operator=(const EvalContext&) = delete;

  private:
    Agent& agent_;
    size_t depth_;
};

// Gives an eval body's Executable back at once: it ran once and nothing names it.
void discard_executable(Agent& agent, uint32_t executable) {
    agent.give_back_executable(executable);
}

// Both fields are compared because an index has meaning only within its kind: declarative
// environment 5 and function environment 5 are different environments.
bool same_environment(EnvironmentIndex a, EnvironmentIndex b) {
    return a.kind == b.kind && a.index == b.index;
}

}  // namespace

// Works in two halves. The first gathers names and tests them, returning a SyntaxError or
// TypeError before any binding has been created; the second creates the lexical bindings, then the
// functions, then the vars. Keep new tests in the first half, or a rejected eval could leave some
// of its names behind in the caller's scope.
JsResult<> eval_declaration_instantiation(Agent& agent, bytecode::CompileContext& ctx,
                                          const ast::List<ast::Statement>& body,
                                          EnvironmentIndex variable_environment,
                                          uint32_t lexical_environment,
                                          uint32_t private_environment, bool strict) {
    RootScope scope(agent);
    // Script may run while names are tested (a with object's traps), so the
    // environments are read back from their roots after each step.
    const uint32_t var_slot = scope_environment(agent, variable_environment);
    const uint32_t lex_slot =
        scope_environment(agent, EnvironmentIndex::declarative(lexical_environment));
    auto var_env = [&] { return scoped_environment(agent, var_slot); };
    auto lex_env = [&] { return scoped_environment(agent, lex_slot); };
    const bool global = variable_environment.kind == EnvironmentKind::Global;
    auto name_value = [&](std::string_view name) { return String::from_str(agent, name); };

    // The list covers vars and hoisted functions in source order. One declarator can bind several
    // names: `var {a, b: [c]} = o` adds a and c to var_names.
    const std::vector<VarScopedDeclaration> declarations = collect_var_scoped_declarations(body);
    std::vector<std::string> var_names;
    for (const VarScopedDeclaration& d : declarations) {
        if (d.kind == VarScopedKind::VariableDeclarator) {
            std::vector<const ast::BindingIdentifier*> ids;
            bytecode::collect_bound_names(d.declarator()->id, ids);
            for (const ast::BindingIdentifier* id : ids) var_names.emplace_back(id->name.view());
        } else if (d.function()->has_id) {
            var_names.emplace_back(d.function()->id.name.view());
        }
    }

    // A strict eval skips these tests because perform_eval makes its fresh lexical environment the
    // variable environment too, so its vars cannot meet a binding of the caller.
    if (!strict) {
        if (global) {
            // At global level a let, const or class of an earlier script lives in the declarative
            // part of the global record. The walk below stops before it reaches the global
            // environment, so that part is tested here.
            const uint32_t declarative = global_record(agent, var_env().index).declarative;
            for (const std::string& name : var_names)
                if (DeclarativeEnvironment::has_binding(agent, declarative, name_value(name)))
                    return fail(named_error(agent, ExceptionType::SyntaxError,
                                            "Redeclaration of lexical declaration '", name, "'"));
        }
        // Looks at the scopes a var would be hoisted across. In `{ let x; eval("var x") }` the
        // block's environment holds x, so the eval fails. The walk starts at the eval's own
        // environment, which is still empty because its let and const bindings are created further
        // down.
        EnvironmentIndex walk = lex_env();
        while (!same_environment(walk, var_env())) {
            if (walk.kind == EnvironmentKind::None)
                panic("an eval's variable environment is not on its scope chain");
            // The object of a with statement is passed over: a property that shares the var's name
            // is no redeclaration.
            if (walk.kind != EnvironmentKind::Object) {
                RootScope step(agent);
                const uint32_t walk_slot = scope_environment(agent, walk);
                for (const std::string& name : var_names) {
                    KORVA_TRY(has,
                              Environment::has_binding(agent, scoped_environment(agent, walk_slot),
                                                       name_value(name)));
                    if (*has)
                        return fail(named_error(agent, ExceptionType::SyntaxError,
                                                "Redeclaration of variable '", name, "'"));
                }
                walk = scoped_environment(agent, walk_slot);
            }
            walk = Environment::get_outer(agent, walk);
        }
    }

    std::unordered_set<std::string_view> declared_functions;
    std::vector<const ast::Function*> functions;
    // Going backwards makes the last declaration of a name win, and inserting at the front
    // restores source order. For f, g, f the loop takes the second f, then g, and skips the first
    // f, which leaves g, f.
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
        if (it->kind != VarScopedKind::FunctionDeclaration) continue;
        const ast::Function* f = it->function();
        if (!f->has_id) panic("a hoisted function declaration has a name");
        if (!declared_functions.insert(f->id.name.view()).second) continue;
        if (global) {
            // Two outcomes stop the eval: the test itself may fail and its error is passed on, or
            // it answers false and a TypeError naming the function is raised.
            KORVA_TRY(can, GlobalEnvironment::can_declare_global_function(
                               agent, var_env().index, name_value(f->id.name.view())));
            if (!*can)
                return fail(named_error(agent, ExceptionType::TypeError,
                                        "Cannot declare global function '", f->id.name.view(),
                                        "'."));
        }
        functions.insert(functions.begin(), f);
    }

    std::vector<std::string> vars_to_create;
    std::unordered_set<std::string> vars_seen;
    for (const VarScopedDeclaration& d : declarations) {
        if (d.kind != VarScopedKind::VariableDeclarator) continue;
        std::vector<const ast::BindingIdentifier*> ids;
        bytecode::collect_bound_names(d.declarator()->id, ids);
        for (const ast::BindingIdentifier* id : ids) {
            const std::string name(id->name.view());
            // The function of that name provides the binding, so `var f; function f(){}` creates f
            // once, holding the function. Such a name is not entered in vars_seen either.
            if (declared_functions.contains(name)) continue;
            if (global) {
                KORVA_TRY(can, GlobalEnvironment::can_declare_global_var(agent, var_env().index,
                                                                         name_value(name)));
                if (!*can)
                    return fail(named_error(agent, ExceptionType::TypeError,
                                            "Cannot declare global variable '", name, "'."));
            }
            if (vars_seen.insert(name).second) vars_to_create.push_back(name);
        }
    }

    // Sloppy block functions that also bind a var: unless a binding between
    // the eval and its variable environment, or a global lexical binding, or
    // the global object stands in the way.
    if (!strict) {
        // For code like `eval("{ function f(){} }")`, where sloppy mode also makes f visible
        // outside the block. Unlike the clashes above, an obstacle here raises no error: the
        // function just stays local to its block.
        for (const ast::Function* f : bytecode::var_bound_block_functions(body, nullptr)) {
            const std::string name(f->id.name.view());
            bool exists = false;
            EnvironmentIndex walk = lex_env();
            while (!exists && !same_environment(walk, var_env())) {
                if (walk.kind == EnvironmentKind::None)
                    panic("an eval's variable environment is not on its scope chain");
                if (walk.kind != EnvironmentKind::Object) {
                    RootScope step(agent);
                    const uint32_t walk_slot = scope_environment(agent, walk);
                    KORVA_TRY(has,
                              Environment::has_binding(agent, scoped_environment(agent, walk_slot),
                                                       name_value(name)));
                    exists = *has;
                    walk = scoped_environment(agent, walk_slot);
                }
                walk = Environment::get_outer(agent, walk);
            }
            if (exists) continue;
            if (global) {
                const uint32_t declarative = global_record(agent, var_env().index).declarative;
                if (DeclarativeEnvironment::has_binding(agent, declarative, name_value(name)))
                    continue;
                KORVA_TRY(can, GlobalEnvironment::can_declare_global_var(agent, var_env().index,
                                                                         name_value(name)));
                if (!*can) continue;
            }
            // The mark is left in ctx, which compiles the body later, so this has to happen before
            // compile_body_with_directives runs. It is set even when the name needs no new var.
            ctx.var_bound_functions.insert(f);
            // declared_functions is tested separately because the var loop leaves those names out
            // of vars_seen. `var f; { function f(){} }` finds f in vars_seen and creates one
            // binding.
            if (!declared_functions.contains(name) && vars_seen.insert(name).second)
                vars_to_create.push_back(name);
        }
    }

    // Top-level let, const and class names go into the eval's own environment, so they end with
    // the eval. They are created without a value, which puts them in the temporal dead zone until
    // their declarations are evaluated. Declarations inside nested blocks are not visited here.
    for (const ast::Statement s : body) {
        if (s.tag == ast::StatementTag::VariableDeclaration) {
            const ast::VariableDeclaration& d = *s.as<ast::VariableDeclaration>();
            if (d.kind == ast::VariableDeclarationKind::Var) continue;
            for (const ast::VariableDeclarator& v : d.declarations) {
                std::vector<const ast::BindingIdentifier*> ids;
                bytecode::collect_bound_names(v.id, ids);
                for (const ast::BindingIdentifier* id : ids) {
                    const Value n = name_value(id->name.view());
                    if (d.kind == ast::VariableDeclarationKind::Const) {
                        DeclarativeEnvironment::create_immutable_binding(agent, lex_env().index, n);
                    } else {
                        DeclarativeEnvironment::create_mutable_binding(agent, lex_env().index, n,
                                                                       false);
                    }
                }
            }
        } else if (s.tag == ast::StatementTag::ClassDeclaration) {
            const ast::Class& c = *s.as<ast::Class>();
            if (c.has_id)
                DeclarativeEnvironment::create_mutable_binding(agent, lex_env().index,
                                                               name_value(c.id.name.view()), false);
        }
    }

    // Functions are bound before the body is compiled or run, so the eval text can call them ahead
    // of their declarations.
    for (const ast::Function* f : functions) {
        RootScope step(agent);
        // The declaration is wrapped as a function expression because the compile request takes an
        // expression node; the cast only adapts the pointer type.
        ast::Expression node{ast::ExpressionTag::FunctionExpression, const_cast<ast::Function*>(f)};
        // running_context is the eval's own context here, so the functions inherit the strictness
        // of the eval text, including its own "use strict". This relies on the context having been
        // pushed before the call.
        bytecode::FunctionBodyRequest request{bytecode::function_kind_of(node), node,
                                              running_context(agent).strict == 1};
        bytecode::FunctionExpressionRecord record = bytecode::compile_function_body(ctx, request);
        record.name = Value::empty();
        ScopedValue name = ScopedValue::scope(agent, name_value(f->id.name.view()));
        // The closure captures the eval's lexical environment, not the variable environment it is
        // bound in, so it can see the eval's let and const names even after the eval has returned.
        ScopedValue function = ScopedValue::scope(
            agent, instantiate_function_template(agent, record, name.get(agent), lex_env(),
                                                 private_environment));
        // The global object can refuse a binding with an ordinary error, which is returned to the
        // script; in the other environments a failure is treated as a broken engine state and
        // panics.
        if (global) {
            JsResult<> bound = GlobalEnvironment::create_global_function_binding(
                agent, var_env().index, name.get(agent), function.get(agent), true);
            if (!bound) return bound;
            continue;
        }
        auto has = Environment::has_binding(agent, var_env(), name.get(agent));
        if (!has)
            panic(
                "eval declaration instantiation: a binding test of the variable environment "
                "failed");
        // An existing binding is overwritten: after `var h = 1`, `eval("function h(){}")` leaves h
        // holding the function. A missing one is created as deletable (the last argument is true),
        // since names added by eval can be removed with delete, and is then initialized.
        JsResult<> done =
            *has ? Environment::set_mutable_binding(agent, var_env(), name.get(agent),
                                                    function.get(agent), false)
                 : Environment::create_mutable_binding(agent, var_env(), name.get(agent), true);
        if (done && !*has)
            done = Environment::initialize_binding(agent, var_env(), name.get(agent),
                                                   function.get(agent));
        if (!done)
            panic(
                "eval declaration instantiation: binding a function in the variable environment "
                "failed");
    }

    for (const std::string& name : vars_to_create) {
        if (global) {
            JsResult<> bound = GlobalEnvironment::create_global_var_binding(agent, var_env().index,
                                                                            name_value(name), true);
            if (!bound) return bound;
            continue;
        }
        RootScope step(agent);
        ScopedValue n = ScopedValue::scope(agent, name_value(name));
        auto has = Environment::has_binding(agent, var_env(), n.get(agent));
        if (!has)
            panic(
                "eval declaration instantiation: a binding test of the variable environment "
                "failed");
        // A var that already exists keeps its value: with `var h = 1` in the function, `eval("var
        // h")` leaves h at 1. New ones start as undefined.
        if (*has) continue;
        JsResult<> done = Environment::create_mutable_binding(agent, var_env(), n.get(agent), true);
        if (done)
            done =
                Environment::initialize_binding(agent, var_env(), n.get(agent), Value::undefined());
        if (!done)
            panic(
                "eval declaration instantiation: creating a var in the variable environment "
                "failed");
    }
    return {};
}

// The stages depend on their order: the place is read while the caller's context is on top, the
// text is parsed and checked before any environment is made, and the context is pushed before
// declarations are instantiated.
JsResult<Value> perform_eval(Agent& agent, Value x, bool direct, bool strict_caller) {
    if (!direct && strict_caller) panic("assertion failed: direct || !strict_caller");
    if (!x.is_string()) return x;
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    const bytecode::contains::EvalPlace place =
        direct ? eval_place(agent) : bytecode::contains::EvalPlace{};

    // The parsed tree points into the text, so the text is made once and
    // kept by the source record afterwards.
    const std::shared_ptr<const std::string> text =
        std::make_shared<const std::string>(text_of_string(agent, x));
    // Backs the parsed tree. It is declared ahead of program and semantic so that it is destroyed
    // after them, and it has to last until ctx has finished compiling.
    Arena arena;
    const SourceKind kind = SourceKind::eval(direct, strict_caller);
    FrontEndWatch watch(agent);
    const std::optional<js_parser::InterruptHook> interrupt = watch.hook();
    std::optional<ast::Program> program;
    std::optional<js_semantic::SemanticResult> semantic;
    {
        Diagnostics errors;
        auto parsed = SourceCode::parse_source(arena, *text, kind, interrupt);
        if (parsed) {
            program.emplace(std::move(*parsed));
            // Private names are offered to a direct eval alone. Inside a class with #x,
            // `eval("this.#x")` can therefore refer to it, while an indirect eval gets an empty
            // list.
            auto checked = SourceCode::check_program(
                *program, kind, interrupt,
                direct ? private_names_around(agent) : std::vector<std::string>{});
            if (checked) {
                semantic.emplace(std::move(*checked));
            } else {
                errors = std::move(checked.error());
            }
        } else {
            errors = std::move(parsed.error());
        }
        // An empty semantic covers both a failed parse and a failed check.
        if (!semantic) {
            // Has to come before the message is built: a parse cut short by an interrupt also ends
            // in errors, and it must surface as termination, not as a SyntaxError that a script
            // could catch.
            apply_interruption_contract(agent, errors);
            if (agent.termination_state != kTerminationRunning)
                return fail(throw_termination_error(agent));
            // Just the first diagnostic is reported. The view points into errors, so its text is
            // copied into the message while errors is still in scope.
            const std::string_view first =
                errors.empty() ? std::string_view("invalid script") : errors[0].message();
            return fail(
                throw_exception_with_message(agent, ExceptionType::SyntaxError,
                                             "Invalid eval source text: " + std::string(first)));
        }
    }
    const bool strict = strict_caller || ast::has_use_strict_in_directives(program->directives);
    // Rejects syntax that depends on where the eval stands, which parsing alone cannot settle;
    // super() for instance is valid in a derived constructor but not in a plain function.
    if (auto early = bytecode::contains::eval_early_error(program->body, place))
        return fail(throw_exception_with_message(agent, ExceptionType::SyntaxError, *early));

    const ExecutionContext running = agent.execution_context_stack.back();
    const uint32_t realm = running.realm;
    EnvironmentIndex outer;
    EnvironmentIndex variable_environment;
    uint32_t private_environment = 0;
    // A direct eval continues the caller's scopes. An indirect one starts from the global
    // environment of the running realm and has no private names, even when called from deep inside
    // a class.
    if (direct) {
        outer = running.lexical_environment;
        variable_environment = running.variable_environment;
        private_environment = running.private_environment;
    } else {
        const uint32_t global = realm_record(agent, realm).global_environment;
        if (global == 0) panic("an indirect eval in a realm without a global environment");
        outer = EnvironmentIndex::global(global);
        variable_environment = outer;
    }
    const uint32_t lexical = push_declarative_environment(agent, outer);
    // Keeps the vars of a strict eval inside the eval. In a sloppy function, `eval("var a = 1")`
    // adds a to the function, whereas `eval("'use strict'; var a = 1")` leaves the function
    // without it.
    if (strict) variable_environment = EnvironmentIndex::declarative(lexical);

    ExecutionContext context;
    context.script_or_module_kind = running.script_or_module_kind;
    context.script_or_module = running.script_or_module;
    context.lexical_environment = EnvironmentIndex::declarative(lexical);
    context.variable_environment = variable_environment;
    context.source_code = alloc_source_code(agent, text, false);
    context.private_environment = private_environment;
    context.strict = strict ? 1 : 0;
    context.realm = realm;
    // From here on, each return pops the context through the destructor, whether the eval fails
    // while declaring or compiling, or completes.
    EvalContext pushed(agent, context);
    // Clears what an earlier compile may have left, so the test after ctx.finish() sees errors of
    // this eval alone, those of its hoisted functions included.
    agent.pending_compile_error.reset();

    bytecode::CompileOptions options;
    options.strict = strict;
    // Names the eval text does not declare resolve through its scope chain
    // at run time, never as global sites.
    options.global_sites_permitted = false;
    bytecode::CompileContext ctx(agent, engine_compile_services(), *semantic, options);
    JsResult<> declared = eval_declaration_instantiation(
        agent, ctx, program->body, variable_environment, lexical, private_environment, strict);
    KORVA_RETURN_IF_ERROR(declared);

    if (agent.trace) std::fputs("=== Compiling Eval Body ===\n", stderr);
    // Runs after instantiation because the body's code relies on the marks in var_bound_functions
    // and on the bindings made there.
    compile_body_with_directives(ctx, *program);
    const uint32_t executable = ctx.finish();
    if (agent.pending_compile_error) {
        // The optional holds a view, so the copy taken here stays usable after the reset. The
        // reset keeps this error from being seen again by a later compile.
        const std::string_view message = *agent.pending_compile_error;
        agent.pending_compile_error.reset();
        discard_executable(agent, executable);
        return fail(throw_exception_with_message(agent, ExceptionType::SyntaxError, message));
    }
    JsResult<Value> result;
    {
        // The root keeps the Executable registered while the script runs. The inner block ends the
        // root scope before the handle is given back below.
        RootScope scope(agent);
        const Value slot =
            Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, executable)
                .raw();
        result = into_js_result(ArgumentsList::with_scoped(agent, slot.heap_index(), std::nullopt));
    }
    // Reached when the script threw as well, since result carries the error instead of leaving
    // early.
    discard_executable(agent, executable);
    return result;
}

}  // namespace korva::script
